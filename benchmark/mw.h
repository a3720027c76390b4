// MW1-MW14: constrained problems with small, disconnected or narrow feasible
// regions near their fronts; MW4, MW8 and MW14 take any number of objectives.
// Z. Ma, Y. Wang, "Evolutionary constrained multiobjective optimization: test
// suite construction and performance comparisons", IEEE Transactions on
// Evolutionary Computation 23(6), 972-986, 2019.
// The paper writes its constraints as g(x) <= 0 already.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {

void mwRange(KIV_MOP* mop);      // [0, 1]
void mw6Range(KIV_MOP* mop);     // [0, 1.1]
void mw11Range(KIV_MOP* mop);    // [0, √2]
void mw1314Range(KIV_MOP* mop);  // [0, 1.5]

// The objectives; the constraints follow from them.
void mw1(KIV_MOP* mop, double* f, const double* x);
void mw2(KIV_MOP* mop, double* f, const double* x);
void mw3(KIV_MOP* mop, double* f, const double* x);
void mw4(KIV_MOP* mop, double* f, const double* x);
void mw5(KIV_MOP* mop, double* f, const double* x);
void mw6(KIV_MOP* mop, double* f, const double* x);
void mw7(KIV_MOP* mop, double* f, const double* x);
void mw8(KIV_MOP* mop, double* f, const double* x);
void mw9(KIV_MOP* mop, double* f, const double* x);
void mw10(KIV_MOP* mop, double* f, const double* x);
void mw11(KIV_MOP* mop, double* f, const double* x);
void mw12(KIV_MOP* mop, double* f, const double* x);
void mw13(KIV_MOP* mop, double* f, const double* x);
void mw14(KIV_MOP* mop, double* f, const double* x);

void mw1Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw2Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw3Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw4Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw5Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw6Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw7Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw8Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw9Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw10Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw11Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw12Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw13Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void mw14Con(KIV_MOP* mop, double* g, const double* f, const double* x);

// Front plans for refront (see refront.h): along each point of the
// unconstrained front, the least distance (g from 1 up) at which every
// constraint holds, dominated candidates removed.
KIV_FrontPlan mw1_front(const KIV_FrontContext& c);
KIV_FrontPlan mw2_front(const KIV_FrontContext& c);
KIV_FrontPlan mw3_front(const KIV_FrontContext& c);
KIV_FrontPlan mw4_front(const KIV_FrontContext& c);
KIV_FrontPlan mw5_front(const KIV_FrontContext& c);
KIV_FrontPlan mw6_front(const KIV_FrontContext& c);
KIV_FrontPlan mw7_front(const KIV_FrontContext& c);
KIV_FrontPlan mw8_front(const KIV_FrontContext& c);
KIV_FrontPlan mw9_front(const KIV_FrontContext& c);
KIV_FrontPlan mw10_front(const KIV_FrontContext& c);
KIV_FrontPlan mw11_front(const KIV_FrontContext& c);
KIV_FrontPlan mw12_front(const KIV_FrontContext& c);
KIV_FrontPlan mw13_front(const KIV_FrontContext& c);
KIV_FrontPlan mw14_front(const KIV_FrontContext& c);

}  // namespace kiv::detail
