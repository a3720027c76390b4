// DTLZ1-DTLZ7: problems scalable in the number of objectives.
// K. Deb, L. Thiele, M. Laumanns, E. Zitzler, "Scalable test problems for
// evolutionary multiobjective optimization", in Evolutionary Multiobjective
// Optimization, Springer, 2005.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {
void dtlzRange(KIV_MOP* mop);

void dtlz1(KIV_MOP* mop, double* f, const double* x);
void dtlz2(KIV_MOP* mop, double* f, const double* x);
void dtlz3(KIV_MOP* mop, double* f, const double* x);
void dtlz4(KIV_MOP* mop, double* f, const double* x);
void dtlz5(KIV_MOP* mop, double* f, const double* x);
void dtlz6(KIV_MOP* mop, double* f, const double* x);
void dtlz7(KIV_MOP* mop, double* f, const double* x);
}  // namespace kiv::detail
using kiv::detail::dtlzRange, kiv::detail::dtlz1, kiv::detail::dtlz2, kiv::detail::dtlz3, kiv::detail::dtlz4;
using kiv::detail::dtlz5, kiv::detail::dtlz6, kiv::detail::dtlz7;

// Front plans for refront (see refront.h): the row's Pareto set and how to sample it.
namespace kiv::detail {
KIV_FrontPlan dtlz1_front(const KIV_FrontContext& c);
KIV_FrontPlan dtlz2_front(const KIV_FrontContext& c);  // DTLZ2, DTLZ3
KIV_FrontPlan dtlz4_front(const KIV_FrontContext& c);
KIV_FrontPlan dtlz5_front(const KIV_FrontContext& c);
KIV_FrontPlan dtlz6_front(const KIV_FrontContext& c);
KIV_FrontPlan dtlz7_front(const KIV_FrontContext& c);
// Position variables x_0..x_{M-2} of the DTLZ1 point f = 0.5 (1 + g) s, s on the unit simplex.
void dtlz_simplex_position(const double* s, int M, double* x);
// Position variables of the DTLZ2-DTLZ4 point f = (1 + g) v, v a positive unit
// vector (DTLZ4: power 0.01 undoes its x^100).
void dtlz_sphere_position(const double* v, int M, double power, double* x);
}  // namespace kiv::detail
