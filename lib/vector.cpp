/*
 * Implements plain loops over caller-owned arrays, with no allocation and no length checks.
 * Projection and its orthogonal remainder are built on the dot product, and the other arithmetic
 * stands alone. An n of zero leaves destinations untouched and makes sums 0.
 */
#include <kiv/lib/vector.h>

#include <cmath>

double KIV_vnorm(const double* v, int n, double p) {
    // p = 0 selects the largest absolute value, not a count of non-zeros: (3, -4) gives 4, while p
    // = 1 gives 7 and p = 2 gives 5.
    if (p == 0.0) {
        double best = 0.0;
        for (int i = 0; i < n; ++i) {
            const double a = std::fabs(v[i]);
            if (a > best) best = a;
        }
        return best;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += std::pow(std::fabs(v[i]), p);
    return std::pow(sum, 1.0 / p);
}

double KIV_vdist(const double* a, const double* b, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

double KIV_vdot(const double* a, const double* b, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void KIV_vmul(double* dst, const double* src, int n, double s) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] * s;
}

void KIV_vsum(double* dst, const double* src, int n, double s) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] + s;
}

void KIV_vadd(double* dst, const double* a, const double* b, int n) {
    for (int i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}

void KIV_vdiff(double* dst, const double* a, const double* b, int n) {
    for (int i = 0; i < n; ++i) dst[i] = a[i] - b[i];
}

void KIV_vproj(double* dst, const double* v, const double* u, int n) {
    // The factor is fixed before the first write, so dst may be v or u itself. u must not be all
    // zeros, or this divides 0 by 0.
    const double c = KIV_vdot(v, u, n) / KIV_vdot(u, u, n);
    for (int i = 0; i < n; ++i) dst[i] = u[i] * c;
}

void KIV_vorth(double* dst, const double* v, const double* u, int n) {
    // With v = (3, 4) and u = (1, 0), c is 3 and dst becomes (0, 4).
    const double c = KIV_vdot(v, u, n) / KIV_vdot(u, u, n);
    for (int i = 0; i < n; ++i) dst[i] = v[i] - c * u[i];
}

void KIV_vzero(double* v, int n) {
    for (int i = 0; i < n; ++i) v[i] = 0.0;
}

int KIV_isvzero(const double* v, int n) {
    // The comparison is exact: -0.0 passes as zero, a tiny rounding residue or NaN does not, and
    // an empty vector counts as zero.
    for (int i = 0; i < n; ++i)
        if (v[i] != 0.0) return 0;
    return 1;
}

void KIV_vaxes(double* M, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) M[static_cast<long>(i) * n + j] = i == j ? 1.0 : 0.0;
}

void KIV_vcopy(double* dst, const double* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
}

void KIV_vprint(std::FILE* stream, const double* v, int n, const char* label) {
    if (stream == nullptr) stream = stdout;
    // An empty label still prints ": ( "; only null drops the brackets.
    if (label != nullptr) std::fprintf(stream, "%s: ( ", label);
    for (int i = 0; i < n; ++i) std::fprintf(stream, "%f ", v[i]);
    if (label != nullptr) std::fprintf(stream, ")");
    std::fprintf(stream, "\n");
}

void KIV_vprinti(std::FILE* stream, const int* v, int n, const char* label) {
    if (stream == nullptr) stream = stdout;
    if (label != nullptr) std::fprintf(stream, "%s: ( ", label);
    for (int i = 0; i < n; ++i) std::fprintf(stream, "%d ", v[i]);
    if (label != nullptr) std::fprintf(stream, ")");
    std::fprintf(stream, "\n");
}
