// WFG1-WFG9: problems built from the WFG toolkit (see wfg_toolkit.h).
// S. Huband, P. Hingston, L. Barone, L. While, "A review of multiobjective test
// problems and a scalable test problem toolkit", IEEE Transactions on
// Evolutionary Computation 10(5), 2006.
#pragma once

#include <kiv/framework/common.h>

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
