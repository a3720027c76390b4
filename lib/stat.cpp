/*
 * Mean, variance with divisor n and its square root over plain arrays; with n of 0 each divides
 * zero by zero, giving NaN.
 */
#include <kiv/lib/stat.h>

#include <cmath>

double KIV_mean(const double* x, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += x[i];
    return sum / n;
}

double KIV_var(const double* x, int n, double mean) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        sum += d * d;
    }
    return sum / n;
}

double KIV_std(const double* x, int n, double mean) { return std::sqrt(KIV_var(x, n, mean)); }
