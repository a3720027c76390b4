// The classic two- and three-objective problems (FON, KUR, LAU, LIS, MUR, POL,
// QUA, REN, SCH, VIE, DEB, OKA, BNH, SDD, STZ), as collected in
// D. A. Van Veldhuizen, "Multiobjective evolutionary algorithms: classifications,
// analyses, and new innovations", PhD thesis, Air Force Institute of Technology,
// 1999; DEB1-DEB3 from K. Deb, "Multi-objective genetic algorithms: problem
// difficulties and construction of test problems", Evolutionary Computation
// 7(3), 1999; OKA1 and OKA2 from T. Okabe, Y. Jin, M. Olhofer, B. Sendhoff,
// "On test functions for evolutionary multi-objective optimization", PPSN VIII,
// 2004.
#pragma once

#include <kiv/framework/common.h>

struct KIV_FrontContext;
struct KIV_FrontPlan;

namespace kiv::detail {
void fon1Range(KIV_MOP* mop);
void fon2Range(KIV_MOP* mop);
void kurRange(KIV_MOP* mop);
void lauRange(KIV_MOP* mop);
void lisRange(KIV_MOP* mop);
void murRange(KIV_MOP* mop);
void polRange(KIV_MOP* mop);
void quaRange(KIV_MOP* mop);
void renRange(KIV_MOP* mop);
void sch1Range(KIV_MOP* mop);
void sch2Range(KIV_MOP* mop);
void vie1Range(KIV_MOP* mop);
void vie2Range(KIV_MOP* mop);
void vie3Range(KIV_MOP* mop);
void debRange(KIV_MOP* mop);
void oka1Range(KIV_MOP* mop);
void oka2Range(KIV_MOP* mop);
void bnh1Range(KIV_MOP* mop);
void bnh3Range(KIV_MOP* mop);
void stzRange(KIV_MOP* mop);

void fon1(KIV_MOP* mop, double* f, const double* x);
void fon2(KIV_MOP* mop, double* f, const double* x);
void kur(KIV_MOP* mop, double* f, const double* x);
void lau(KIV_MOP* mop, double* f, const double* x);
void lis(KIV_MOP* mop, double* f, const double* x);
void mur(KIV_MOP* mop, double* f, const double* x);
void pol(KIV_MOP* mop, double* f, const double* x);
void qua(KIV_MOP* mop, double* f, const double* x);
void ren1(KIV_MOP* mop, double* f, const double* x);
void ren2(KIV_MOP* mop, double* f, const double* x);
void sch1(KIV_MOP* mop, double* f, const double* x);
void sch2(KIV_MOP* mop, double* f, const double* x);
void vie1(KIV_MOP* mop, double* f, const double* x);
void vie2(KIV_MOP* mop, double* f, const double* x);
void vie3(KIV_MOP* mop, double* f, const double* x);
void deb1(KIV_MOP* mop, double* f, const double* x);
void deb2(KIV_MOP* mop, double* f, const double* x);
void deb3(KIV_MOP* mop, double* f, const double* x);
void oka1(KIV_MOP* mop, double* f, const double* x);
void oka2(KIV_MOP* mop, double* f, const double* x);
void bnh1(KIV_MOP* mop, double* f, const double* x);
void bnh3(KIV_MOP* mop, double* f, const double* x);
void sdd(KIV_MOP* mop, double* f, const double* x);
void stz1(KIV_MOP* mop, double* f, const double* x);
void stz2(KIV_MOP* mop, double* f, const double* x);
void stz3(KIV_MOP* mop, double* f, const double* x);
}  // namespace kiv::detail
using kiv::detail::fon1Range, kiv::detail::fon2Range, kiv::detail::kurRange, kiv::detail::lauRange;
using kiv::detail::lisRange, kiv::detail::murRange, kiv::detail::polRange, kiv::detail::quaRange;
using kiv::detail::renRange, kiv::detail::sch1Range, kiv::detail::sch2Range, kiv::detail::vie1Range;
using kiv::detail::vie2Range, kiv::detail::vie3Range, kiv::detail::debRange, kiv::detail::oka1Range;
using kiv::detail::oka2Range, kiv::detail::bnh1Range, kiv::detail::bnh3Range, kiv::detail::stzRange;
using kiv::detail::fon1, kiv::detail::fon2, kiv::detail::kur, kiv::detail::lau, kiv::detail::lis, kiv::detail::mur;
using kiv::detail::pol, kiv::detail::qua, kiv::detail::ren1, kiv::detail::ren2, kiv::detail::sch1, kiv::detail::sch2;
using kiv::detail::vie1, kiv::detail::vie2, kiv::detail::vie3, kiv::detail::deb1, kiv::detail::deb2;
using kiv::detail::deb3, kiv::detail::oka1, kiv::detail::oka2, kiv::detail::bnh1, kiv::detail::bnh3, kiv::detail::sdd;
using kiv::detail::stz1, kiv::detail::stz2, kiv::detail::stz3;

// Front plans for refront (see refront.h): the row's Pareto set and how to sample it.
namespace kiv::detail {
KIV_FrontPlan sch1_front(const KIV_FrontContext& c);
KIV_FrontPlan sch2_front(const KIV_FrontContext& c);
KIV_FrontPlan fon1_front(const KIV_FrontContext& c);
KIV_FrontPlan fon2_front(const KIV_FrontContext& c);
KIV_FrontPlan lau_front(const KIV_FrontContext& c);
KIV_FrontPlan lis_front(const KIV_FrontContext& c);
KIV_FrontPlan mur_front(const KIV_FrontContext& c);
KIV_FrontPlan ren1_front(const KIV_FrontContext& c);
KIV_FrontPlan ren2_front(const KIV_FrontContext& c);
KIV_FrontPlan bnh1_front(const KIV_FrontContext& c);
KIV_FrontPlan bnh3_front(const KIV_FrontContext& c);
KIV_FrontPlan stz1_front(const KIV_FrontContext& c);
KIV_FrontPlan stz2_front(const KIV_FrontContext& c);
KIV_FrontPlan deb1_front(const KIV_FrontContext& c);
KIV_FrontPlan deb2_front(const KIV_FrontContext& c);
KIV_FrontPlan deb3_front(const KIV_FrontContext& c);
KIV_FrontPlan oka1_front(const KIV_FrontContext& c);
KIV_FrontPlan oka2_front(const KIV_FrontContext& c);
KIV_FrontPlan vie1_front(const KIV_FrontContext& c);
KIV_FrontPlan vie2_front(const KIV_FrontContext& c);
}  // namespace kiv::detail
