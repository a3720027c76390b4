// DTLZ1-DTLZ7: problems scalable in the number of objectives.
// K. Deb, L. Thiele, M. Laumanns, E. Zitzler, "Scalable test problems for
// evolutionary multiobjective optimization", in Evolutionary Multiobjective
// Optimization, Springer, 2005.
#pragma once

#include <kiv/framework/common.h>

void dtlzRange(KIV_MOP* mop);

void dtlz1(KIV_MOP* mop, double* f, const double* x);
void dtlz2(KIV_MOP* mop, double* f, const double* x);
void dtlz3(KIV_MOP* mop, double* f, const double* x);
void dtlz4(KIV_MOP* mop, double* f, const double* x);
void dtlz5(KIV_MOP* mop, double* f, const double* x);
void dtlz6(KIV_MOP* mop, double* f, const double* x);
void dtlz7(KIV_MOP* mop, double* f, const double* x);
