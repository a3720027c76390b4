// C1-DTLZ1, C1-DTLZ3, C2-DTLZ2, C2-convex-DTLZ2, C3-DTLZ1, C3-DTLZ4: DTLZ
// problems with constraints that cut the front (type 1: a band of infeasible
// space before it, type 2: only pieces of it feasible, type 3: the front moved
// onto the constraint boundary), any number of objectives.
// H. Jain, K. Deb, "An evolutionary many-objective optimization algorithm
// using reference-point based nondominated sorting approach, part II: handling
// constraints and extending to an adaptive approach", IEEE Transactions on
// Evolutionary Computation 18(4), 602-622, 2014.
// The paper writes its constraints as c(x) >= 0; the constraint functions here
// write g = -c, so that g <= 0 is feasible.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {

// The objectives of C1-DTLZ1, C3-DTLZ1 (dtlz1), C1-DTLZ3 (dtlz3), C2-DTLZ2
// (dtlz2) and C3-DTLZ4 (dtlz4) are the DTLZ ones; C2-convex-DTLZ2 raises
// DTLZ2's to the fourth power (the last one squared).
void convex_dtlz2(KIV_MOP* mop, double* f, const double* x);

void c1dtlz1Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void c1dtlz3Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void c2dtlz2Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void c2convexDtlz2Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void c3dtlz1Con(KIV_MOP* mop, double* g, const double* f, const double* x);  // nobj constraints
void c3dtlz4Con(KIV_MOP* mop, double* g, const double* f, const double* x);  // nobj constraints

// The radii of the paper's table (C1-DTLZ3: the outer radius of the
// infeasible band; C2-DTLZ2: of the feasible spheres) for M objectives.
double c1dtlz3_radius(int M);
double c2dtlz2_radius(int M);

// Front plans for refront (see refront.h). C1: the DTLZ front, feasible
// throughout; C2: the parts of the sphere that the constraint keeps; C3: the
// front moved onto the constraint boundary.
KIV_FrontPlan c1dtlz1_front(const KIV_FrontContext& c);
KIV_FrontPlan c1dtlz3_front(const KIV_FrontContext& c);
KIV_FrontPlan c2dtlz2_front(const KIV_FrontContext& c);  // C2-DTLZ2, C2-convex-DTLZ2
KIV_FrontPlan c3dtlz1_front(const KIV_FrontContext& c);
KIV_FrontPlan c3dtlz4_front(const KIV_FrontContext& c);
}  // namespace kiv::detail
