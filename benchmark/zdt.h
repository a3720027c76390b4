// ZDT: two-objective problems (ZDT5 binary).
// E. Zitzler, K. Deb, L. Thiele, "Comparison of multiobjective evolutionary
// algorithms: empirical results", Evolutionary Computation 8(2), 2000.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {
void zdtRange(KIV_MOP* mop);
void zdt4Range(KIV_MOP* mop);  // also prints "zdt4Range"

void zdt1(KIV_MOP* mop, double* f, const double* x);
void zdt2(KIV_MOP* mop, double* f, const double* x);
void zdt3(KIV_MOP* mop, double* f, const double* x);
void zdt4(KIV_MOP* mop, double* f, const double* x);
void zdt5(KIV_MOP* mop, double* f, const double* x);
void zdt6(KIV_MOP* mop, double* f, const double* x);
}  // namespace kiv::detail
using kiv::detail::zdtRange, kiv::detail::zdt4Range, kiv::detail::zdt1, kiv::detail::zdt2, kiv::detail::zdt3;
using kiv::detail::zdt4, kiv::detail::zdt5, kiv::detail::zdt6;

// Front plans for refront (see refront.h): the row's Pareto set and how to sample it.
namespace kiv::detail {
KIV_FrontPlan zdt_front(const KIV_FrontContext& c);  // ZDT1, ZDT2, ZDT4
KIV_FrontPlan zdt3_front(const KIV_FrontContext& c);
KIV_FrontPlan zdt5_front(const KIV_FrontContext& c);
KIV_FrontPlan zdt6_front(const KIV_FrontContext& c);
}  // namespace kiv::detail
