// CF1-CF10: the constrained problems of the CEC 2009 competition.
// Q. Zhang, A. Zhou, S. Zhao, P. N. Suganthan, W. Liu, S. Tiwari,
// "Multiobjective optimization test instances for the CEC 2009 special session
// and competition", technical report CES-487, University of Essex, 2009.
// The report writes each constraint as c(x) >= 0; the constraint functions
// here write g = -c, so that g <= 0 is feasible.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {

void cf1Range(KIV_MOP* mop);
void cf2Range(KIV_MOP* mop);
void cfbRange(KIV_MOP* mop);  // CF3-CF7, CF9, CF10: the first nobj - 1 in [0,1], the rest [-2,2]
void cf8Range(KIV_MOP* mop);

void cf1(KIV_MOP* mop, double* f, const double* x);
void cf2(KIV_MOP* mop, double* f, const double* x);
void cf3(KIV_MOP* mop, double* f, const double* x);
void cf4(KIV_MOP* mop, double* f, const double* x);
void cf5(KIV_MOP* mop, double* f, const double* x);
void cf6(KIV_MOP* mop, double* f, const double* x);
void cf7(KIV_MOP* mop, double* f, const double* x);
void cf8(KIV_MOP* mop, double* f, const double* x);
void cf9(KIV_MOP* mop, double* f, const double* x);
void cf10(KIV_MOP* mop, double* f, const double* x);

void cf1Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf2Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf3Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf4Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf5Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf6Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf7Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf8Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf9Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cf10Con(KIV_MOP* mop, double* g, const double* f, const double* x);

// Front plans for refront (see refront.h), after the report's Pareto fronts.
KIV_FrontPlan cf1_front(const KIV_FrontContext& c);
KIV_FrontPlan cf2_front(const KIV_FrontContext& c);
KIV_FrontPlan cf3_front(const KIV_FrontContext& c);
KIV_FrontPlan cf4_front(const KIV_FrontContext& c);
KIV_FrontPlan cf5_front(const KIV_FrontContext& c);
KIV_FrontPlan cf6_front(const KIV_FrontContext& c);
KIV_FrontPlan cf7_front(const KIV_FrontContext& c);
KIV_FrontPlan cf8_front(const KIV_FrontContext& c);
KIV_FrontPlan cf9_front(const KIV_FrontContext& c);  // CF9, CF10
}  // namespace kiv::detail
