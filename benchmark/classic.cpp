// The classic problems and their bounds.
#include <kiv/benchmark/classic.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>

// Bounds, objectives and Pareto-front plans for a set of small unconstrained-style test functions,
// most of them with two or three variables. The range functions write xmin and xmax; the
// evaluators read x, write f and add one to mop->feval, the only problem state they change. The
// front functions do not evaluate anything on the problem: they return a plan whose callback turns
// a parameter into a decision vector, or which lists points outright. Several plans repeat
// constants from the bounds or the objectives, so a change to a range or an evaluator has to be
// carried into the matching front function.
void kiv::detail::fon1Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -1.0, 1.0); }
void kiv::detail::fon2Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -4.0, 4.0); }
void kiv::detail::kurRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -5.0, 5.0); }
void kiv::detail::lauRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -50.0, 50.0); }
void kiv::detail::lisRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -5.0, 10.0); }
void kiv::detail::murRange(KIV_MOP* mop) {
    mop->xmin[0] = 1.0;
    mop->xmax[0] = 4.0;
    mop->xmin[1] = 1.0;
    mop->xmax[1] = 2.0;
}
void kiv::detail::polRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -KIV_PI, KIV_PI); }
void kiv::detail::quaRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -5.12, 5.12); }
void kiv::detail::renRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -3.0, 3.0); }
void kiv::detail::sch1Range(KIV_MOP* mop) {
    mop->xmin[0] = -10.0;
    mop->xmax[0] = 10.0;
}
void kiv::detail::sch2Range(KIV_MOP* mop) {
    mop->xmin[0] = -5.0;
    mop->xmax[0] = 10.0;
}
void kiv::detail::vie1Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -2.0, 2.0); }
void kiv::detail::vie2Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -4.0, 4.0); }
void kiv::detail::vie3Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -3.0, 3.0); }
void kiv::detail::debRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }
// The box is tied to the rotation in oka1. Its corner x_1 = 6s, x_2 = 6c gives the smallest
// rotated u, 6sc - 6sc = 0, so u does not go below zero inside the box except by rounding. That
// corner is also the start of the curve in oka1_front.
void kiv::detail::oka1Range(KIV_MOP* mop) {
    const double c = std::cos(KIV_PI / 12.0);
    const double s = std::sin(KIV_PI / 12.0);
    mop->xmin[0] = 6.0 * s;
    mop->xmax[0] = 6.0 * s + 2.0 * KIV_PI * c;
    mop->xmin[1] = -2.0 * KIV_PI * s;
    mop->xmax[1] = 6.0 * c;
}
// x_1 covers one full turn; the others get ±5 because oka2 compares them with 5·cos(x_1) and
// 5·sin(x_1), which span exactly that range.
void kiv::detail::oka2Range(KIV_MOP* mop) {
    mop->xmin[0] = -KIV_PI;
    mop->xmax[0] = KIV_PI;
    KIV_Benchmark_fill_range(mop, 1, -5.0, 5.0);
}
void kiv::detail::bnh1Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -5.0, 10.0); }
void kiv::detail::bnh3Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.000001, 1000000.0); }
void kiv::detail::stzRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -10.0, 10.0); }

namespace {
// Exponent for cube roots through std::pow. pow returns NaN for a negative base with a fractional
// exponent, so the callers take fabs first.
constexpr double kThird = 0.3333333333333333;
}

void kiv::detail::fon1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = 1.0 - std::exp(-KIV_sq(x[0] - 1.0) - KIV_sq(x[1] + 1.0));
    f[1] = 1.0 - std::exp(-KIV_sq(x[0] + 1.0) - KIV_sq(x[1] - 1.0));
    mop->feval++;
}

// The shift 1/√n keeps the trade-off independent of n: at x_i = 1/√n the first sum is 0 and the
// second is n·(2/√n)² = 4, so f = (0, 1 - e^-4) for any n.
void kiv::detail::fon2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double c = 1.0 / std::sqrt(static_cast<double>(n));
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        s1 += KIV_sq(x[i] - c);
        s2 += KIV_sq(x[i] + c);
    }
    f[0] = 1.0 - std::exp(-s1);
    f[1] = 1.0 - std::exp(-s2);
    mop->feval++;
}

void kiv::detail::kur(KIV_MOP* mop, double* f, const double* x) {
    f[0] = -10.0 * (std::exp(-0.2 * std::sqrt(x[0] * x[0] + x[1] * x[1])) +
                    std::exp(-0.2 * std::sqrt(x[1] * x[1] + x[2] * x[2])));
    double s = 0.0;
    // The exponent 0.8 needs fabs because x_i may be negative; the cube keeps its sign, since pow
    // accepts a negative base when the exponent is a whole number. The loop is fixed at three
    // variables whatever nvar is.
    for (int i = 0; i < 3; ++i) s += std::pow(std::fabs(x[i]), 0.8) + 5.0 * std::sin(std::pow(x[i], 3.0));
    f[1] = s;
    mop->feval++;
}

void kiv::detail::lau(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + x[1] * x[1];
    f[1] = KIV_sq(x[0] + 2.0) + x[1] * x[1];
    mop->feval++;
}

void kiv::detail::lis(KIV_MOP* mop, double* f, const double* x) {
    // The base is a squared distance, so the power 0.125 gives the fourth root of the distance to
    // the origin; the 0.25 below gives the square root of the distance to (0.5, 0.5).
    f[0] = std::pow(x[0] * x[0] + x[1] * x[1], 0.125);
    f[1] = std::pow(KIV_sq(x[0] - 0.5) + KIV_sq(x[1] - 0.5), 0.25);
    mop->feval++;
}

void kiv::detail::mur(KIV_MOP* mop, double* f, const double* x) {
    f[0] = 2.0 * std::sqrt(x[0]);
    f[1] = x[0] * (1.0 - x[1]) + 5.0;
    mop->feval++;
}

void kiv::detail::pol(KIV_MOP* mop, double* f, const double* x) {
    // These are b1 and b2 evaluated at x = (1, 2), so f_1 reaches its minimum 1 there. They must
    // be recomputed if the coefficients of b1 or b2 change.
    constexpr double kA1 = 0.8736485623140641;
    constexpr double kA2 = 2.7485724432686394;
    const double b1 = 0.5 * std::sin(x[0]) - 2.0 * std::cos(x[0]) + std::sin(x[1]) - 1.5 * std::cos(x[1]);
    const double b2 = 1.5 * std::sin(x[0]) - std::cos(x[0]) + 2.0 * std::sin(x[1]) - 0.5 * std::cos(x[1]);
    f[0] = 1.0 + KIV_sq(kA1 - b1) + KIV_sq(kA2 - b2);
    f[1] = KIV_sq(x[0] + 3.0) + KIV_sq(x[1] + 1.0);
    mop->feval++;
}

void kiv::detail::qua(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        // Each term is at least x² because 10 - 10·cos(...) is not negative, which keeps the
        // fourth roots below real. The second sum is the same function moved to 1.5.
        s1 += x[i] * x[i] - 10.0 * std::cos(2.0 * KIV_PI * x[i]) + 10.0;
        const double z = x[i] - 1.5;
        s2 += z * z - 10.0 * std::cos(2.0 * KIV_PI * z) + 10.0;
    }
    f[0] = std::pow((1.0 / n) * s1, 0.25);
    f[1] = std::pow((1.0 / n) * s2, 0.25);
    mop->feval++;
}

void kiv::detail::ren1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = 1.0 / (x[0] * x[0] + x[1] * x[1] + 1.0);
    f[1] = x[0] * x[0] + 3.0 * x[1] * x[1] + 1.0;
    mop->feval++;
}

void kiv::detail::ren2(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] + x[1] + 1.0;
    f[1] = x[0] * x[0] + 2.0 * x[1] - 1.0;
    mop->feval++;
}

void kiv::detail::sch1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0];
    f[1] = KIV_sq(x[0] - 2.0);
    mop->feval++;
}

void kiv::detail::sch2(KIV_MOP* mop, double* f, const double* x) {
    const double v = x[0];
    // Neighbouring pieces agree where they meet (-1 at v = 1, 1 at v = 3, 0 at v = 4), so f_1 is
    // continuous and it does not matter which side owns the boundary.
    if (v <= 1.0)
        f[0] = -v;
    else if (v <= 3.0)
        f[0] = v - 2.0;
    else if (v <= 4.0)
        f[0] = 4.0 - v;
    else
        f[0] = v - 4.0;
    f[1] = KIV_sq(v - 5.0);
    mop->feval++;
}

void kiv::detail::vie1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + KIV_sq(x[1] - 1.0);
    f[1] = x[0] * x[0] + KIV_sq(x[1] + 1.0) + 1.0;
    f[2] = KIV_sq(x[0] - 1.0) + x[1] * x[1] + 2.0;
    mop->feval++;
}

void kiv::detail::vie2(KIV_MOP* mop, double* f, const double* x) {
    f[0] = KIV_sq(x[0] - 2.0) / 2.0 + KIV_sq(x[1] + 1.0) / 13.0 + 3.0;
    f[1] = KIV_sq(x[0] + x[1] - 3.0) / 36.0 + KIV_sq(-x[0] + x[1] + 2.0) / 8.0 - 17.0;
    f[2] = KIV_sq(x[0] + 2.0 * x[1] - 1.0) / 175.0 + KIV_sq(2.0 * x[1] - x[0]) / 17.0 - 13.0;
    mop->feval++;
}

void kiv::detail::vie3(KIV_MOP* mop, double* f, const double* x) {
    const double r = x[0] * x[0] + x[1] * x[1];
    f[0] = 0.5 * r + std::sin(r);
    f[1] = KIV_sq(3.0 * x[0] - 2.0 * x[1] + 4.0) / 8.0 + KIV_sq(x[0] - x[1] + 1.0) / 27.0 + 15.0;
    f[2] = 1.0 / (r + 1.0) - 1.1 * std::exp(-r);
    mop->feval++;
}

void kiv::detail::deb1(KIV_MOP* mop, double* f, const double* x) {
    const double g = 1.0 + x[1] * x[1];
    f[0] = x[0];
    // For x_1 in [0, 1] the first case applies, as g is at least 1; x_1 above g gives 0 instead of
    // a negative value.
    f[1] = x[0] <= g ? g * (1.0 - KIV_sq(x[0] / g)) : 0.0;
    mop->feval++;
}

void kiv::detail::deb2(KIV_MOP* mop, double* f, const double* x) {
    const double g = 1.0 + 10.0 * x[1];
    const double r = x[0] / g;
    f[0] = x[0];
    f[1] = g * (1.0 - r * r - r * std::sin(12.0 * KIV_PI * x[0]));
    mop->feval++;
}

void kiv::detail::deb3(KIV_MOP* mop, double* f, const double* x) {
    const double f1 = 1.0 - std::exp(-4.0 * x[0]) * std::pow(std::sin(10.0 * KIV_PI * x[0]), 4.0);
    const double g = 1.0 + x[1] * x[1];
    f[0] = f1;
    f[1] = f1 <= g ? g * (1.0 - std::pow(f1 / g, 10.0)) : 0.0;
    mop->feval++;
}

void kiv::detail::oka1(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kCos = 0.9659258262890683;
    constexpr double kSin = 0.25881904510252074;
    constexpr double kSqrt2Pi = 2.5066282746310002;
    // Rotates x by π/12. The cube-root term in f_1's partner is zero on v = 3·cos(u) + 3, leaving
    // f_2 = √(2π) - √u, which falls to 0 at u = 2π. fabs keeps the square root defined when
    // rounding puts u just below 0.
    const double u = kCos * x[0] - kSin * x[1];
    const double v = kSin * x[0] + kCos * x[1];
    f[0] = u;
    f[1] = kSqrt2Pi - std::sqrt(std::fabs(u)) + 2.0 * std::pow(std::fabs(v - 3.0 * std::cos(u) - 3.0), kThird);
    mop->feval++;
}

void kiv::detail::oka2(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kFourPi2 = 39.47841760435743;
    f[0] = x[0];
    // The divisor is (2π)², so the smooth part falls from 1 at x_1 = -π to 0 at x_1 = π. The two
    // cube roots add a steep penalty for leaving the spiral x_2 = 5·cos(x_1), x_3 = 5·sin(x_1).
    f[1] = 1.0 - KIV_sq(x[0] + KIV_PI) / kFourPi2 + std::pow(std::fabs(x[1] - 5.0 * std::cos(x[0])), kThird) +
           std::pow(std::fabs(x[2] - 5.0 * std::sin(x[0])), kThird);
    mop->feval++;
}

void kiv::detail::bnh1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + x[1] * x[1];
    f[1] = KIV_sq(x[0] - 5.0) + KIV_sq(x[1] - 5.0);
    mop->feval++;
}

void kiv::detail::bnh3(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] - 1000000.0;
    f[1] = x[1] - 0.000002;
    f[2] = x[0] * x[1] - 2.0;
    mop->feval++;
}

void kiv::detail::sdd(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const int M = mop->nobj;
    for (int m = 0; m < M; ++m) {
        // Coordinates of the point where objective m is zero: all 1 for m = 0, all -1 for m = 1,
        // then alternating blocks of m - 1 entries. For m = 3 the blocks have length 2: 1, 1, -1,
        // -1, 1, 1. The first two cases also keep m - 1 from being zero or negative as a divisor.
        const auto target = [m](int i) {
            if (m == 0) return 1.0;
            if (m == 1) return -1.0;
            return (i / (m - 1)) % 2 == 0 ? 1.0 : -1.0;
        };
        // Variable m enters its own objective with the fourth power and the others with squares.
        // x[m] is read for every objective, so nvar must be at least nobj.
        const double d = x[m] - target(m);
        double v = d * d * d * d;
        for (int i = 0; i < n; ++i)
            if (i != m) v += KIV_sq(x[i] - target(i));
        f[m] = v;
    }
    mop->feval++;
}

void kiv::detail::stz1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = KIV_sq(x[0] - 1.0) + x[1] * x[1];
    f[1] = x[0] * x[0] + KIV_sq(x[1] - 1.0);
    mop->feval++;
}

void kiv::detail::stz2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double d = x[0] - 1.0;
    double s1 = d * d * d * d;
    for (int i = 1; i < n; ++i) s1 += KIV_sq(x[i] - 1.0);
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) s2 += KIV_sq(x[i] + 1.0);
    f[0] = s1;
    f[1] = s2;
    mop->feval++;
}

// Exchanging x_1 and x_2 exchanges f_1 and f_2, because a, b and e are symmetric and only the
// ±(x_1 - x_2)/2 part differs. The term e is a bump of height 0.85 along x_1 = x_2.
void kiv::detail::stz3(KIV_MOP* mop, double* f, const double* x) {
    const double a = std::sqrt(1.0 + KIV_sq(x[0] + x[1]));
    const double b = std::sqrt(1.0 + KIV_sq(x[0] - x[1]));
    const double e = 0.85 * std::exp(-KIV_sq(x[0] - x[1]));
    f[0] = 0.5 * (x[0] + a + b - x[1]) + e;
    f[1] = 0.5 * (a + b - x[0] + x[1]) + e;
    mop->feval++;
}

// ---------------------------------------------------------------------------
// Pareto sets the literature (or a short derivation) gives.

namespace {

// The segment from a to b in decision space.
KIV_FrontPlan segment(bool filter, std::vector<double> a, std::vector<double> b) {
    // The end points are captured by value because the callback lives on in the returned plan
    // after a and b are gone. a and b must have the same length, one entry per variable: b is
    // indexed by a's size, and further entries of x are not written.
    return KIV_FrontPlan::make_curve(filter, [a, b](double u, double* x) {
        for (std::size_t i = 0; i < a.size(); ++i) x[i] = a[i] + u * (b[i] - a[i]);
    });
}

}  // namespace

KIV_FrontPlan kiv::detail::sch1_front(const KIV_FrontContext&) { return segment(false, {0.0}, {2.0}); }
KIV_FrontPlan kiv::detail::sch2_front(const KIV_FrontContext&) {
    // The segment also crosses the stretch between 2 and 4, which x = 4 with f = (0, 1) dominates;
    // x = 3, for example, gives (1, 4). The filter flag is therefore set.
    return segment(true, {1.0}, {5.0});  // x in [1, 2] and [4, 5]
}
KIV_FrontPlan kiv::detail::fon1_front(const KIV_FrontContext&) { return segment(false, {1.0, -1.0}, {-1.0, 1.0}); }
KIV_FrontPlan kiv::detail::fon2_front(const KIV_FrontContext& c) {
    const double r = 1.0 / std::sqrt(static_cast<double>(c.n));
    return segment(false, std::vector<double>(c.n, r), std::vector<double>(c.n, -r));
}
KIV_FrontPlan kiv::detail::lau_front(const KIV_FrontContext&) { return segment(false, {0.0, 0.0}, {-2.0, 0.0}); }
KIV_FrontPlan kiv::detail::lis_front(const KIV_FrontContext&) {
    // x_1 = x_2 = t in [0, 1/2]; t = u^4/2 makes f_1 = (2 t^2)^(1/8) linear in u.
    return KIV_FrontPlan::make_curve(false, [](double u, double* x) { x[0] = x[1] = 0.5 * u * u * u * u; });
}
KIV_FrontPlan kiv::detail::mur_front(const KIV_FrontContext&) {
    return segment(false, {1.0, 2.0}, {4.0, 2.0});  // x_2 = 2 minimizes f_2
}
KIV_FrontPlan kiv::detail::ren1_front(const KIV_FrontContext&) { return segment(false, {0.0, 0.0}, {3.0, 0.0}); }
// Both objectives grow with x_2, so it stays at its lower bound -3. Then f_1 = x_1 - 2 and f_2 =
// x_1² - 7 conflict only for x_1 from -3 to 0.
KIV_FrontPlan kiv::detail::ren2_front(const KIV_FrontContext&) { return segment(false, {0.0, -3.0}, {-3.0, -3.0}); }
KIV_FrontPlan kiv::detail::bnh1_front(const KIV_FrontContext&) { return segment(false, {0.0, 0.0}, {5.0, 5.0}); }
KIV_FrontPlan kiv::detail::stz1_front(const KIV_FrontContext&) { return segment(false, {1.0, 0.0}, {0.0, 1.0}); }
KIV_FrontPlan kiv::detail::deb1_front(const KIV_FrontContext&) { return segment(false, {0.0, 0.0}, {1.0, 0.0}); }
// At x_2 = 0, f_2 = 1 - x_1² - x_1·sin(12πx_1) swings through six periods, so parts of the segment
// are dominated and have to be filtered out.
KIV_FrontPlan kiv::detail::deb2_front(const KIV_FrontContext&) { return segment(true, {0.0, 0.0}, {1.0, 0.0}); }
KIV_FrontPlan kiv::detail::deb3_front(const KIV_FrontContext&) {
    // Setting the derivative of e^(-4x)·sin⁴(10πx) to zero gives tan(10πx) = 10π, whose first root
    // is about 0.049. The exponential makes later peaks lower, so f_1 goes from 1 down to its
    // minimum near 0.18 here and larger x add no new front points.
    const double xs = std::atan(10.0 * KIV_PI) / (10.0 * KIV_PI);  // f_1 falls to its minimum on [0, x*]
    return segment(false, {0.0, 0.0}, {xs, 0.0});
}

KIV_FrontPlan kiv::detail::oka2_front(const KIV_FrontContext&) {
    return KIV_FrontPlan::make_curve(false, [](double u, double* x) {
        // With x_2 and x_3 on the spiral both cube roots vanish, so the front is f_2 = 1 -
        // (2πu)²/(4π²) = 1 - u².
        x[0] = -KIV_PI + 2.0 * KIV_PI * u;
        x[1] = 5.0 * std::cos(x[0]);
        x[2] = 5.0 * std::sin(x[0]);
    });
}

KIV_FrontPlan kiv::detail::oka1_front(const KIV_FrontContext&) {
    // Pareto set v = 3 cos u + 3, u in [0, 2 pi] in the rotated frame. The
    // cube root of the evaluation turns the rounding of the rotation into
    // an error near 1e-5, so the points are the closed-form front instead.
    KIV_FrontPlan p = KIV_FrontPlan::make_curve(false, [](double u, double* x) {
        // The inverse of oka1's rotation: a and b are the rotated coordinates u and v. For u = 0
        // this gives a = 0, b = 6 and the box corner (6s, 6c).
        const double c = std::cos(KIV_PI / 12.0), s = std::sin(KIV_PI / 12.0);
        const double a = 2.0 * KIV_PI * u, b = 3.0 * std::cos(a) + 3.0;
        x[0] = c * a + s * b;
        x[1] = -s * a + c * b;
    });
    // Supplies the objective values from x in closed form, with the same rotation constants as
    // oka1; the two must stay equal.
    p.objectives = [](const double* x, double* f) {
        const double u = 0.9659258262890683 * x[0] - 0.25881904510252074 * x[1];
        // At the start of the curve rounding can make u slightly negative, and its square root
        // would be NaN.
        const double a = std::max(u, 0.0);
        f[0] = a;
        f[1] = 2.5066282746310002 - std::sqrt(a);
    };
    return p;
}

KIV_FrontPlan kiv::detail::stz2_front(const KIV_FrontContext& c) {
    const int n = c.n;
    // Weighted-sum minimizers of two convex objectives: x_i = s (i > 1) and
    // x_1 the root of 2(1 + s)(x_1 - 1)^3 + (1 - s)(x_1 + 1) = 0.
    return KIV_FrontPlan::make_curve(false, [n](double u, double* x) {
        // u is the weight of f_1 in the weighted sum. Minimizing u·(x_i - 1)² + (1 - u)·(x_i + 1)²
        // gives x_i = 2u - 1.
        const double s = 2.0 * u - 1.0;
        for (int i = 1; i < n; ++i) x[i] = s;
        // The left side rises with x_1, is at most 0 at -1 and at least 0 at 1, so the root is
        // bracketed. At s = -1 the steps close in on -1 and at s = 1 on 1. Eighty halvings shrink
        // the bracket to the resolution of a double.
        double lo = -1.0, hi = 1.0;
        for (int it = 0; it < 80; ++it) {
            const double mid = 0.5 * (lo + hi);
            const double d = mid - 1.0;
            (2.0 * (1.0 + s) * d * d * d + (1.0 - s) * (mid + 1.0) < 0.0 ? lo : hi) = mid;
        }
        x[0] = 0.5 * (lo + hi);
    });
}

KIV_FrontPlan kiv::detail::vie1_front(const KIV_FrontContext&) {
    // Squared distances to (0,1), (0,-1), (1,0): the Pareto set is their triangle.
    KIV_FrontPlan p = KIV_FrontPlan::make_surface(KIV_FrontSampler::Simplex, 3, false, [](const double* s, double* x) {
        // s holds the weights of the corners in the order of the objectives: s_1·(0,1) +
        // s_2·(0,-1) + s_3·(1,0).
        x[0] = s[2];
        x[1] = s[0] - s[1];
        return true;
    });
    p.area = true;
    return p;
}

KIV_FrontPlan kiv::detail::vie2_front(const KIV_FrontContext&) {
    // Three convex quadratics (x - c_i)' H_i (x - c_i): the Pareto set is
    // every weighted-sum minimizer, i.e. every x whose three gradients hold
    // 0 in their convex hull. The weights map very unevenly onto it (H_3 is
    // nearly singular), so x is drawn uniformly over the set's bounding box
    // and kept when it passes the gradient test.
    static constexpr double H[3][3] = {
        {1.0 / 2.0, 0.0, 1.0 / 13.0},
        {1.0 / 36.0 + 1.0 / 8.0, 1.0 / 36.0 - 1.0 / 8.0, 1.0 / 36.0 + 1.0 / 8.0},
        {1.0 / 175.0 + 1.0 / 17.0, 2.0 / 175.0 - 2.0 / 17.0, 4.0 / 175.0 + 4.0 / 17.0}};
    // The points where both squares of an objective are zero. For f_2, x_1 + x_2 = 3 and x_1 - x_2
    // = 2 give (2.5, 0.5). H holds the entries a, b, d of each symmetric matrix, expanded from the
    // same squares, so both tables must follow vie2. They are static, which lets the stored
    // callback use them after this function returns.
    static constexpr double Cn[3][2] = {{2.0, -1.0}, {2.5, 0.5}, {0.5, 0.25}};
    const auto minimizer = [](const double* w, double* x) {
        double a = 0, b = 0, d = 0, r0 = 0, r1 = 0;  // [a b; b d] x = r
        for (int i = 0; i < 3; ++i) {
            a += w[i] * H[i][0];
            b += w[i] * H[i][1];
            d += w[i] * H[i][2];
            r0 += w[i] * (H[i][0] * Cn[i][0] + H[i][1] * Cn[i][1]);
            r1 += w[i] * (H[i][1] * Cn[i][0] + H[i][2] * Cn[i][1]);
        }
        // Not zero for non-negative weights that sum to 1, since each of the three matrices is
        // positive definite, f_3's only narrowly.
        const double det = a * d - b * b;
        x[0] = (d * r0 - b * r1) / det;
        x[1] = (a * r1 - b * r0) / det;
    };
    // Starts inverted, so the first minimizer sets both ends.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    constexpr int kSteps = 400;
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; i + j <= kSteps; ++j) {
            // The third weight comes from integers, so it is exactly 0 on the edge i + j = 400 and
            // never slightly negative.
            const double w[3] = {static_cast<double>(i) / kSteps, static_cast<double>(j) / kSteps,
                                 static_cast<double>(kSteps - i - j) / kSteps};
            double x[2];
            minimizer(w, x);
            for (int q = 0; q < 2; ++q) lo[q] = std::min(lo[q], x[q]), hi[q] = std::max(hi[q], x[q]);
        }
    // The edges of the weight simplex give the boundary of the set; near
    // their ends a small weight moves x far, so the steps shrink there.
    std::vector<double> steps;
    std::vector<std::vector<double>> extra;
    for (int i = 0; i <= 2000; ++i) steps.push_back(i / 2000.0);
    // Adds steps spaced evenly in the logarithm, 50 per decade, towards both ends down to 1e-12: j
    // = 50 adds 0.1 and 0.9, j = 100 adds 0.01 and 0.99.
    for (int j = 0; j <= 600; ++j) {
        steps.push_back(std::pow(10.0, -j / 50.0));
        steps.push_back(1.0 - std::pow(10.0, -j / 50.0));
    }
    // Edge e mixes objectives e and e + 1 (wrapping round) and leaves the third at weight 0.
    // Corners turn up on two edges, so extra contains duplicates.
    for (int e = 0; e < 3; ++e)
        for (double t : steps) {
            double w[3] = {0.0, 0.0, 0.0};
            w[e] = t;
            w[(e + 1) % 3] = 1.0 - t;
            double x[2];
            minimizer(w, x);
            extra.push_back({x[0], x[1]});
        }
    const auto in_set = [lo, hi](const double* u, double* x) {
        double g[3][2];
        // x is written before the test, so its contents count only when the callback returns true.
        for (int q = 0; q < 2; ++q) x[q] = lo[q] + u[q] * (hi[q] - lo[q]);
        for (int i = 0; i < 3; ++i) {
            const double d0 = x[0] - Cn[i][0], d1 = x[1] - Cn[i][1];
            g[i][0] = H[i][0] * d0 + H[i][1] * d1;
            g[i][1] = H[i][1] * d0 + H[i][2] * d1;
        }
        // The three gradients surround 0 when the turns from each to the next all have the same
        // sense. Zero is accepted in both cases so that the boundary passes, as do the three
        // centres, where one gradient is zero and two of the products vanish.
        const auto cross = [&](int a, int b) { return g[a][0] * g[b][1] - g[a][1] * g[b][0]; };
        const double c01 = cross(0, 1), c12 = cross(1, 2), c20 = cross(2, 0);
        return (c01 >= 0 && c12 >= 0 && c20 >= 0) || (c01 <= 0 && c12 <= 0 && c20 <= 0);
    };
    KIV_FrontPlan p = KIV_FrontPlan::make_surface(KIV_FrontSampler::Cube, 2, false, in_set);
    // Random draws seldom land on the boundary itself, so the edge points computed above go along
    // with them.
    p.extra = std::move(extra);
    p.area = true;
    return p;
}

KIV_FrontPlan kiv::detail::bnh3_front(const KIV_FrontContext&) {
    KIV_FrontPlan p;
    // The lower corner of bnh3Range, so the two must change together.
    p.finite.push_back({0.000001, 0.000001});  // every objective grows with both variables
    return p;
}
