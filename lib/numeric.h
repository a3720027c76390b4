// Extremes, column bounds, normalization, a least-squares line and membership.
#pragma once

// Also the start value of minimum searches and the boundary mark that the crowding distance tests
// by equality.
constexpr double KIV_MAXD = 1.7976931348623157e308;  // the largest finite double

// Unlike the three below, this one considers entry 0 even when the filter excludes it. In all
// four, idx may be null.
double KIV_dmin(int* idx, const double* x, const int* filter, int n);
double KIV_dmax(int* idx, const double* x, const int* filter, int n);
int KIV_min(int* idx, const int* x, const int* filter, int n);
int KIV_max(int* idx, const int* x, const int* filter, int n);

void KIV_maxBound(double* max, const double* F, const int* filter, int rows, int cols);
void KIV_minBound(double* min, const double* F, const int* filter, int rows, int cols);
void KIV_maxminBound(double* max, double* min, const double* F, const int* filter, int rows, int cols);
void KIV_findmaxminBound(int* imax, int* imin, const double* F, const int* filter, int rows, int cols);

// `out` may be F itself.
void KIV_normalize(double* out, const double* F, const int* filter, int rows, const double* min,
                   const double* max, int cols);
// Both work and inv need room for four doubles, coef for two.
void KIV_lsq(double* coef, double* work, double* inv, const double* y, int n);
// Returns 1 or 0 for membership, not a position.
int KIV_find(const int* v, int n, int value);
