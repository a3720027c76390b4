// WFG1-WFG9: problems built from the WFG toolkit (see wfg_toolkit.h).
// S. Huband, P. Hingston, L. Barone, L. While, "A review of multiobjective test
// problems and a scalable test problem toolkit", IEEE Transactions on
// Evolutionary Computation 10(5), 2006.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {
void wfgRange(KIV_MOP* mop);

void wfg1(KIV_MOP* mop, double* f, const double* x);
void wfg2(KIV_MOP* mop, double* f, const double* x);
void wfg3(KIV_MOP* mop, double* f, const double* x);
void wfg4(KIV_MOP* mop, double* f, const double* x);
void wfg5(KIV_MOP* mop, double* f, const double* x);
void wfg6(KIV_MOP* mop, double* f, const double* x);
void wfg7(KIV_MOP* mop, double* f, const double* x);
void wfg8(KIV_MOP* mop, double* f, const double* x);
void wfg9(KIV_MOP* mop, double* f, const double* x);

// WFG set-up: checks nobj, npos and nvar, allocates the working vectors and
// fills S and A. 0 on success, 1 after printing the refusal.
int mallocWFG(KIV_MOP* mop);
void freeWFG(KIV_MOP* mop);
}  // namespace kiv::detail
using kiv::detail::wfgRange, kiv::detail::wfg1, kiv::detail::wfg2, kiv::detail::wfg3, kiv::detail::wfg4;
using kiv::detail::wfg5, kiv::detail::wfg6, kiv::detail::wfg7, kiv::detail::wfg8, kiv::detail::wfg9;
using kiv::detail::mallocWFG, kiv::detail::freeWFG;

// Front plans for refront (see refront.h): the row's Pareto set and how to sample it.
namespace kiv::detail {
KIV_FrontPlan wfg1_front(const KIV_FrontContext& c);
KIV_FrontPlan wfg2_front(const KIV_FrontContext& c);
KIV_FrontPlan wfg3_front(const KIV_FrontContext& c);
KIV_FrontPlan wfg4_front(const KIV_FrontContext& c);
KIV_FrontPlan wfg5_front(const KIV_FrontContext& c);
KIV_FrontPlan wfg6_front(const KIV_FrontContext& c);
KIV_FrontPlan wfg7_front(const KIV_FrontContext& c);
KIV_FrontPlan wfg8_front(const KIV_FrontContext& c);
KIV_FrontPlan wfg9_front(const KIV_FrontContext& c);
}  // namespace kiv::detail
