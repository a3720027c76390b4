// UF1-UF10: the unconstrained problems of the CEC 2009 competition.
// Q. Zhang, A. Zhou, S. Zhao, P. N. Suganthan, W. Liu, S. Tiwari,
// "Multiobjective optimization test instances for the CEC 2009 special session
// and competition", technical report CES-487, University of Essex, 2008.
#pragma once

#include <kiv/framework/common.h>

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
