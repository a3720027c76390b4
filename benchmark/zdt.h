// ZDT: two-objective problems (ZDT5 binary).
// E. Zitzler, K. Deb, L. Thiele, "Comparison of multiobjective evolutionary
// algorithms: empirical results", Evolutionary Computation 8(2), 2000.
#pragma once

#include <kiv/framework/common.h>

void zdtRange(KIV_MOP* mop);
void zdt4Range(KIV_MOP* mop);  // also prints "zdt4Range"

void zdt1(KIV_MOP* mop, double* f, const double* x);
void zdt2(KIV_MOP* mop, double* f, const double* x);
void zdt3(KIV_MOP* mop, double* f, const double* x);
void zdt4(KIV_MOP* mop, double* f, const double* x);
void zdt5(KIV_MOP* mop, double* f, const double* x);
void zdt6(KIV_MOP* mop, double* f, const double* x);
