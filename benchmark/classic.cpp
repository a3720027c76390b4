// The classic problems and their bounds.
#include <kiv/benchmark/classic.h>

#include <cmath>

#include <kiv/benchmark/family.h>

// Supplies closed-form test problems as pairs of functions: one writes the box bounds into the
// record, the other computes the objectives. The bound vectors must already have nvar entries when
// a range function runs. An evaluation reads x, writes one value per objective to f and adds one
// to feval, the only part of the record it changes. Neither x nor the counts are checked, so
// problems with a fixed number of variables index x directly and rely on the set-up for its
// length.
void fon1Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -1.0, 1.0); }
void fon2Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -4.0, 4.0); }
void kurRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -5.0, 5.0); }
void lauRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -50.0, 50.0); }
void lisRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -5.0, 10.0); }
// The two variables have different boxes. The lower bound 1 on the first also keeps the square
// root in mur within its domain.
void murRange(KIV_MOP* mop) {
    mop->xmin[0] = 1.0;
    mop->xmax[0] = 4.0;
    mop->xmin[1] = 1.0;
    mop->xmax[1] = 2.0;
}
void polRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -KIV_PI, KIV_PI); }
void quaRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -5.12, 5.12); }
void renRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -3.0, 3.0); }
void sch1Range(KIV_MOP* mop) {
    mop->xmin[0] = -10.0;
    mop->xmax[0] = 10.0;
}
void sch2Range(KIV_MOP* mop) {
    mop->xmin[0] = -5.0;
    mop->xmax[0] = 10.0;
}
void vie1Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -2.0, 2.0); }
void vie2Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -4.0, 4.0); }
void vie3Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -3.0, 3.0); }
void debRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }
// The box follows from the 15 degree rotation used in oka1: about 1.553 to 7.622 for the first
// variable and -1.626 to 5.796 for the second.
void oka1Range(KIV_MOP* mop) {
    const double c = std::cos(KIV_PI / 12.0);
    const double s = std::sin(KIV_PI / 12.0);
    mop->xmin[0] = 6.0 * s;
    mop->xmax[0] = 6.0 * s + 2.0 * KIV_PI * c;
    mop->xmin[1] = -2.0 * KIV_PI * s;
    mop->xmax[1] = 6.0 * c;
}
void oka2Range(KIV_MOP* mop) {
    mop->xmin[0] = -KIV_PI;
    mop->xmax[0] = KIV_PI;
    // Starts at index 1, leaving the angle-like first variable with its own bounds of plus and
    // minus pi.
    KIV_Benchmark_fill_range(mop, 1, -5.0, 5.0);
}
void bnh1Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -5.0, 10.0); }
void bnh3Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.000001, 1000000.0); }
void stzRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, -10.0, 10.0); }

namespace {
// Exponent for cube roots. It is applied to absolute values, because pow of a negative base with a
// fractional exponent gives NaN.
constexpr double kThird = 0.3333333333333333;
}

void fon1(KIV_MOP* mop, double* f, const double* x) {
    // Zero at (1, -1), where the second objective is 1 - exp(-8); the roles swap at (-1, 1).
    f[0] = 1.0 - std::exp(-KIV_sq(x[0] - 1.0) - KIV_sq(x[1] + 1.0));
    f[1] = 1.0 - std::exp(-KIV_sq(x[0] + 1.0) - KIV_sq(x[1] - 1.0));
    mop->feval++;
}

void fon2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    // Scaling by the root of n keeps the trade-off independent of n: with every x[i] = c, s1 is 0
    // and s2 is n * (2c)^2 = 4.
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

void kur(KIV_MOP* mop, double* f, const double* x) {
    f[0] = -10.0 * (std::exp(-0.2 * std::sqrt(x[0] * x[0] + x[1] * x[1])) +
                    std::exp(-0.2 * std::sqrt(x[1] * x[1] + x[2] * x[2])));
    double s = 0.0;
    // fabs is needed for the exponent 0.8, while the cube keeps its sign, so negative variables
    // give a different sine term. The loop is fixed at three variables, as in the registry row.
    for (int i = 0; i < 3; ++i) s += std::pow(std::fabs(x[i]), 0.8) + 5.0 * std::sin(std::pow(x[i], 3.0));
    f[1] = s;
    mop->feval++;
}

void lau(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + x[1] * x[1];
    f[1] = KIV_sq(x[0] + 2.0) + x[1] * x[1];
    mop->feval++;
}

void lis(KIV_MOP* mop, double* f, const double* x) {
    // The base is a squared distance, so 0.125 yields the fourth root of the distance from the
    // origin, and 0.25 below the square root of the distance from (0.5, 0.5).
    f[0] = std::pow(x[0] * x[0] + x[1] * x[1], 0.125);
    f[1] = std::pow(KIV_sq(x[0] - 0.5) + KIV_sq(x[1] - 0.5), 0.25);
    mop->feval++;
}

void mur(KIV_MOP* mop, double* f, const double* x) {
    f[0] = 2.0 * std::sqrt(x[0]);
    f[1] = x[0] * (1.0 - x[1]) + 5.0;
    mop->feval++;
}

void pol(KIV_MOP* mop, double* f, const double* x) {
    // The two constants are the values of b1 and b2 at x = (1, 2), so the first objective reaches
    // its minimum of 1 there.
    constexpr double kA1 = 0.8736485623140641;
    constexpr double kA2 = 2.7485724432686394;
    const double b1 = 0.5 * std::sin(x[0]) - 2.0 * std::cos(x[0]) + std::sin(x[1]) - 1.5 * std::cos(x[1]);
    const double b2 = 1.5 * std::sin(x[0]) - std::cos(x[0]) + 2.0 * std::sin(x[1]) - 0.5 * std::cos(x[1]);
    f[0] = 1.0 + KIV_sq(kA1 - b1) + KIV_sq(kA2 - b2);
    f[1] = KIV_sq(x[0] + 3.0) + KIV_sq(x[1] + 1.0);
    mop->feval++;
}

void qua(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        // The cosine is at most 1, so each term is zero or more, and zero at x[i] = 0; the fourth
        // root below thus gets no negative base. The second sum is the same function moved to 1.5.
        s1 += x[i] * x[i] - 10.0 * std::cos(2.0 * KIV_PI * x[i]) + 10.0;
        const double z = x[i] - 1.5;
        s2 += z * z - 10.0 * std::cos(2.0 * KIV_PI * z) + 10.0;
    }
    f[0] = std::pow((1.0 / n) * s1, 0.25);
    f[1] = std::pow((1.0 / n) * s2, 0.25);
    mop->feval++;
}

void ren1(KIV_MOP* mop, double* f, const double* x) {
    // The added 1 keeps the denominator at 1 or more, even at the origin.
    f[0] = 1.0 / (x[0] * x[0] + x[1] * x[1] + 1.0);
    f[1] = x[0] * x[0] + 3.0 * x[1] * x[1] + 1.0;
    mop->feval++;
}

void ren2(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] + x[1] + 1.0;
    f[1] = x[0] * x[0] + 2.0 * x[1] - 1.0;
    mop->feval++;
}

void sch1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0];
    f[1] = KIV_sq(x[0] - 2.0);
    mop->feval++;
}

void sch2(KIV_MOP* mop, double* f, const double* x) {
    const double v = x[0];
    // The pieces meet at their ends: both sides give -1 at v = 1, 1 at v = 3 and 0 at v = 4, so
    // which branch takes the boundary does not matter.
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

void vie1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + KIV_sq(x[1] - 1.0);
    f[1] = x[0] * x[0] + KIV_sq(x[1] + 1.0) + 1.0;
    f[2] = KIV_sq(x[0] - 1.0) + x[1] * x[1] + 2.0;
    mop->feval++;
}

void vie2(KIV_MOP* mop, double* f, const double* x) {
    // The divisors set the curvature and the constants the minimum: 3 at (2, -1) here, and -17 at
    // (2.5, 0.5) for the next objective.
    f[0] = KIV_sq(x[0] - 2.0) / 2.0 + KIV_sq(x[1] + 1.0) / 13.0 + 3.0;
    f[1] = KIV_sq(x[0] + x[1] - 3.0) / 36.0 + KIV_sq(-x[0] + x[1] + 2.0) / 8.0 - 17.0;
    f[2] = KIV_sq(x[0] + 2.0 * x[1] - 1.0) / 175.0 + KIV_sq(2.0 * x[1] - x[0]) / 17.0 - 13.0;
    mop->feval++;
}

void vie3(KIV_MOP* mop, double* f, const double* x) {
    // This is the squared radius, used as it is in all three objectives. At the origin they are 0,
    // 16 / 8 + 1 / 27 + 15 and 1 - 1.1 = -0.1.
    const double r = x[0] * x[0] + x[1] * x[1];
    f[0] = 0.5 * r + std::sin(r);
    f[1] = KIV_sq(3.0 * x[0] - 2.0 * x[1] + 4.0) / 8.0 + KIV_sq(x[0] - x[1] + 1.0) / 27.0 + 15.0;
    f[2] = 1.0 / (r + 1.0) - 1.1 * std::exp(-r);
    mop->feval++;
}

void deb1(KIV_MOP* mop, double* f, const double* x) {
    const double g = 1.0 + x[1] * x[1];
    f[0] = x[0];
    // Inside the bounds x[0] is at most 1 and g at least 1, so the first branch applies; the 0
    // only serves points outside the box.
    f[1] = x[0] <= g ? g * (1.0 - KIV_sq(x[0] / g)) : 0.0;
    mop->feval++;
}

void deb2(KIV_MOP* mop, double* f, const double* x) {
    const double g = 1.0 + 10.0 * x[1];
    const double r = x[0] / g;
    f[0] = x[0];
    // The sine runs through six periods as x[0] goes from 0 to 1, which breaks the front into
    // separate pieces.
    f[1] = g * (1.0 - r * r - r * std::sin(12.0 * KIV_PI * x[0]));
    mop->feval++;
}

void deb3(KIV_MOP* mop, double* f, const double* x) {
    // This local is the first objective, not f[1]. It is 1 wherever the sine vanishes, as at x[0]
    // = 0, and dips between those points. It cannot exceed 1, so f1 <= g holds for every x.
    const double f1 = 1.0 - std::exp(-4.0 * x[0]) * std::pow(std::sin(10.0 * KIV_PI * x[0]), 4.0);
    const double g = 1.0 + x[1] * x[1];
    f[0] = f1;
    f[1] = f1 <= g ? g * (1.0 - std::pow(f1 / g, 10.0)) : 0.0;
    mop->feval++;
}

void oka1(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kCos = 0.9659258262890683;
    constexpr double kSin = 0.25881904510252074;
    constexpr double kSqrt2Pi = 2.5066282746310002;
    // Rotates x by 15 degrees; the constants are the cosine and sine of pi / 12. The objectives
    // are then written in u and v, and the cube root term vanishes on the curve v = 3 cos(u) + 3.
    const double u = kCos * x[0] - kSin * x[1];
    const double v = kSin * x[0] + kCos * x[1];
    f[0] = u;
    f[1] = kSqrt2Pi - std::sqrt(std::fabs(u)) + 2.0 * std::pow(std::fabs(v - 3.0 * std::cos(u) - 3.0), kThird);
    mop->feval++;
}

void oka2(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kFourPi2 = 39.47841760435743;
    f[0] = x[0];
    // The divisor is (2 pi)^2, so the quadratic part falls from 1 at x[0] = -pi to 0 at x[0] = pi.
    // The cube root terms are zero when x[1] and x[2] follow 5 cos and 5 sin of x[0].
    f[1] = 1.0 - KIV_sq(x[0] + KIV_PI) / kFourPi2 + std::pow(std::fabs(x[1] - 5.0 * std::cos(x[0])), kThird) +
           std::pow(std::fabs(x[2] - 5.0 * std::sin(x[0])), kThird);
    mop->feval++;
}

void bnh1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + x[1] * x[1];
    f[1] = KIV_sq(x[0] - 5.0) + KIV_sq(x[1] - 5.0);
    mop->feval++;
}

void bnh3(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] - 1000000.0;
    f[1] = x[1] - 0.000002;
    f[2] = x[0] * x[1] - 2.0;
    mop->feval++;
}

void sdd(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const int M = mop->nobj;
    for (int m = 0; m < M; ++m) {
        // Gives each objective its own optimum of ones and minus ones. Objectives 0 and 1 are
        // handled first, which also avoids dividing by m - 1 = 0. From 2 on, the sign flips every
        // m - 1 variables: m = 3 gives 1, 1, -1, -1, 1 and so on.
        const auto target = [m](int i) {
            if (m == 0) return 1.0;
            if (m == 1) return -1.0;
            return (i / (m - 1)) % 2 == 0 ? 1.0 : -1.0;
        };
        // The objective's own variable enters with the fourth power and the others squared, so it
        // is flat near its target. Reading x[m] requires nobj <= nvar.
        const double d = x[m] - target(m);
        double v = d * d * d * d;
        for (int i = 0; i < n; ++i)
            if (i != m) v += KIV_sq(x[i] - target(i));
        f[m] = v;
    }
    mop->feval++;
}

void stz1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = KIV_sq(x[0] - 1.0) + x[1] * x[1];
    f[1] = x[0] * x[0] + KIV_sq(x[1] - 1.0);
    mop->feval++;
}

void stz2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double d = x[0] - 1.0;
    // Same form as objective 0 of sdd: zero when all variables are 1. There s2 is 4n, for example
    // 40 with 10 variables.
    double s1 = d * d * d * d;
    for (int i = 1; i < n; ++i) s1 += KIV_sq(x[i] - 1.0);
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) s2 += KIV_sq(x[i] + 1.0);
    f[0] = s1;
    f[1] = s2;
    mop->feval++;
}

void stz3(KIV_MOP* mop, double* f, const double* x) {
    const double a = std::sqrt(1.0 + KIV_sq(x[0] + x[1]));
    const double b = std::sqrt(1.0 + KIV_sq(x[0] - x[1]));
    // The bump is largest on x[0] = x[1] and is added to both objectives alike, so their
    // difference stays x[0] - x[1]. At the origin both are 0.5 * 2 + 0.85 = 1.85.
    const double e = 0.85 * std::exp(-KIV_sq(x[0] - x[1]));
    f[0] = 0.5 * (x[0] + a + b - x[1]) + e;
    f[1] = 0.5 * (a + b - x[0] + x[1]) + e;
    mop->feval++;
}
