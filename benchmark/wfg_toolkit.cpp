/*
 * Computes WFG objective values in stages that hand data on through the problem record. Step
 * functions bias, shift or reduce the values and leave the result in t, until t holds nobj - 1
 * position values and one distance value. calc_x then derives xs from t and A, a shape call fills
 * h from xs, and calc_f combines xs, S and h. The order matters, and because ytmp and wtmp are
 * scratch space too, two evaluations must not use one record at once.
 */
#include <kiv/benchmark/wfg_toolkit.h>

#include <algorithm>
#include <cmath>

#include <kiv/benchmark/family.h>

namespace {

constexpr double kEps01 = 1e-10;  // tolerance of correct_to_01

}  // namespace


// Absorbs rounding error only: -5e-11 becomes 0, while -0.01 comes back unchanged.
double kiv::detail::correct_to_01(double v) {
    if (v <= 0.0 && v >= -kEps01) return 0.0;
    if (v >= 1.0 && v <= 1.0 + kEps01) return 1.0;
    return v;
}

double kiv::detail::tr_b_poly(double y, double alpha) { return correct_to_01(std::pow(y, alpha)); }

// For y in [0, 1] the floors act as switches, 0 inside [B, C], where the result is A, and -1 on
// the outer side. With A = 0.8 and B = 0.75, y = 0.375 gives 0.8 * 0.375 / 0.75 = 0.4.
double kiv::detail::tr_b_flat(double y, double A, double B, double C) {
    const double t1 = std::min(0.0, std::floor(y - B)) * A * (B - y) / B;
    const double t2 = std::min(0.0, std::floor(C - y)) * (1.0 - A) * (y - C) / (1.0 - C);
    return correct_to_01(A + t1 - t2);
}

// v rises from 0 at u = 0 through A at u = 0.5 to 1 at u = 1, so the exponent on y runs from B to
// C.
double kiv::detail::tr_b_param(double y, double u, double A, double B, double C) {
    const double v = A - (1.0 - 2.0 * u) * std::fabs(std::floor(0.5 - u) + A);
    return correct_to_01(std::pow(y, B + (C - B) * v));
}

// Gives 0 at y = A and 1 at both ends, as the floor picks the divisor: A on the left, 1 - A on the
// right.
double kiv::detail::tr_s_linear(double y, double A) {
    return correct_to_01(std::fabs(y - A) / std::fabs(std::floor(A - y) + A));
}

// Reaches 0 at y = A, in a valley only B wide on each side. Beyond it the value falls from 1 to C
// at y = 0 and y = 1, so following the slope leads away from the true minimum.
double kiv::detail::tr_s_decept(double y, double A, double B, double C) {
    const double t1 = std::floor(y - A + B) * (1.0 - C + (A - B) / B) / (A - B);
    const double t2 = std::floor(A + B - y) * (1.0 - C + (1.0 - A - B) / B) / (1.0 - A - B);
    return correct_to_01(1.0 + (std::fabs(y - A) - B) * (t1 + t2 + 1.0 / B));
}

// With a whole number A, y = C gives (1 - 1 + 0) / (B + 2) = 0 and both ends give 1. Past C the
// divisor is negative, so q runs down to -0.5; the result stays symmetric in q.
double kiv::detail::tr_s_multi(double y, double A, double B, double C) {
    const double q = std::fabs(y - C) / (2.0 * (std::floor(C - y) + C));
    const double t = (4.0 * A + 2.0) * KIV_PI * (0.5 - q);
    return correct_to_01((1.0 + std::cos(t) + 4.0 * B * q * q) / (B + 2.0));
}

double kiv::detail::tr_r_sum(const double* y, const double* w, int n) {
    if (n <= 0) return 0.0;
    double num = 0.0;
    double den = 0.0;
    for (int i = 0; i < n; ++i) {
        num += w[i] * y[i];
        den += w[i];
    }
    return correct_to_01(num / den);
}

// Adds to each value its distances to the next A - 1 values, wrapping at n, then scales the total.
// For {0.2, 0.5} and A = 2 that is (0.7 + 2 * 0.3) / 3 = 0.433. A = 1 gives the plain mean; A must
// not be 0, as it divides.
double kiv::detail::tr_r_nonsep(const double* y, int n, int A) {
    if (n <= 0) return 0.0;
    double num = 0.0;
    for (int j = 0; j < n; ++j) {
        num += y[j];
        for (int c = 0; c <= A - 2; ++c) num += std::fabs(y[j] - y[(j + c + 1) % n]);
    }
    const double half = std::ceil(A / 2.0);
    const double den = (static_cast<double>(n) / A) * half * (1.0 + 2.0 * A - 2.0 * half);
    return correct_to_01(num / den);
}

double kiv::detail::sh_linear_1(const double* x, int M) {
    double r = 1.0;
    for (int i = 0; i < M - 1; ++i) r *= x[i];
    return correct_to_01(r);
}

// m starts at 2, since m = 1 would read x[M - 1], past the shape values. At m = M the product is
// empty and 1 - x[0] is left.
double kiv::detail::sh_linear_m(const double* x, int M, int m) {
    double r = 1.0;
    for (int i = 0; i < M - m; ++i) r *= x[i];
    return correct_to_01(r * (1.0 - x[M - m]));
}

double kiv::detail::sh_linear_M(const double* x, int) { return correct_to_01(1.0 - x[0]); }

double kiv::detail::sh_convex_1(const double* x, int M) {
    double r = 1.0;
    for (int i = 0; i < M - 1; ++i) r *= 1.0 - std::cos(x[i] * KIV_PI / 2.0);
    return correct_to_01(r);
}

double kiv::detail::sh_convex_m(const double* x, int M, int m) {
    double r = 1.0;
    for (int i = 0; i < M - m; ++i) r *= 1.0 - std::cos(x[i] * KIV_PI / 2.0);
    return correct_to_01(r * (1.0 - std::sin(x[M - m] * KIV_PI / 2.0)));
}

double kiv::detail::sh_convex_M(const double* x, int) { return correct_to_01(1.0 - std::sin(x[0] * KIV_PI / 2.0)); }

double kiv::detail::sh_concave_1(const double* x, int M) {
    double r = 1.0;
    for (int i = 0; i < M - 1; ++i) r *= std::sin(x[i] * KIV_PI / 2.0);
    return correct_to_01(r);
}

double kiv::detail::sh_concave_m(const double* x, int M, int m) {
    double r = 1.0;
    for (int i = 0; i < M - m; ++i) r *= std::sin(x[i] * KIV_PI / 2.0);
    return correct_to_01(r * std::cos(x[M - m] * KIV_PI / 2.0));
}

double kiv::detail::sh_concave_M(const double* x, int) { return correct_to_01(std::cos(x[0] * KIV_PI / 2.0)); }

// Since cos(z + pi/2) = -sin(z), the base is 1 - x + sin(t * x) / t, a falling line with A waves
// on it. A must not be 0.
double kiv::detail::sh_mixed_M(const double* x, double A, double alpha) {
    const double t = 2.0 * A * KIV_PI;
    return correct_to_01(std::pow(1.0 - x[0] - std::cos(t * x[0] + KIV_PI / 2.0) / t, alpha));
}

double kiv::detail::sh_disc_M(const double* x, double A, double alpha, double beta) {
    const double c = std::cos(A * std::pow(x[0], beta) * KIV_PI);
    return correct_to_01(1.0 - std::pow(x[0], alpha) * c * c);
}

namespace {

// h_1 = Π a(x_i) over i < M−1; h_m = Π a(x_i) over i < M−m, times b(x_{M−m}).
// A running product gives every h_m with each factor evaluated once, in the
// order of the single-value shape functions above.
template <double (*Factor)(double), double (*Last)(double)>
void fill_shape(KIV_MOP* mop) {
    const int M = mop->nobj;
    const double* x = mop->xs.data();
    double* h = mop->h.data();
    double p = 1.0;
    for (int i = 0; i < M - 1; ++i) {
        // Uses p before x[i] joins it. For M = 3: h[2] = b(x0), h[1] = a(x0) b(x1), and after the
        // loop h[0] = a(x0) a(x1).
        h[M - 1 - i] = correct_to_01(p * Last(x[i]));
        p *= Factor(x[i]);
    }
    h[0] = correct_to_01(p);
}

double linear_factor(double x) { return x; }
double linear_last(double x) { return 1.0 - x; }
double convex_factor(double x) { return 1.0 - std::cos(x * KIV_PI / 2.0); }
double convex_last(double x) { return 1.0 - std::sin(x * KIV_PI / 2.0); }
double concave_factor(double x) { return std::sin(x * KIV_PI / 2.0); }
double concave_last(double x) { return std::cos(x * KIV_PI / 2.0); }

}  // namespace

// Here the h values sum to 1; in sh_concave their squares do.
void kiv::detail::sh_linear(KIV_MOP* mop) { fill_shape<linear_factor, linear_last>(mop); }
void kiv::detail::sh_convex(KIV_MOP* mop) { fill_shape<convex_factor, convex_last>(mop); }
void kiv::detail::sh_concave(KIV_MOP* mop) { fill_shape<concave_factor, concave_last>(mop); }

void kiv::detail::calc_x(KIV_MOP* mop) {
    const int M = mop->nobj;
    const double* t = mop->t.data();
    const double tM = t[M - 1];
    // A factor below 1 pulls t[i] towards 0.5: with A = 0, t = 0.9 and tM = 0.2, x is 0.2 * 0.4 +
    // 0.5 = 0.58. At tM = 0 and A = 0, x is 0.5 whatever t is, so the front loses that dimension.
    for (int i = 0; i < M - 1; ++i) mop->xs[i] = std::max(tM, mop->A[i]) * (t[i] - 0.5) + 0.5;
    mop->xs[M - 1] = tM;
}

void kiv::detail::calc_f(KIV_MOP* mop, double* f) {
    const int M = mop->nobj;
    const double xM = mop->xs[M - 1];
    // The distance value xM is added equally to every objective; at 0 the point lies on the scaled
    // shape itself.
    for (int m = 0; m < M; ++m) f[m] = xM + mop->S[m] * mop->h[m];
}


namespace {

enum class Weights { Ones, Index };

// r_sum of every position group into t_1..t_{M-1} and of y[k, end) into t_M.
void reduce_sum(KIV_MOP* mop, const double* y, int end, Weights weights) {
    const int M = mop->nobj;
    const int k = mop->npos;
    double* yt = mop->ytmp.data();
    double* wt = mop->wtmp.data();
    const auto group = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            yt[i - from] = y[i];
            // The weight follows the index in y, not in the group: with k = 4 and M = 3 the second
            // group gets 6 and 8.
            wt[i - from] = weights == Weights::Index ? 2.0 * (i + 1) : 1.0;
        }
        return tr_r_sum(yt, wt, to - from);
    };
    for (int m = 1; m <= M - 1; ++m) mop->t[m - 1] = group((m - 1) * k / (M - 1), m * k / (M - 1));
    mop->t[M - 1] = group(k, end);
}

// r_nonsep of every position group (A = k/(M-1)) and of the distance part (A = l).
void reduce_nonsep(KIV_MOP* mop, const double* y) {
    const int M = mop->nobj;
    const int k = mop->npos;
    const int n = mop->nvar;
    double* yt = mop->ytmp.data();
    const auto group = [&](int from, int to, int A) {
        for (int i = from; i < to; ++i) yt[i - from] = y[i];
        return tr_r_nonsep(yt, to - from, A);
    };
    const int A = static_cast<int>(static_cast<double>(k) / (M - 1));
    for (int m = 1; m <= M - 1; ++m) mop->t[m - 1] = group((m - 1) * k / (M - 1), m * k / (M - 1), A);
    mop->t[M - 1] = group(k, n, n - k);
}

void copy_into_t(KIV_MOP* mop, const double* y, int from, int to) {
    double* t = mop->t.data();
    if (y != t)
        for (int i = from; i < to; ++i) t[i] = y[i];
}

// Makes the exponent in tr_b_param 1 at u = 0.5, as 0.02 + 49.98 * 0.98 / 49.98 = 1, so y passes
// unchanged there.
constexpr double kParamA = 0.98 / 49.98;
constexpr double kParamB = 0.02;
constexpr double kParamC = 50.0;

// Mean of y[from, to) with unit weights.
double mean_of(KIV_MOP* mop, const double* y, int from, int to) {
    // Overwrites wtmp; an empty range yields 0.
    double* wt = mop->wtmp.data();
    for (int i = 0; i < to - from; ++i) wt[i] = 1.0;
    return tr_r_sum(y + from, wt, to - from);
}

}  // namespace

void kiv::detail::wfg1_t1(KIV_MOP* mop, const double* y) {
    copy_into_t(mop, y, 0, mop->npos);
    for (int i = mop->npos; i < mop->nvar; ++i) mop->t[i] = tr_s_linear(y[i], 0.35);
}

void kiv::detail::wfg1_t2(KIV_MOP* mop, const double* y) {
    copy_into_t(mop, y, 0, mop->npos);
    for (int i = mop->npos; i < mop->nvar; ++i) mop->t[i] = tr_b_flat(y[i], 0.8, 0.75, 0.85);
}

void kiv::detail::wfg1_t3(KIV_MOP* mop, const double* y) {
    // Lifts small values sharply: 1e-10 becomes about 0.63.
    for (int i = 0; i < mop->nvar; ++i) mop->t[i] = tr_b_poly(y[i], 0.02);
}

void kiv::detail::wfg1_t4(KIV_MOP* mop, const double* y) { reduce_sum(mop, y, mop->nvar, Weights::Index); }

void kiv::detail::wfg2_t2(KIV_MOP* mop, const double* y) {
    const int k = mop->npos;
    const int half = (mop->nvar - k) / 2;
    copy_into_t(mop, y, 0, k);
    // Writes position k+i-1 after reading k+2i-2 and k+2i-1, so it may run in place.
    for (int i = 1; i <= half; ++i) {
        const double pair[2] = {y[k + 2 * i - 2], y[k + 2 * i - 1]};
        mop->t[k + i - 1] = tr_r_nonsep(pair, 2, 2);
    }
    // These slots hold no pair results, and wfg2_t3 stops before them: with npos = 4 and nvar = 24
    // it reads t[4] to t[13].
    copy_into_t(mop, y, k + half, mop->nvar);
}

void kiv::detail::wfg2_t3(KIV_MOP* mop, const double* y) {
    reduce_sum(mop, y, mop->npos + (mop->nvar - mop->npos) / 2, Weights::Ones);
}

void kiv::detail::wfg4_t1(KIV_MOP* mop, const double* y) {
    for (int i = 0; i < mop->nvar; ++i) mop->t[i] = tr_s_multi(y[i], 30.0, 10.0, 0.35);
}

void kiv::detail::wfg4_t2(KIV_MOP* mop, const double* y) { reduce_sum(mop, y, mop->nvar, Weights::Ones); }

void kiv::detail::wfg5_t1(KIV_MOP* mop, const double* y) {
    for (int i = 0; i < mop->nvar; ++i) mop->t[i] = tr_s_decept(y[i], 0.35, 0.001, 0.05);
}

void kiv::detail::wfg6_t2(KIV_MOP* mop, const double* y) { reduce_nonsep(mop, y); }

void kiv::detail::wfg7_t1(KIV_MOP* mop, const double* y) {
    const int n = mop->nvar;
    // Ascending: u of position i reads only positions after i, not yet rewritten.
    for (int i = 0; i < mop->npos; ++i) mop->t[i] = tr_b_param(y[i], mean_of(mop, y, i + 1, n), kParamA, kParamB, kParamC);
    copy_into_t(mop, y, mop->npos, n);
}

// Each distance value is biased by the mean of everything before it, so its best setting depends
// on the position values.
void kiv::detail::wfg8_t1(KIV_MOP* mop, const double* y) {
    const int k = mop->npos;
    copy_into_t(mop, y, 0, k);
    // Descending: u of position i reads only positions before i, not yet rewritten.
    for (int i = mop->nvar - 1; i >= k; --i) mop->t[i] = tr_b_param(y[i], mean_of(mop, y, 0, i), kParamA, kParamB, kParamC);
}

void kiv::detail::wfg9_t1(KIV_MOP* mop, const double* y) {
    const int n = mop->nvar;
    // Ascending again, so later values are still unwritten when y is t. The last position has
    // nothing after it to average and is copied instead.
    for (int i = 0; i < n - 1; ++i) mop->t[i] = tr_b_param(y[i], mean_of(mop, y, i + 1, n), kParamA, kParamB, kParamC);
    copy_into_t(mop, y, n - 1, n);
}

void kiv::detail::wfg9_t2(KIV_MOP* mop, const double* y) {
    const int k = mop->npos;
    for (int i = 0; i < k; ++i) mop->t[i] = tr_s_decept(y[i], 0.35, 0.001, 0.05);
    for (int i = k; i < mop->nvar; ++i) mop->t[i] = tr_s_multi(y[i], 30.0, 95.0, 0.35);
}
