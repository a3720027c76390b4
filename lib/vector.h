// Operations on arrays of doubles.
#pragma once

#include <cstdio>

// Declares array helpers in which the caller owns all storage and passes the entry count.
// Destinations come first and need room for n doubles, except the matrix of KIV_vaxes, which needs
// n * n in row-major order.
double KIV_vnorm(const double* v, int n, double p);
double KIV_vdist(const double* a, const double* b, int n);
double KIV_vdot(const double* a, const double* b, int n);
void KIV_vmul(double* dst, const double* src, int n, double s);
void KIV_vsum(double* dst, const double* src, int n, double s);
void KIV_vadd(double* dst, const double* a, const double* b, int n);
void KIV_vdiff(double* dst, const double* a, const double* b, int n);
void KIV_vproj(double* dst, const double* v, const double* u, int n);
// Subtracts from v what KIV_vproj yields, so both results add up to v apart from rounding.
void KIV_vorth(double* dst, const double* v, const double* u, int n);
void KIV_vzero(double* v, int n);
int KIV_isvzero(const double* v, int n);
void KIV_vaxes(double* M, int n);
void KIV_vcopy(double* dst, const double* src, int n);
// A null label prints the bare entries.
void KIV_vprint(std::FILE* stream, const double* v, int n, const char* label);
void KIV_vprinti(std::FILE* stream, const int* v, int n, const char* label);
