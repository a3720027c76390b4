// What the problem families share: pi, squaring, filling the bounds, and the
// index sets and terms of the CEC 2009 problems (UF1-UF10 and CF1-CF10).
#pragma once

#include <cmath>

#include <kiv/framework/common.h>

constexpr double KIV_PI = 3.14159265358979323846;

inline double KIV_sq(double v) { return v * v; }

// xmin and xmax of variables from..nvar-1 set to lo and hi.
void KIV_Benchmark_fill_range(KIV_MOP* mop, int from, double lo, double hi);

namespace kiv::detail {

// Sums over the two-objective index sets J1 (odd j >= 3) and J2 (even j >= 2),
// with their sizes, and products where a problem needs them.
struct CecSums2 {
    double s1 = 0.0, s2 = 0.0;
    double p1 = 1.0, p2 = 1.0;
    int c1 = 0, c2 = 0;
};

// y_j = x_j − sin(6π·x_1 + j·π/n)
inline double cec_y2(const double* x, int j, int n) { return x[j - 1] - std::sin(6.0 * KIV_PI * x[0] + j * KIV_PI / n); }

// y_j = x_j − 2·x_2·sin(2π·x_1 + j·π/n)
inline double cec_y3(const double* x, int j, int n) {
    return x[j - 1] - 2.0 * x[1] * std::sin(2.0 * KIV_PI * x[0] + j * KIV_PI / n);
}

template <typename Term>
CecSums2 cec_sums2(int n, Term term) {
    CecSums2 s;
    for (int j = 2; j <= n; ++j) {
        const double v = term(j);
        if (j % 2 == 1) {
            s.s1 += v;
            s.c1++;
        } else {
            s.s2 += v;
            s.c2++;
        }
    }
    return s;
}

// Sum of squares and product of cos(20·y_j·π/√j) per set (UF3, UF6, CF3).
template <typename Y>
CecSums2 cec_sums2_prod(int n, Y yfun) {
    CecSums2 s;
    for (int j = 2; j <= n; ++j) {
        const double y = yfun(j);
        const double p = std::cos(20.0 * y * KIV_PI / std::sqrt(static_cast<double>(j)));
        if (j % 2 == 1) {
            s.s1 += y * y;
            s.p1 *= p;
            s.c1++;
        } else {
            s.s2 += y * y;
            s.p2 *= p;
            s.c2++;
        }
    }
    return s;
}

struct CecSums3 {
    double s[3] = {0.0, 0.0, 0.0};
    int c[3] = {0, 0, 0};
};

// J1: j mod 3 = 1, J2: j mod 3 = 2, J3: j mod 3 = 0, j from 3.
template <typename Term>
CecSums3 cec_sums3(int n, Term term) {
    CecSums3 s;
    for (int j = 3; j <= n; ++j) {
        const int set = (j % 3 + 2) % 3;  // 1 -> 0, 2 -> 1, 0 -> 2
        s.s[set] += term(j);
        s.c[set]++;
    }
    return s;
}

// The three-objective sphere of x_1, x_2 plus the averaged sums (UF8, UF10, CF8-CF10).
inline void cec_sphere3(double* f, const double* x, const CecSums3& s) {
    f[0] = std::cos(0.5 * KIV_PI * x[0]) * std::cos(0.5 * KIV_PI * x[1]) + 2.0 * s.s[0] / s.c[0];
    f[1] = std::cos(0.5 * KIV_PI * x[0]) * std::sin(0.5 * KIV_PI * x[1]) + 2.0 * s.s[1] / s.c[1];
    f[2] = std::sin(0.5 * KIV_PI * x[0]) + 2.0 * s.s[2] / s.c[2];
}

}  // namespace kiv::detail
