// WFG1-WFG9, their bounds and set-up.
#include <kiv/benchmark/wfg.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>
#include <kiv/benchmark/wfg_toolkit.h>
#include <kiv/lib/error.h>

namespace {

// Common tail of an evaluation, run after the last reduction has filled t: calc_x reads t, Shape
// reads xs, calc_f reads xs and h. wfg1 and wfg2 spell it out because they replace h_M between the
// last two calls.
template <void (*Shape)(KIV_MOP*)>
void finish(KIV_MOP* mop, double* f) {
    calc_x(mop);
    Shape(mop);
    calc_f(mop, f);
    mop->feval++;
}

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
template <typename T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

}  // namespace

void kiv::detail::wfgRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }

int kiv::detail::mallocWFG(KIV_MOP* mop) {
    const int M = mop->nobj;
    const int k = mop->npos;
    const int n = mop->nvar;
    if (M < 2) {
        kiv::messagef("Error, nobj must be greather than 2 in wfg\n");
        return 1;
    }
    if (k <= 0) {
        kiv::messagef("Error, npos must be greather than 1 in wfg\n");
        return 1;
    }
    if (k > n) {
        kiv::messagef("Error, npos must be less than nvar in wfg\n");
        return 1;
    }
    if (k % (M - 1) != 0) {
        kiv::messagef("Error, npos must be in {nobj-1, 2(nobj-1), 3(nobj-1),...} in wfg\n");
        return 1;
    }
    try {
        mop->t.assign(n, 0.0);
        mop->xs.assign(M, 0.0);
        mop->h.assign(M, 0.0);
        mop->S.assign(M, 0.0);
        mop->A.assign(M - 1, 0.0);
        mop->ytmp.assign(n, 0.0);
        mop->wtmp.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        kiv::messagef("Not enough memory in wfg\n");
        return 1;
    }
    for (int m = 0; m < M; ++m) mop->S[m] = 2.0 * (m + 1);
    mop->A[0] = 1.0;
    const bool degenerate = mop->name == "WFG3";
    if (degenerate) kiv::messagef("degenerate wfg3, v %f\n", 0.0);
    for (int i = 1; i < M - 1; ++i) mop->A[i] = degenerate ? 0.0 : 1.0;
    return 0;
}

void kiv::detail::freeWFG(KIV_MOP* mop) {
    release(mop->t);
    release(mop->xs);
    release(mop->h);
    release(mop->S);
    release(mop->A);
    release(mop->ytmp);
    release(mop->wtmp);
}

void kiv::detail::wfg1(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg1_t1(mop, x);
    wfg1_t2(mop, t);
    wfg1_t3(mop, t);
    wfg1_t4(mop, t);
    calc_x(mop);
    sh_convex(mop);
    mop->h[mop->nobj - 1] = sh_mixed_M(mop->xs.data(), 5.0, 1.0);
    calc_f(mop, f);
    mop->feval++;
}

void kiv::detail::wfg2(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg1_t1(mop, x);
    wfg2_t2(mop, t);
    wfg2_t3(mop, t);
    calc_x(mop);
    sh_convex(mop);
    mop->h[mop->nobj - 1] = sh_disc_M(mop->xs.data(), 5.0, 1.0, 1.0);
    calc_f(mop, f);
    mop->feval++;
}

void kiv::detail::wfg3(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg1_t1(mop, x);
    wfg2_t2(mop, t);
    wfg2_t3(mop, t);
    finish<sh_linear>(mop, f);
}

void kiv::detail::wfg4(KIV_MOP* mop, double* f, const double* x) {
    wfg4_t1(mop, x);
    wfg4_t2(mop, mop->t.data());
    finish<sh_concave>(mop, f);
}

void kiv::detail::wfg5(KIV_MOP* mop, double* f, const double* x) {
    wfg5_t1(mop, x);
    wfg4_t2(mop, mop->t.data());
    finish<sh_concave>(mop, f);
}

void kiv::detail::wfg6(KIV_MOP* mop, double* f, const double* x) {
    wfg1_t1(mop, x);
    wfg6_t2(mop, mop->t.data());
    finish<sh_concave>(mop, f);
}

void kiv::detail::wfg7(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg7_t1(mop, x);
    wfg1_t1(mop, t);
    wfg4_t2(mop, t);
    finish<sh_concave>(mop, f);
}

void kiv::detail::wfg8(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg8_t1(mop, x);
    wfg1_t1(mop, t);
    wfg4_t2(mop, t);
    finish<sh_concave>(mop, f);
}

void kiv::detail::wfg9(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg9_t1(mop, x);
    wfg9_t2(mop, t);
    wfg6_t2(mop, t);
    finish<sh_concave>(mop, f);
}

// ---------------------------------------------------------------------------
// Pareto sets: position parameters for the shape arguments, distance
// parameters reducing to 0.35.

namespace {

// WFG concave shape: h_M = cos(x_0 pi/2), h_{M-1} = sin(x_0 pi/2) cos(x_1 pi/2), ...
void wfg_concave_args(const double* v, int M, double* t) {
    double rest = 0.0;
    for (int i = M - 2; i >= 0; --i) {
        rest += v[M - 2 - i] * v[M - 2 - i];
        t[i] = std::atan2(std::sqrt(rest), v[M - 1 - i]) * 2.0 / KIV_PI;
    }
}

// The exponent of the WFG parameter-dependent bias b_param(y, u, 0.98/49.98, 0.02, 50).
double wfg_param_exponent(double u) {
    constexpr double A = 0.98 / 49.98;
    constexpr double B = 0.02;
    constexpr double C = 50.0;
    return B + (C - B) * (A - (1.0 - 2.0 * u) * std::fabs(std::floor(0.5 - u) + A));
}

// s_multi(y, 30, 10, 0.35), for the inverse below.
double wfg_multi(double y) {
    constexpr double A = 30.0, B = 10.0, C = 0.35;
    const double q = std::fabs(y - C) / (2.0 * (std::floor(C - y) + C));
    return (1.0 + std::cos((4.0 * A + 2.0) * KIV_PI * (0.5 - q)) + 4.0 * B * q * q) / (B + 2.0);
}

// A y in [0.35, 1] with s_multi(y) = t: the function runs from 0 to 1 there
// and is continuous, so bisection finds a root.
double wfg_multi_inverse(double t) {
    double lo = 0.35;
    double hi = 1.0;
    for (int it = 0; it < 80; ++it) {
        const double mid = 0.5 * (lo + hi);
        (wfg_multi(mid) < t ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double mean(const double* x, int from, int to) {
    if (to <= from) return 0.0;
    double s = 0.0;
    for (int i = from; i < to; ++i) s += x[i];
    return s / (to - from);
}

// Decision vector of WFG1-WFG9 whose shape arguments are t_1..t_{M-1} and
// whose distance part reduces to 0 (the Pareto set).
void wfg_point(const KIV_FrontContext& c, int problem, const double* t, double* x) {
    const int n = c.n, M = c.M, k = c.k;
    const int g = k / (M - 1);  // group size
    // Position groups are g consecutive variables (npos is a multiple of M - 1).
    const auto group_of = [&](int i) { return std::min(i / g, M - 2); };
    for (int i = k; i < n; ++i) x[i] = 0.35;
    // WFG6 and WFG9 reduce each group with r_nonsep (A = group size): the first
    // ceil(g/2) members at v and the rest at 0 reduce to exactly v.
    const int lead = (g + 1) / 2;
    const auto nonsep_value = [&](int i) { return i % g < lead ? t[group_of(i)] : 0.0; };
    switch (problem) {
        case 1:
            for (int i = 0; i < k; ++i) x[i] = std::pow(t[group_of(i)], 50.0);  // undoes b_poly(y, 0.02)
            break;
        case 2:
        case 3:
        case 8:
            for (int i = 0; i < k; ++i) x[i] = t[group_of(i)];
            break;
        case 4:
            for (int i = 0; i < k; ++i) x[i] = wfg_multi_inverse(t[group_of(i)]);
            break;
        case 5:
            for (int i = 0; i < k; ++i) x[i] = 0.35 + 0.001 * t[group_of(i)];  // rising branch of s_decept
            break;
        case 6:
            for (int i = 0; i < k; ++i) x[i] = nonsep_value(i);
            break;
        case 7:
            // b_param of position i depends on the mean of the later variables.
            for (int i = k - 1; i >= 0; --i)
                x[i] = std::pow(t[group_of(i)], 1.0 / wfg_param_exponent(mean(x, i + 1, n)));
            break;
        default:  // WFG9 below: its position values depend on the distance part
            break;
    }
    if (problem == 8) {
        // b_param of distance variable i depends on the mean of the earlier ones.
        for (int i = k; i < n; ++i) x[i] = std::pow(0.35, 1.0 / wfg_param_exponent(mean(x, 0, i)));
    }
    if (problem == 9) {
        x[n - 1] = 0.35;
        for (int i = n - 2; i >= k; --i) x[i] = std::pow(0.35, 1.0 / wfg_param_exponent(mean(x, i + 1, n)));
        for (int i = k - 1; i >= 0; --i) {
            const double y = 0.35 + 0.001 * nonsep_value(i);  // s_decept gives the nonsep value
            // The last variable is not biased (it matters only when k = n).
            x[i] = i == n - 1 ? y : std::pow(y, 1.0 / wfg_param_exponent(mean(x, i + 1, n)));
        }
    }
}

// WFG3 beyond two objectives. With A_2..A_{M-1} = 0 the points of t_M = 0
// (the distance part at its optimum) collapse onto a line, yet points with
// t_M > 0, where x_2..x_{M-1} move off 0.5, are Pareto optimal as well
// (Ishibuchi, Masuda and Nojima 2016). There is no closed form, so the front
// is sampled: the shape arguments t_1..t_{M-1} and t_M over the faces of
// their cube and the dominated candidates removed exactly. Only the faces
// can hold the front: inside the cube the map to the objectives is a local
// diffeomorphism, so every image point there is dominated by a nearby one.
// u_0..u_{M-2} are the free coordinates and u_{M-1} picks one of the 2M faces.
KIV_FrontPlan wfg3_sampled(const KIV_FrontContext& c) {
    const int M = c.M;
    KIV_FrontPlan p = KIV_FrontPlan::make_surface(KIV_FrontSampler::Cube, M, true, [c, M](const double* u, double* x) {
        const int face = std::min(2 * M - 1, static_cast<int>(u[M - 1] * (2 * M)));
        std::vector<double> t(M);
        for (int j = 0, free = 0; j < M; ++j) t[j] = j == face / 2 ? face % 2 : u[free++];
        const int n = c.n, k = c.k;
        for (int i = 0; i < k; ++i) x[i] = t[std::min(i / (k / (M - 1)), M - 2)];
        // Each distance pair (0.35 + 0.65 v, 0.35) reduces to r_nonsep = v after
        // s_linear, so t_M, their mean, is v; an unpaired last variable is unused.
        for (int i = k; i < n; ++i) x[i] = 0.35;
        for (int i = k; i + 1 < n; i += 2) x[i] = 0.35 + 0.65 * t[M - 1];
        return true;
    });
    p.density = 400;  // the front is a small part of the faces: many candidates per point
    return p;
}

KIV_FrontPlan front(const KIV_FrontContext& c, int problem) {
    const int M = c.M;
    if (problem == 3 && M > 2) return wfg3_sampled(c);
    if (M == 2) {
        return KIV_FrontPlan::make_curve(problem == 1 || problem == 2, [c, problem](double u, double* x) {
            const double t[1] = {u};
            wfg_point(c, problem, t, x);
        });
    }
    if (problem == 1 || problem == 2) {
        // Convex shapes with a mixed (WFG1) or disconnected (WFG2) last objective.
        KIV_FrontPlan p =
            KIV_FrontPlan::make_surface(KIV_FrontSampler::Cube, M - 1, true, [c, problem](const double* u, double* x) {
                wfg_point(c, problem, u, x);
                return true;
            });
        p.area = true;
        return p;
    }
    // WFG4-WFG9: concave, f_m = 2m v_m with v on the unit sphere.
    KIV_FrontPlan p =
        KIV_FrontPlan::make_surface(KIV_FrontSampler::Sphere, M, false, [c, problem, M](const double* v, double* x) {
            std::vector<double> t(M - 1);
            wfg_concave_args(v, M, t.data());
            wfg_point(c, problem, t.data(), x);
            return true;
        });
    p.scale.resize(M);
    for (int m = 0; m < M; ++m) p.scale[m] = 2.0 * (m + 1);
    return p;
}

}  // namespace

KIV_FrontPlan kiv::detail::wfg1_front(const KIV_FrontContext& c) { return front(c, 1); }
KIV_FrontPlan kiv::detail::wfg2_front(const KIV_FrontContext& c) { return front(c, 2); }
KIV_FrontPlan kiv::detail::wfg3_front(const KIV_FrontContext& c) { return front(c, 3); }
KIV_FrontPlan kiv::detail::wfg4_front(const KIV_FrontContext& c) { return front(c, 4); }
KIV_FrontPlan kiv::detail::wfg5_front(const KIV_FrontContext& c) { return front(c, 5); }
KIV_FrontPlan kiv::detail::wfg6_front(const KIV_FrontContext& c) { return front(c, 6); }
KIV_FrontPlan kiv::detail::wfg7_front(const KIV_FrontContext& c) { return front(c, 7); }
KIV_FrontPlan kiv::detail::wfg8_front(const KIV_FrontContext& c) { return front(c, 8); }
KIV_FrontPlan kiv::detail::wfg9_front(const KIV_FrontContext& c) { return front(c, 9); }
