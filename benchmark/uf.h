// UF1-UF10: the unconstrained problems of the CEC 2009 competition.
// Q. Zhang, A. Zhou, S. Zhao, P. N. Suganthan, W. Liu, S. Tiwari,
// "Multiobjective optimization test instances for the CEC 2009 special session
// and competition", technical report CES-487, University of Essex, 2008.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {
void ufaRange(KIV_MOP* mop);
void uf3Range(KIV_MOP* mop);
void uf4Range(KIV_MOP* mop);
void ufbRange(KIV_MOP* mop);

void uf1(KIV_MOP* mop, double* f, const double* x);
void uf2(KIV_MOP* mop, double* f, const double* x);
void uf3(KIV_MOP* mop, double* f, const double* x);
void uf4(KIV_MOP* mop, double* f, const double* x);
void uf5(KIV_MOP* mop, double* f, const double* x);
void uf6(KIV_MOP* mop, double* f, const double* x);
void uf7(KIV_MOP* mop, double* f, const double* x);
void uf8(KIV_MOP* mop, double* f, const double* x);
void uf9(KIV_MOP* mop, double* f, const double* x);
void uf10(KIV_MOP* mop, double* f, const double* x);
}  // namespace kiv::detail
using kiv::detail::ufaRange, kiv::detail::uf3Range, kiv::detail::uf4Range, kiv::detail::ufbRange, kiv::detail::uf1;
using kiv::detail::uf2, kiv::detail::uf3, kiv::detail::uf4, kiv::detail::uf5, kiv::detail::uf6, kiv::detail::uf7;
using kiv::detail::uf8, kiv::detail::uf9, kiv::detail::uf10;

// Front plans for refront (see refront.h): the row's Pareto set and how to sample it.
namespace kiv::detail {
KIV_FrontPlan uf1_front(const KIV_FrontContext& c);  // UF1, UF4
KIV_FrontPlan uf2_front(const KIV_FrontContext& c);
KIV_FrontPlan uf3_front(const KIV_FrontContext& c);
KIV_FrontPlan uf5_front(const KIV_FrontContext& c);
KIV_FrontPlan uf6_front(const KIV_FrontContext& c);
KIV_FrontPlan uf7_front(const KIV_FrontContext& c);
KIV_FrontPlan uf8_front(const KIV_FrontContext& c);  // UF8, UF10
KIV_FrontPlan uf9_front(const KIV_FrontContext& c);
}  // namespace kiv::detail
