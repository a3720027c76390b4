// The RE suite of real-world design problems (RE21-RE25, RE31-RE37, RE41,
// RE42, RE61, RE91) and its constrained forms (CRE21-CRE25, CRE31, CRE32,
// CRE51): trusses, beams, a pressure vessel, a hatch cover, a spring, a disc
// brake, a vehicle's crashworthiness, a speed reducer, a gear train, a rocket
// injector, a car's side impact, a bulk carrier, a water resource plan and a
// car cab.
// R. Tanabe, H. Ishibuchi, "An easy-to-use real-world multi-objective
// optimization problem suite", Applied Soft Computing 89, 106078, 2020.
// An RE problem with constraints folds them into its last objective, the sum
// of the violations max(0, -c_j) of the paper's c_j(x) >= 0, and has ncon = 0;
// the CRE form keeps the other objectives and writes g_j = -c_j.
// Integer and discrete variables are rounded to the nearest allowed value
// inside the evaluation, as the paper does.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {

// The bounds of each model; a CRE row shares its RE model's.
void re21Range(KIV_MOP* mop);
void re22Range(KIV_MOP* mop);
void re23Range(KIV_MOP* mop);
void re24Range(KIV_MOP* mop);
void re25Range(KIV_MOP* mop);
void re31Range(KIV_MOP* mop);
void re32Range(KIV_MOP* mop);
void re33Range(KIV_MOP* mop);
void re34Range(KIV_MOP* mop);
void re35Range(KIV_MOP* mop);
void re36Range(KIV_MOP* mop);
void re37Range(KIV_MOP* mop);
void re41Range(KIV_MOP* mop);
void re42Range(KIV_MOP* mop);
void re61Range(KIV_MOP* mop);
void re91Range(KIV_MOP* mop);

void re21(KIV_MOP* mop, double* f, const double* x);
void re22(KIV_MOP* mop, double* f, const double* x);
void re23(KIV_MOP* mop, double* f, const double* x);
void re24(KIV_MOP* mop, double* f, const double* x);
void re25(KIV_MOP* mop, double* f, const double* x);
void re31(KIV_MOP* mop, double* f, const double* x);
void re32(KIV_MOP* mop, double* f, const double* x);
void re33(KIV_MOP* mop, double* f, const double* x);
void re34(KIV_MOP* mop, double* f, const double* x);
void re35(KIV_MOP* mop, double* f, const double* x);
void re36(KIV_MOP* mop, double* f, const double* x);
void re37(KIV_MOP* mop, double* f, const double* x);
void re41(KIV_MOP* mop, double* f, const double* x);
void re42(KIV_MOP* mop, double* f, const double* x);
void re61(KIV_MOP* mop, double* f, const double* x);
void re91(KIV_MOP* mop, double* f, const double* x);

void cre21(KIV_MOP* mop, double* f, const double* x);
void cre22(KIV_MOP* mop, double* f, const double* x);
void cre23(KIV_MOP* mop, double* f, const double* x);
void cre24(KIV_MOP* mop, double* f, const double* x);
void cre25(KIV_MOP* mop, double* f, const double* x);
void cre31(KIV_MOP* mop, double* f, const double* x);
void cre32(KIV_MOP* mop, double* f, const double* x);
void cre51(KIV_MOP* mop, double* f, const double* x);

void cre21Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cre22Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cre23Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cre24Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cre25Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cre31Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cre32Con(KIV_MOP* mop, double* g, const double* f, const double* x);
void cre51Con(KIV_MOP* mop, double* g, const double* f, const double* x);

// refront's front function of every RE and CRE row: these fronts are not
// known, so it refuses and points to the merged reference of the runs.
[[noreturn]] KIV_FrontPlan re_front(const KIV_FrontContext& c);
}  // namespace kiv::detail
