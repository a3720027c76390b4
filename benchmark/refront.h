// Reference fronts: points of the true Pareto front of a registry problem,
// spread evenly over the front, made by evaluating points of the Pareto set
// through the problem's own evaluation function.
//
// A family says what its front looks like with a plan (below), made by the
// front function of each registry row; the builder here turns a plan into
// evenly spread points. A problem whose row has no front function is refused.
#pragma once

#include <functional>
#include <vector>

#include <kiv/framework/common.h>

struct KIV_Parser;

// Largest npoints accepted (the thinning of surfaces costs candidates x npoints).
constexpr int KIV_REFRONT_MAX_POINTS = 100000;

// How a surface's parameters are drawn.
enum class KIV_FrontSampler {
    Cube,     // u uniform in [0,1]^dim
    Simplex,  // s uniform on the unit simplex of dim components
    Sphere,   // v uniform on the positive part of the unit sphere of dim components
};

// The configured problem a plan is made for.
struct KIV_FrontContext {
    KIV_MOP* mop;
    int n;  // variables
    int M;  // objectives
    int k;  // WFG position variables
};

// What a family supplies: the shape of its front and a map from a parameter
// to a decision vector of the Pareto set.
struct KIV_FrontPlan {
    int d = 0;            // 0: finite set; 1: curve; 2 and more: surface
    bool filter = false;  // remove dominated candidates (disconnected or folded fronts)
    // d == 1: u in [0,1] -> decision vector.
    std::function<void(double, double*)> curve;
    // d >= 2: sample -> decision vector (false: no Pareto-set point for it).
    KIV_FrontSampler sampler = KIV_FrontSampler::Cube;
    int sdim = 0;
    std::vector<double> scale;  // Sphere: the front is diag(scale) times the sphere
    bool area = false;          // Cube, Simplex: the map stretches; draw by its area element
    std::function<bool(const double*, double*)> surface;
    int density = 0;            // candidates per requested point (0: the builder's choice)
    // d >= 2: decision vectors of the Pareto set added to the candidates as they are.
    std::vector<std::vector<double>> extra;
    // d == 0: the decision vectors of the optimal points.
    std::vector<std::vector<double>> finite;
    // Objectives in place of the problem's evaluation (OKA1 only).
    std::function<void(const double*, double*)> objectives;

    int p_dim() const { return sampler == KIV_FrontSampler::Cube ? sdim : sdim - 1; }

    // A curve, cut at equal arc length over each connected piece.
    static KIV_FrontPlan make_curve(bool filter, std::function<void(double, double*)> f);
    // A surface over sdim sampler components.
    static KIV_FrontPlan make_surface(KIV_FrontSampler s, int sdim, bool filter,
                                      std::function<bool(const double*, double*)> f);
};

// A registry row's front function: the plan for the configured problem, or
// KIV_Refront_unknown for an objective count whose front is not known.
using KIV_FrontFn = KIV_FrontPlan (*)(const KIV_FrontContext&);

// Refuses the configured problem: its front with c.M objectives is not known in closed form.
[[noreturn]] void KIV_Refront_unknown(const KIV_FrontContext& c);

// For fronts on a constraint boundary: the least t in [lo, hi] at which
// put(t, x) writes a feasible decision vector (by the problem's own objectives
// and constraints), x left there. The first feasible value of `steps` + 1
// evenly spaced ones brackets the edge, which bisection then pins down to the
// last bit, keeping the feasible side. False when none is feasible.
bool KIV_Refront_least_feasible(const KIV_FrontContext& c, double lo, double hi, int steps,
                                const std::function<void(double, double*)>& put, double* x);

// Points of the true Pareto front of `problem` (registry name, any case) with
// nobj objectives (0: the problem's default), about npoints of them (exactly
// npoints for continuous fronts unless a final dominance check drops a few;
// at most the number of optimal points for a finite front), into out
// (rows x nobj, row-major); returns rows. The problem is configured from the
// keys nvar, nvar_wfg and npos of `parser` as optirun does (a missing key or a
// null parser counts as 0); nobj is the argument. Refuses with kiv::fatal:
// a problem whose front is not known in closed form (for that objective
// count), a fixed objective count other than nobj, npoints outside
// 1..KIV_REFRONT_MAX_POINTS, and whatever the registry refuses.
int KIV_Refront_make(std::vector<double>* out, const char* problem, int nobj, int npoints, KIV_Parser* parser);

// As KIV_Refront_make; *finite (if not null) receives the number of
// Pareto-optimal points when the front is a finite set (ZDT5, UF5, BNH3)
// and 0 when it is a continuum.
int KIV_Refront_make_counted(std::vector<double>* out, const char* problem, int nobj, int npoints, KIV_Parser* parser,
                             int* finite);
