// Distance-based quality indicators, R2 and the R2 ranking.
// GD_p, IGD_p and Delta_p as power means: O. Schütze, X. Esquivel, A. Lara,
// C. A. Coello Coello, "Using the averaged Hausdorff distance as a performance
// measure in evolutionary multiobjective optimization", IEEE TEC 16(4), 2012.
// IGD+: H. Ishibuchi, H. Masuda, Y. Tanigaki, Y. Nojima, "Modified distance
// calculation in generational distance and inverted generational distance",
// EMO 2015. R2: D. Brockhoff, T. Wagner, H. Trautmann, "On the properties of
// the R2 indicator", GECCO 2012. Spacing: J. R. Schott, "Fault tolerant design
// using single and multicriteria genetic algorithm optimization", MSc thesis,
// MIT, 1995.
#pragma once

#include <kiv/lib/sort.h>
#include <kiv/lib/utility.h>

double KIV_gd(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p);
void KIV_gdc(double* out, const double* A, const int* mask, int nA, const double* R, int nR, int dim);
double KIV_igd(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p);
double KIV_igd2(const double* A, const int* mask, int nA, const double* R, int nR, int dim);
double KIV_igd_plus(const double* A, const int* mask, int nA, const double* R, int nR, int dim);
void KIV_igdc(double* out, const double* A, int nA, const double* R, int nR, int dim, double p);
double KIV_deltap(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p);
double KIV_r2(const double* A, const int* mask, int nA, const double* W, int wsize, KIV_Utility* utl);
void KIV_r2_ranking(double* rank, KIV_SortItem** items, double* fnorm, double* scratch, const double* F, int n,
                    const double* W, int wsize, KIV_Utility* utl);
// Schott's spacing of the selected rows: the standard deviation (divisor n - 1)
// of each row's Manhattan distance to its nearest other row; 0 for fewer
// than two rows, nan when a row holds a NaN.
double KIV_spacing(const double* A, const int* mask, int nA, int dim);
double mindist(const double* x, const int* mask, const double* S, int nS, int dim);
double mindist_plus(const double* r, const double* S, const int* mask, int nS, int dim);
