// The RE and CRE models, their bounds and constraints.
#include <kiv/benchmark/re.h>

#include <algorithm>
#include <cmath>

#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>
#include <kiv/lib/error.h>

namespace kiv::detail {

namespace {

// Overwrites the bounds from the first variable on and does no size check: xmin and xmax must
// already hold at least as many elements as the lists. Both lists need one entry per variable, in
// the order in which the model reads x.
void set_range(KIV_MOP* mop, std::initializer_list<double> lo, std::initializer_list<double> hi) {
    std::copy(lo.begin(), lo.end(), mop->xmin.begin());
    std::copy(hi.begin(), hi.end(), mop->xmax.begin());
}

// The allowed value nearest to v (the first of two equally near).
template <std::size_t N>
double nearest(const double (&values)[N], double v) {
    // Starting from the first entry and replacing it only on a strictly smaller distance is what
    // settles ties: 13.5 lies equally far from 13.00 and 14.00 in the bar list and gives 13.00.
    // The scan visits the whole table, so the entries need not be sorted, though their order
    // decides ties.
    double best = values[0];
    for (const double a : values)
        if (std::fabs(a - v) < std::fabs(best - v)) best = a;
    return best;
}

// Round half to even, as the paper's reference code rounds.
double round_even(double v) { return std::nearbyint(v); }

// Each model writes its objectives f and the paper's constraints c (c_j >= 0 feasible).

// RE21, four-bar truss: structural volume and joint displacement.
void truss4(const double* x, double* f, double*) {
    // F * L / E comes to 0.01, the factor in front of the displacement. At x = (1, √2, √2, 1) the
    // bracket is 2 + 2 - 2 + 2 = 4, so f[1] = 0.04, and f[0] is about 1237.8.
    constexpr double F = 10.0, E = 2.0e5, L = 200.0;
    f[0] = L * (2.0 * x[0] + std::sqrt(2.0) * x[1] + std::sqrt(x[2]) + x[3]);
    // The x[2] term is subtracted, so a larger x[2] raises both f[1] and f[0]. Neither objective
    // gains from it, and the Pareto points therefore sit at the lower bound of x[2].
    f[1] = (F * L / E) * (2.0 / x[0] + 2.0 * std::sqrt(2.0) / x[1] - 2.0 * std::sqrt(2.0) / x[2] + 2.0 / x[3]);
}

// RE22, reinforced concrete beam: x1 a reinforcement area from the list.
constexpr double kBarAreas[] = {
    0.20, 0.31, 0.40, 0.44, 0.60, 0.62, 0.79, 0.80, 0.88, 0.93, 1.00, 1.20, 1.24, 1.32, 1.40, 1.55, 1.58, 1.60,
    1.76, 1.80, 1.86, 2.00, 2.17, 2.20, 2.37, 2.40, 2.48, 2.60, 2.64, 2.79, 2.80, 3.00, 3.08, 3.10, 3.16, 3.41,
    3.52, 3.60, 3.72, 3.95, 3.96, 4.00, 4.03, 4.20, 4.34, 4.40, 4.65, 4.74, 4.80, 4.84, 5.00, 5.28, 5.40, 5.53,
    5.72, 6.00, 6.16, 6.32, 6.60, 7.11, 7.20, 7.80, 7.90, 8.00, 8.40, 8.69, 9.00, 9.48, 10.27, 11.00, 11.06,
    11.85, 12.00, 13.00, 14.00, 15.00};

// Only x[0] is snapped to the list, and the snapped value feeds both the cost and c[0]; x[0]
// itself stays unchanged, so different inputs can give the same beam. For a snapped area of 1,
// x[1] = 10 and x[2] = 20, f[0] = 29.4 + 120 = 149.4 and c[0] = 20 - 0.7735 - 180, about -160.8,
// which is infeasible.
void beam(const double* x, double* f, double* c) {
    const double x1 = nearest(kBarAreas, x[0]);
    f[0] = 29.4 * x1 + 0.6 * x[1] * x[2];
    c[0] = x1 * x[2] - 7.735 * (x1 * x1 / x[1]) - 180.0;
    c[1] = 4.0 - x[2] / x[1];
}

// RE23, pressure vessel: shell and head thicknesses in steps of 0.0625.
void vessel(const double* x, double* f, double* c) {
    // x[0] and x[1] count steps, not lengths. A half goes to the even step: 2.5 gives 2 steps, or
    // 0.125, while 3.5 gives 4 steps, or 0.25. The objective is flat between steps, so small moves
    // in these two variables may change nothing.
    const double x1 = 0.0625 * round_even(x[0]);
    const double x2 = 0.0625 * round_even(x[1]);
    const double x3 = x[2];
    const double x4 = x[3];
    f[0] = 0.6224 * x1 * x3 * x4 + 1.7781 * x2 * x3 * x3 + 3.1661 * x1 * x1 * x4 + 19.84 * x1 * x1 * x3;
    // Each thickness must reach a fixed share of x3. For x3 = 100 the first needs 1.93, which 30
    // steps (1.875) miss and 31 steps (1.9375) meet.
    c[0] = x1 - 0.0193 * x3;
    c[1] = x2 - 0.00954 * x3;
    // The enclosed volume, a cylinder of radius x3 and length x4 plus a full sphere from the two
    // ends, must be at least 1296000.
    c[2] = KIV_PI * x3 * x3 * x4 + (4.0 / 3.0) * (KIV_PI * x3 * x3 * x3) - 1296000.0;
}

// RE24, hatch cover: weight; stresses and deflection against their limits.
void hatch(const double* x, double* f, double* c) {
    constexpr double E = 700000.0, sigma_b_max = 700.0, tau_max = 450.0, delta_max = 1.5;
    f[0] = x[0] + 120.0 * x[1];
    // This limit depends on the design, unlike the constants above: it grows with the square of
    // x[0], 7000 at x[0] = 1 and 28000 at x[0] = 2. c[3] compares the bending stress with it.
    const double sigma_k = E * x[0] * x[0] / 100.0;
    const double sigma_b = 4500.0 / (x[0] * x[1]);
    const double tau = 1800.0 / x[1];
    const double delta = 56.2 * 10000.0 / (E * x[0] * x[1] * x[1]);
    // Dividing by the limit makes the four constraints dimensionless, so none dominates the summed
    // violation through its unit. With x[1] = 10, tau is 180 and c[1] = 1 - 180 / 450 = 0.6.
    c[0] = 1.0 - sigma_b / sigma_b_max;
    c[1] = 1.0 - tau / tau_max;
    c[2] = 1.0 - delta / delta_max;
    c[3] = 1.0 - sigma_b / sigma_k;
}

// RE25, coil compression spring: integer coils, a wire diameter from the list.
constexpr double kWireDiameters[] = {0.009, 0.0095, 0.0104, 0.0118, 0.0128, 0.0132, 0.014, 0.015, 0.0162,
                                     0.0173, 0.018,  0.02,   0.023,  0.025,  0.028,  0.032, 0.035, 0.041,
                                     0.047, 0.054,  0.063,  0.072,  0.08,   0.092,  0.105, 0.12,  0.135,
                                     0.148, 0.162,  0.177,  0.192,  0.207,  0.225,  0.244, 0.263, 0.283,
                                     0.307, 0.331,  0.362,  0.394,  0.4375, 0.5};

// The coil count and the wire diameter are made discrete before anything else uses them, so cost
// and constraints describe the same spring. Within the range of re25 the coil count stays at least
// 1, which keeps K finite.
void spring(const double* x, double* f, double* c) {
    const double x1 = round_even(x[0]);
    const double x2 = x[1];
    const double x3 = nearest(kWireDiameters, x[2]);
    f[0] = KIV_PI * KIV_PI * x2 * x3 * x3 * (x1 + 2.0) / 4.0;
    // The denominator vanishes when x2 equals x3. The bounds of re25 prevent that: the smallest
    // ratio is 0.6 / 0.5 = 1.2, which leaves 4.8 - 4 = 0.8.
    const double Cf = (4.0 * (x2 / x3) - 1.0) / (4.0 * (x2 / x3) - 4.0) + 0.615 * x3 / x2;
    constexpr double Fmax = 1000.0, S = 189000.0, G = 11.5e6, lmax = 14.0, Fp = 300.0, sigma_pm = 6.0,
                     sigma_w = 1.25;
    // K is the spring's stiffness, so the force divided by K below is a deflection. For 10 coils,
    // x2 = 1 and x3 = 0.283, K is about 922.
    const double K = G * std::pow(x3, 4.0) / (8.0 * x1 * x2 * x2 * x2);
    // Free length: the deflection under Fmax plus the length of the closed coils. In the example
    // above that is about 1.08 + 3.57 = 4.65, well below lmax = 14.
    const double lf = Fmax / K + 1.05 * (x1 + 2.0) * x3;
    const double sigma_p = Fp / K;
    c[0] = -(8.0 * Cf * Fmax * x2 / (KIV_PI * x3 * x3 * x3)) + S;
    c[1] = -lf + lmax;
    c[2] = -3.0 + x2 / x3;
    c[3] = -sigma_p + sigma_pm;
    // In exact arithmetic these terms cancel, because lf less the closed length is Fmax / K, the
    // sum of the two deflections subtracted. What is left is rounding residue of either sign, so
    // regrouping the terms can change the last digits of the violation.
    c[4] = -sigma_p - (Fmax - Fp) / K - 1.05 * (x1 + 2.0) * x3 + lf;
    c[5] = sigma_w - (Fmax - Fp) / K;
}

// RE31 / CRE21, two-bar truss: volume and member stress.
void two_bar(const double* x, double* f, double* c) {
    // x[2] shapes both bar lengths. At x = (0.01, 0.01, 3) the roots are 5 and about 3.162, so
    // f[0] is about 0.0816 and f[1] = 20 * 5 / 0.03, about 3333.
    f[0] = x[0] * std::sqrt(16.0 + x[2] * x[2]) + x[1] * std::sqrt(1.0 + x[2] * x[2]);
    f[1] = 20.0 * std::sqrt(16.0 + x[2] * x[2]) / (x[0] * x[2]);
    // The first two constraints cap the objectives themselves, at 0.1 and 100000, so f must be
    // filled before them. The third puts the same stress cap on the second bar.
    c[0] = 0.1 - f[0];
    c[1] = 100000.0 - f[1];
    c[2] = 100000.0 - 80.0 * std::sqrt(1.0 + x[2] * x[2]) / (x[2] * x[1]);
}

// RE32 / CRE22, welded beam: cost and end deflection.
void welded(const double* x, double* f, double* c) {
    constexpr double P = 6000.0, L = 14.0, E = 30e6, G = 12e6, tau_max = 13600.0, sigma_max = 30000.0;
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3];
    f[0] = 1.10471 * x1 * x1 * x2 + 0.04811 * x3 * x4 * (14.0 + x2);
    f[1] = 4.0 * P * L * L * L / (E * x4 * x3 * x3 * x3);
    // Shear in the weld has two parts: tau1 straight from the load, and tau2 from the moment M
    // acting at radius R against the polar moment J.
    const double M = P * (L + x2 / 2.0);
    const double R = std::sqrt(x2 * x2 / 4.0 + KIV_sq((x1 + x3) / 2.0));
    const double J = 2.0 * std::sqrt(2.0) * x1 * x2 * (x2 * x2 / 12.0 + KIV_sq((x1 + x3) / 2.0));
    const double tau2 = M * R / J;
    const double tau1 = P / (std::sqrt(2.0) * x1 * x2);
    // Adds the two shear parts as vectors; x2 / (2R) is the cosine of the angle between them,
    // hence the mixed term.
    const double tau = std::sqrt(tau1 * tau1 + 2.0 * tau1 * tau2 * x2 / (2.0 * R) + tau2 * tau2);
    const double sigma = 6.0 * P * L / (x4 * x3 * x3);
    // Load at which the bar buckles. The root equals x3 * x4^3 / 6 for positive sizes, so the
    // thickness x4 counts with its cube, and the last factor lowers the load as x3 grows.
    const double PC = 4.013 * E * std::sqrt(x3 * x3 * std::pow(x4, 6.0) / 36.0) / (L * L) *
                      (1.0 - x3 / (2.0 * L) * std::sqrt(E / (4.0 * G)));
    c[0] = tau_max - tau;
    c[1] = sigma_max - sigma;
    // The weld may not be thicker than the bar: x1 must not exceed x4. This is a plain length
    // beside stresses in the thousands, so it weighs little in the summed violation.
    c[2] = x4 - x1;
    c[3] = PC - P;
}

// RE33 / CRE23, disc brake: mass and stopping time.
void brake(const double* x, double* f, double* c) {
    // Differences of squares and of cubes of the two radii, shared by the objectives and the
    // constraints. The ranges overlap, so x[0] can exceed x[1]: with 80 and 75, a2 = -775 and f[0]
    // turns negative, while c[0] = -5 - 20 = -25 marks the point infeasible.
    const double a2 = x[1] * x[1] - x[0] * x[0];
    const double a3 = x[1] * x[1] * x[1] - x[0] * x[0] * x[0];
    f[0] = 4.9e-5 * a2 * (x[3] - 1.0);
    f[1] = 9.82e6 * a2 / (x[2] * x[3] * a3);
    c[0] = (x[1] - x[0]) - 20.0;
    // The factor 3.14 is part of the problem's definition; putting KIV_PI here would shift the
    // constraint and the values no longer match.
    c[1] = 0.4 - x[2] / (3.14 * a2);
    c[2] = 1.0 - 2.22e-3 * x[2] * a3 / (a2 * a2);
    c[3] = 2.66e-2 * x[2] * x[3] * a3 / a2 - 900.0;
}

// RE34, vehicle crashworthiness: mass, acceleration and toe-board intrusion.
void crash(const double* x, double* f, double*) {
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3], x5 = x[4];
    // Linear in the five thicknesses with positive coefficients, so the mass is least at the lower
    // bounds. The other two responses mix signs and products, and that is where the conflict comes
    // from.
    f[0] = 1640.2823 + 2.3573285 * x1 + 2.3220035 * x2 + 4.5688768 * x3 + 7.7213633 * x4 + 4.4559504 * x5;
    f[1] = 6.5856 + 1.15 * x1 - 1.0427 * x2 + 0.9738 * x3 + 0.8364 * x4 - 0.3695 * x1 * x4 + 0.0861 * x1 * x5 +
           0.3628 * x2 * x4 - 0.1106 * x1 * x1 - 0.3437 * x3 * x3 + 0.1764 * x4 * x4;
    f[2] = -0.0551 + 0.0181 * x1 + 0.1024 * x2 + 0.0421 * x3 - 0.0073 * x1 * x2 + 0.024 * x2 * x3 - 0.0118 * x2 * x4 -
           0.0204 * x3 * x4 - 0.008 * x3 * x5 - 0.0241 * x2 * x2 + 0.0109 * x4 * x4;
}

// RE35 / CRE24, speed reducer: weight and shaft stress; x3 (teeth) an integer.
void reducer(const double* x, double* f, double* c) {
    // Only x3 is rounded, and from here on the raw x[2] must not be used, or the weight and the
    // constraints would describe different gears.
    const double x1 = x[0], x2 = x[1], x3 = round_even(x[2]), x4 = x[3], x5 = x[4], x6 = x[5], x7 = x[6];
    f[0] = 0.7854 * x1 * (x2 * x2) * ((10.0 * x3 * x3) / 3.0 + 14.933 * x3 - 43.0934) -
           1.508 * x1 * (x6 * x6 + x7 * x7) + 7.477 * (x6 * x6 * x6 + x7 * x7 * x7) +
           0.7854 * (x4 * x6 * x6 + x5 * x7 * x7);
    f[1] = std::sqrt(KIV_sq(745.0 * x4 / (x2 * x3)) + 1.69e7) / (0.1 * x6 * x6 * x6);
    c[0] = -(1.0 / (x1 * x2 * x2 * x3)) + 1.0 / 27.0;
    c[1] = -(1.0 / (x1 * x2 * x2 * x3 * x3)) + 1.0 / 397.5;
    c[2] = -(x4 * x4 * x4) / (x2 * x3 * std::pow(x6, 4.0)) + 1.0 / 1.93;
    c[3] = -(x5 * x5 * x5) / (x2 * x3 * std::pow(x7, 4.0)) + 1.0 / 1.93;
    // Within the bounds of re35, c[4] and c[5] cannot fail: x2 * x3 reaches at most 0.8 * 28 =
    // 22.4, and x1 / x2 at most 3.6 / 0.7, about 5.14.
    c[4] = -(x2 * x3) + 40.0;
    c[5] = -(x1 / x2) + 12.0;
    // This one is tight: x1 / x2 must reach 5, yet the bounds allow ratios from 3.25 to about
    // 5.14. Feasible designs therefore need x1 of at least 3.5 and x2 of at most 0.72.
    c[6] = -5.0 + x1 / x2;
    c[7] = -1.9 + x4 - 1.5 * x6;
    c[8] = -1.9 + x5 - 1.1 * x7;
    // The stress of the first shaft is the second objective and is reused here, so f[1] has to be
    // set before this line; the second shaft is computed in full below.
    c[9] = -f[1] + 1300.0;
    c[10] = -std::sqrt(KIV_sq(745.0 * x5 / (x2 * x3)) + 1.575e8) / (0.1 * x7 * x7 * x7) + 1100.0;
}

// RE36 / CRE25, gear train: ratio error and largest gear; teeth are integers.
void gear(const double* x, double* f, double* c) {
    const double x1 = round_even(x[0]), x2 = round_even(x[1]), x3 = round_even(x[2]), x4 = round_even(x[3]);
    // The teeth are doubles, so the divisions keep their fractions. With teeth 12, 12, 60, 12 the
    // ratio is 5 and the error 1.931; f[1] is 60.
    f[0] = std::fabs(6.931 - (x3 / x1) * (x4 / x2));
    f[1] = std::max({x1, x2, x3, x4});
    // Allows a relative error of up to one half. In the example above c[0] = 0.5 - 0.2786, about
    // 0.221; with four gears of 12 teeth the error is 5.931 and c[0] about -0.356.
    c[0] = 0.5 - f[0] / 6.931;
}

// RE37, rocket injector: face and wall temperatures (response surfaces).
void injector(const double* x, double* f, double*) {
    const double a = x[0], ha = x[1], oa = x[2], t = x[3];
    // Fitted polynomials, meant for inputs scaled to [0, 1] as re37Range sets them. At the origin
    // only the constants remain: 0.692, 0.153 and 0.370.
    f[0] = 0.692 + 0.477 * a - 0.687 * ha - 0.080 * oa - 0.0650 * t - 0.167 * a * a - 0.0129 * ha * a +
           0.0796 * ha * ha - 0.0634 * oa * a - 0.0257 * oa * ha + 0.0877 * oa * oa - 0.0521 * t * a +
           0.00156 * t * ha + 0.00198 * t * oa + 0.0184 * t * t;
    f[1] = 0.153 - 0.322 * a + 0.396 * ha + 0.424 * oa + 0.0226 * t + 0.175 * a * a + 0.0185 * ha * a -
           0.0701 * ha * ha - 0.251 * oa * a + 0.179 * oa * ha + 0.0150 * oa * oa + 0.0134 * t * a +
           0.0296 * t * ha + 0.0752 * t * oa + 0.0192 * t * t;
    f[2] = 0.370 - 0.205 * a + 0.0307 * ha + 0.108 * oa + 1.019 * t - 0.135 * a * a + 0.0141 * ha * a +
           0.0998 * ha * ha + 0.208 * oa * a - 0.0301 * oa * ha - 0.226 * oa * oa + 0.353 * t * a - 0.0497 * t * oa -
           0.423 * t * t + 0.202 * ha * a * a - 0.281 * oa * a * a - 0.342 * ha * ha * a - 0.245 * ha * ha * oa +
           0.281 * oa * oa * ha - 0.184 * t * t * a - 0.281 * ha * a * oa;
}

// RE41 / CRE31, car side impact: weight, pubic force, mean velocity of the B-pillar and front door.
void side_impact(const double* x, double* f, double* c) {
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3], x5 = x[4], x6 = x[5], x7 = x[6];
    f[0] = 1.98 + 4.9 * x1 + 6.67 * x2 + 6.98 * x3 + 4.01 * x4 + 1.78 * x5 + 0.00001 * x6 + 2.73 * x7;
    f[1] = 4.72 - 0.5 * x4 - 0.19 * x2 * x3;
    // Both velocities are kept apart because they are used twice: averaged in f[2], and each held
    // under its own limit in c[8] and c[9]. The average alone could hide one that is too high.
    const double v_mbp = 10.58 - 0.674 * x1 * x2 - 0.67275 * x2;
    const double v_fd = 16.45 - 0.489 * x3 * x7 - 0.843 * x5 * x6;
    f[2] = 0.5 * (v_mbp + v_fd);
    // Each constraint is a limit minus a response. Some coefficients already contain the constants
    // that cab writes out as x8 and x9: 0.06486 is 0.188 * 0.345 and 0.0154464 is 0.08045 * 0.192.
    c[0] = 1.0 - (1.16 - 0.3717 * x2 * x4 - 0.0092928 * x3);
    c[1] = 0.32 - (0.261 - 0.0159 * x1 * x2 - 0.06486 * x1 - 0.019 * x2 * x7 + 0.0144 * x3 * x5 + 0.0154464 * x6);
    c[2] = 0.32 - (0.214 + 0.00817 * x5 - 0.045195 * x1 - 0.0135168 * x1 + 0.03099 * x2 * x6 - 0.018 * x2 * x7 +
                   0.007176 * x3 + 0.023232 * x3 - 0.00364 * x5 * x6 - 0.018 * x2 * x2);
    c[3] = 0.32 - (0.74 - 0.61 * x2 - 0.031296 * x3 - 0.031872 * x7 + 0.227 * x2 * x2);
    c[4] = 32.0 - (28.98 + 3.818 * x3 - 4.2 * x1 * x2 + 1.27296 * x6 - 2.68065 * x7);
    c[5] = 32.0 - (33.86 + 2.95 * x3 - 5.057 * x1 * x2 - 3.795 * x2 - 3.4431 * x7 + 1.45728);
    c[6] = 32.0 - (46.36 - 9.9 * x2 - 4.4505 * x1);
    c[7] = 4.0 - f[1];
    c[8] = 9.9 - v_mbp;
    c[9] = 15.7 - v_fd;
}

// RE42 / CRE32, conceptual bulk carrier design: transport cost, light ship
// weight and annual cargo (maximised, so negated); the power takes the speed
// in knots.
void marine(const double* x, double* f, double* c) {
    const double L = x[0], B = x[1], D = x[2], T = x[3], Vk = x[4], CB = x[5];
    const double displacement = 1.025 * L * B * T * CB;
    // Metres per second, used for the Froude number only; the power and the sea days take Vk, so
    // the two speeds must not be swapped.
    const double V = 0.5144 * Vk;
    const double Fn = V / std::sqrt(9.8065 * L);
    const double a = 4977.06 * CB * CB - 8105.61 * CB + 4456.51;
    const double b = -10847.2 * CB * CB + 12817.0 * CB - 6960.32;
    // The power rises with the cube of the speed and with displacement to the two thirds; the
    // denominator is a speed-dependent coefficient fitted in CB.
    const double power = std::pow(displacement, 2.0 / 3.0) * std::pow(Vk, 3.0) / (a + b * Fn);
    const double outfit = std::pow(L, 0.8) * std::pow(B, 0.6) * std::pow(D, 0.3) * std::pow(CB, 0.1);
    const double steel = 0.034 * std::pow(L, 1.7) * std::pow(B, 0.7) * std::pow(D, 0.4) * std::pow(CB, 0.5);
    const double machinery = 0.17 * std::pow(power, 0.9);
    const double light_ship = steel + outfit + machinery;
    const double ship_cost = 1.3 * (2000.0 * std::pow(steel, 0.85) + 3500.0 * outfit + 2400.0 * std::pow(power, 0.8));
    const double capital = 0.2 * ship_cost;
    // What the ship can carry is the displacement less its own weight. The light ship includes the
    // machinery, which depends on the power, so the order of these steps is fixed.
    const double DWT = displacement - light_ship;
    const double running = 40000.0 * std::pow(DWT, 0.3);
    // The sea days grow with the speed here, as in the suite's reference code
    // (the original model divides by it); kept so that values agree with the suite's.
    const double sea_days = (5000.0 / 24.0) * Vk;
    const double daily = 0.19 * power * 24.0 / 1000.0 + 0.2;
    const double fuel_cost = 1.05 * daily * sea_days * 100.0;
    const double port_cost = 6.3 * std::pow(DWT, 0.8);
    const double fuel_carried = daily * (sea_days + 5.0);
    const double misc = 2.0 * std::pow(DWT, 0.5);
    // Fuel and stores come off the deadweight first. The cargo left then sets the port days, and
    // these set the round trips per year, so the chain must run in this order.
    const double cargo = DWT - fuel_carried - misc;
    const double port_days = 2.0 * (cargo / 8000.0 + 0.5);
    const double rtpa = 350.0 / (sea_days + port_days);
    const double voyage = (fuel_cost + port_cost) * rtpa;
    // Capital and running costs are yearly already; only the voyage costs, given per trip, are
    // multiplied by the trips per year.
    const double annual_costs = capital + running + voyage;
    const double annual_cargo = cargo * rtpa;
    f[0] = annual_costs / annual_cargo;
    f[1] = light_ship;
    f[2] = -annual_cargo;
    const double KB = 0.53 * T;
    const double BMT = (0.085 * CB - 0.002) * B * B / (T * CB);
    const double KG = 1.0 + 0.52 * D;
    c[0] = L / B - 6.0;
    c[1] = -(L / D) + 15.0;
    // With T at most 11.71 in re42Range, this limits L to about 222.5, well below its upper bound
    // of 274.32.
    c[2] = -(L / T) + 19.0;
    c[3] = 0.45 * std::pow(DWT, 0.31) - T;
    c[4] = 0.7 * D + 0.7 - T;
    c[5] = 500000.0 - DWT;
    c[6] = DWT - 3000.0;
    // Does not bind inside the bounds of re42: the largest Froude number, at L = 150 and 18 knots,
    // is about 0.241.
    c[7] = 0.32 - Fn;
    c[8] = (KB + BMT - KG) - 0.07 * B;
}

// RE61 / CRE51, water resource planning: costs, losses and pollution.
void water(const double* x, double* f, double* c) {
    const double x1 = x[0], x2 = x[1], x3 = x[2];
    // The product is a divisor in f[4] and in most constraints. The bounds of re61 keep it at
    // 0.0001 or more; there 0.00139 / r is already 13.9, so small products are deeply infeasible.
    const double r = x1 * x2;
    f[0] = 106780.37 * (x2 + x3) + 61704.67;
    f[1] = 3000.0 * x1;
    f[2] = 305700.0 * 2289.0 * x2 / std::pow(0.06 * 2289.0, 0.65);
    // The exponent falls steeply with x2 and rises with x3, so a small x2 saves cost in f[0] and
    // f[2] but makes this objective grow exponentially.
    f[3] = 250.0 * 2289.0 * std::exp(-39.75 * x2 + 9.9 * x3 + 2.74);
    f[4] = 25.0 * (1.39 / r + 4940.0 * x3 - 80.0);
    c[0] = 1.0 - (0.00139 / r + 4.94 * x3 - 0.08);
    c[1] = 1.0 - (0.000306 / r + 1.082 * x3 - 0.0986);
    c[2] = 50000.0 - (12.307 / r + 49408.24 * x3 + 4051.02);
    c[3] = 16000.0 - (2.098 / r + 8046.33 * x3 - 696.71);
    c[4] = 10000.0 - (2.138 / r + 7883.39 * x3 - 705.04);
    c[5] = 2000.0 - (0.417 * r + 1721.26 * x3 - 136.54);
    c[6] = 550.0 - (0.164 / r + 631.13 * x3 - 54.48);
}

// RE91, car cab design: weight and eight normalised responses, each at least 0.
// The paper draws four parameters at random at each evaluation; here they stay
// at their means (x8 = 0.345, x9 = 0.192, x10 = x11 = 0), so that a run is
// reproduced from its seed.
void cab(const double* x, double* f, double*) {
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3], x5 = x[4], x6 = x[5], x7 = x[6];
    // With x10 and x11 at zero, the terms that contain them vanish; they stay written out so that
    // the formulas hold for other values too.
    constexpr double x8 = 0.345, x9 = 0.192, x10 = 0.0, x11 = 0.0;
    const auto pos = [](double v) { return std::max(0.0, v); };
    f[0] = 1.98 + 4.9 * x1 + 6.67 * x2 + 6.98 * x3 + 4.01 * x4 + 1.75 * x5 + 0.00001 * x6 + 2.73 * x7;
    // Each response is divided by its limit, so 1 means exactly at the limit and larger values
    // mean beyond it. Nothing is rejected: the limits act only through the objectives. Clamping at
    // zero makes an objective flat wherever its response is negative.
    f[1] = pos((1.16 - 0.3717 * x2 * x4 - 0.00931 * x2 * x10 - 0.484 * x3 * x9 + 0.01343 * x6 * x10) / 1.0);
    f[2] = pos((0.261 - 0.0159 * x1 * x2 - 0.188 * x1 * x8 - 0.019 * x2 * x7 + 0.0144 * x3 * x5 + 0.87570001 * x5 * x10 +
                0.08045 * x6 * x9 + 0.00139 * x8 * x11 + 0.00001575 * x10 * x11) /
               0.32);
    f[3] = pos((0.214 + 0.00817 * x5 - 0.131 * x1 * x8 - 0.0704 * x1 * x9 + 0.03099 * x2 * x6 - 0.018 * x2 * x7 +
                0.0208 * x3 * x8 + 0.121 * x3 * x9 - 0.00364 * x5 * x6 + 0.0007715 * x5 * x10 - 0.0005354 * x6 * x10 +
                0.00121 * x8 * x11 + 0.00184 * x9 * x10 - 0.018 * x2 * x2) /
               0.32);
    f[4] = pos((0.74 - 0.61 * x2 - 0.163 * x3 * x8 + 0.001232 * x3 * x10 - 0.166 * x7 * x9 + 0.227 * x2 * x2) / 0.32);
    // Mean of three rib deflections, taken before the division by their common limit of 32, so one
    // large value can be offset by two small ones.
    const double t = ((28.98 + 3.818 * x3 - 4.2 * x1 * x2 + 0.0207 * x5 * x10 + 6.63 * x6 * x9 - 7.77 * x7 * x8 +
                       0.32 * x9 * x10) +
                      (33.86 + 2.95 * x3 + 0.1792 * x10 - 5.057 * x1 * x2 - 11.0 * x2 * x8 - 0.0215 * x5 * x10 -
                       9.98 * x7 * x8 + 22.0 * x8 * x9) +
                      (46.36 - 9.9 * x2 - 12.9 * x1 * x8 + 0.1107 * x3 * x10)) /
                     3.0;
    f[5] = pos(t / 32.0);
    f[6] = pos((4.72 - 0.5 * x4 - 0.19 * x2 * x3 - 0.0122 * x4 * x10 + 0.009325 * x6 * x10 + 0.000191 * x11 * x11) / 4.0);
    f[7] = pos((10.58 - 0.674 * x1 * x2 - 1.95 * x2 * x8 + 0.02054 * x3 * x10 - 0.0198 * x4 * x10 + 0.028 * x6 * x10) /
               9.9);
    f[8] = pos((16.45 - 0.489 * x3 * x7 - 0.843 * x5 * x6 + 0.0432 * x9 * x10 - 0.0556 * x9 * x11 -
                0.000786 * x11 * x11) /
               15.7);
}

using Model = void (*)(const double* x, double* f, double* c);

// RE form: the model's NF objectives, then the summed violation when it has constraints.
template <Model M, int NF, int NC>
void re_eval(KIV_MOP* mop, double* f, const double* x) {
    // A zero-length array is not allowed, so models without constraints get one unused element. NC
    // must cover each c[j] the model writes, or the model writes past the array.
    double c[NC > 0 ? NC : 1];
    M(x, f, c);
    // Constrained models gain one more objective, so f needs NF + 1 slots. Satisfied constraints
    // add nothing, not even credit: c = {2, -3, -0.5} gives 3.5, and a feasible point gives 0.
    if (NC > 0) {
        double v = 0.0;
        for (int j = 0; j < NC; ++j)
            if (c[j] < 0.0) v -= c[j];
        f[NF] = v;
    }
    mop->feval++;
}

// CRE form: the objectives, and g = -c.
template <Model M, int NF, int NC>
void cre_eval(KIV_MOP* mop, double* f, const double* x) {
    // The model fills the constraints together with the objectives, so a buffer is needed even
    // though its contents are dropped here; cre_con recomputes them.
    double c[NC];
    M(x, f, c);
    mop->feval++;
}

// Runs the model again from x and discards its objectives. The sign flips because the framework
// side takes g <= 0 as feasible, while the models use c >= 0. feval is left alone, so a point
// evaluated by cre_eval and then checked here counts once.
template <Model M, int NF, int NC>
void cre_con(double* g, const double* x) {
    double f[NF];
    double c[NC];
    M(x, f, c);
    for (int j = 0; j < NC; ++j) g[j] = -c[j];
}

}  // namespace

// a is 1, so x[0] and x[3] run from 1 to 3 and the middle two from √2 to 3. The positive lower
// bounds keep the divisions in truss4 finite.
void re21Range(KIV_MOP* mop) {
    const double a = 10.0 / 10.0;  // F / sigma
    set_range(mop, {a, std::sqrt(2.0) * a, std::sqrt(2.0) * a, a}, {3 * a, 3 * a, 3 * a, 3 * a});
}
void re22Range(KIV_MOP* mop) { set_range(mop, {0.2, 0.0, 0.0}, {15.0, 20.0, 40.0}); }
// The first two are step counts, giving thicknesses from 0.0625 to 6.25 after scaling.
void re23Range(KIV_MOP* mop) { set_range(mop, {1.0, 1.0, 10.0, 10.0}, {100.0, 100.0, 200.0, 240.0}); }
void re24Range(KIV_MOP* mop) { set_range(mop, {0.5, 0.5}, {4.0, 50.0}); }
// The lower bound 0.09 is not in the wire list; it snaps to 0.092, the thinnest wire this range
// can reach.
void re25Range(KIV_MOP* mop) { set_range(mop, {1.0, 0.6, 0.09}, {70.0, 3.0, 0.5}); }
// The tiny lower bounds stand in for zero, because two_bar divides by x[0] and x[1].
void re31Range(KIV_MOP* mop) { set_range(mop, {1e-5, 1e-5, 1.0}, {100.0, 100.0, 3.0}); }
void re32Range(KIV_MOP* mop) { set_range(mop, {0.125, 0.1, 0.1, 0.125}, {5.0, 10.0, 10.0, 5.0}); }
void re33Range(KIV_MOP* mop) { set_range(mop, {55.0, 75.0, 1000.0, 11.0}, {80.0, 110.0, 3000.0, 20.0}); }
void re34Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 1.0, 3.0); }
void re35Range(KIV_MOP* mop) {
    // The tooth range has whole ends, so rounding stays inside it. The end values get only half
    // the usual width: 17 comes from [17, 17.5), as 17.5 rounds to the even 18.
    set_range(mop, {2.6, 0.7, 17.0, 7.3, 7.3, 2.9, 5.0}, {3.6, 0.8, 28.0, 8.3, 8.3, 3.9, 5.5});
}
void re36Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 12.0, 60.0); }
void re37Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }
void re41Range(KIV_MOP* mop) {
    set_range(mop, {0.5, 0.45, 0.5, 0.5, 0.875, 0.4, 0.4}, {1.5, 1.35, 1.5, 1.5, 2.625, 1.2, 1.2});
}
void re42Range(KIV_MOP* mop) {
    set_range(mop, {150.0, 20.0, 13.0, 10.0, 14.0, 0.63}, {274.32, 32.31, 25.0, 11.71, 18.0, 0.75});
}
void re61Range(KIV_MOP* mop) { set_range(mop, {0.01, 0.01, 0.01}, {0.45, 0.10, 0.10}); }
// cab reads the same seven variables as side_impact, so a change to re41Range moves this problem
// as well.
void re91Range(KIV_MOP* mop) { re41Range(mop); }

// The numbers after the model are its objectives and constraints, and they must match what the
// model writes, since the compiler cannot check them. re21 fills two values; re22 fills two as
// well, its cost and the summed violation.
void re21(KIV_MOP* mop, double* f, const double* x) { re_eval<truss4, 2, 0>(mop, f, x); }
void re22(KIV_MOP* mop, double* f, const double* x) { re_eval<beam, 1, 2>(mop, f, x); }
void re23(KIV_MOP* mop, double* f, const double* x) { re_eval<vessel, 1, 3>(mop, f, x); }
void re24(KIV_MOP* mop, double* f, const double* x) { re_eval<hatch, 1, 4>(mop, f, x); }
void re25(KIV_MOP* mop, double* f, const double* x) { re_eval<spring, 1, 6>(mop, f, x); }
void re31(KIV_MOP* mop, double* f, const double* x) { re_eval<two_bar, 2, 3>(mop, f, x); }
void re32(KIV_MOP* mop, double* f, const double* x) { re_eval<welded, 2, 4>(mop, f, x); }
void re33(KIV_MOP* mop, double* f, const double* x) { re_eval<brake, 2, 4>(mop, f, x); }
void re34(KIV_MOP* mop, double* f, const double* x) { re_eval<crash, 3, 0>(mop, f, x); }
void re35(KIV_MOP* mop, double* f, const double* x) { re_eval<reducer, 2, 11>(mop, f, x); }
void re36(KIV_MOP* mop, double* f, const double* x) { re_eval<gear, 2, 1>(mop, f, x); }
void re37(KIV_MOP* mop, double* f, const double* x) { re_eval<injector, 3, 0>(mop, f, x); }
void re41(KIV_MOP* mop, double* f, const double* x) { re_eval<side_impact, 3, 10>(mop, f, x); }
void re42(KIV_MOP* mop, double* f, const double* x) { re_eval<marine, 3, 9>(mop, f, x); }
// Writes six values: the five objectives and then the violation.
void re61(KIV_MOP* mop, double* f, const double* x) { re_eval<water, 5, 7>(mop, f, x); }
void re91(KIV_MOP* mop, double* f, const double* x) { re_eval<cab, 9, 0>(mop, f, x); }

// The CRE problems share models with the RE ones but leave f at the model's own objectives. The
// numbers here must agree with those in the matching Con function below.
void cre21(KIV_MOP* mop, double* f, const double* x) { cre_eval<two_bar, 2, 3>(mop, f, x); }
void cre22(KIV_MOP* mop, double* f, const double* x) { cre_eval<welded, 2, 4>(mop, f, x); }
void cre23(KIV_MOP* mop, double* f, const double* x) { cre_eval<brake, 2, 4>(mop, f, x); }
void cre24(KIV_MOP* mop, double* f, const double* x) { cre_eval<reducer, 2, 11>(mop, f, x); }
void cre25(KIV_MOP* mop, double* f, const double* x) { cre_eval<gear, 2, 1>(mop, f, x); }
void cre31(KIV_MOP* mop, double* f, const double* x) { cre_eval<side_impact, 3, 10>(mop, f, x); }
void cre32(KIV_MOP* mop, double* f, const double* x) { cre_eval<marine, 3, 9>(mop, f, x); }
void cre51(KIV_MOP* mop, double* f, const double* x) { cre_eval<water, 5, 7>(mop, f, x); }

// The objectives passed in are ignored: the constraints depend on quantities inside the model, so
// they are computed afresh from x.
void cre21Con(KIV_MOP*, double* g, const double*, const double* x) { cre_con<two_bar, 2, 3>(g, x); }
void cre22Con(KIV_MOP*, double* g, const double*, const double* x) { cre_con<welded, 2, 4>(g, x); }
void cre23Con(KIV_MOP*, double* g, const double*, const double* x) { cre_con<brake, 2, 4>(g, x); }
void cre24Con(KIV_MOP*, double* g, const double*, const double* x) { cre_con<reducer, 2, 11>(g, x); }
void cre25Con(KIV_MOP*, double* g, const double*, const double* x) { cre_con<gear, 2, 1>(g, x); }
void cre31Con(KIV_MOP*, double* g, const double*, const double* x) { cre_con<side_impact, 3, 10>(g, x); }
void cre32Con(KIV_MOP*, double* g, const double*, const double* x) { cre_con<marine, 3, 9>(g, x); }
void cre51Con(KIV_MOP*, double* g, const double*, const double* x) { cre_con<water, 5, 7>(g, x); }

}  // namespace kiv::detail

// Every RE and CRE problem that asks here for a front ends in the error. There is no return
// statement, so control must not come back from fatalf, and c.mop must point to a problem because
// its name goes into the message.
KIV_FrontPlan kiv::detail::re_front(const KIV_FrontContext& c) {
    kiv::fatalf(
        "Error, the Pareto front of %s is not known: it is a real-world design problem. Use the merged reference of "
        "the runs instead (reference = merged in a study).\n",
        c.mop->name.c_str());
}
