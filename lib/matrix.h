// Dense square matrices: printing, product, LU and Cholesky factorizations and the inverse.
#pragma once

#include <cstdio>

void KIV_mprint(std::FILE* stream, const char* title, const double* M, int rows, int cols);
void KIV_matmul(double* C, const double* A, const double* B, int n, int m, int p);
// L and U (L and Lt) may be the same array.
namespace kiv::detail {
int lu(double* L, double* U, const double* A, int n, int block);
int luT(double* L, double* U, const double* A, int n);
int cholesky(double* L, double* Lt, const double* A, int n, int block);
int choleskyT(double* L, double* Lt, const double* A, int n);
int forwardsubstitution(double* x, const double* L, const double* b, int n);
int backsubstitution(double* x, const double* U, const double* y, int n);
}  // namespace kiv::detail
using kiv::detail::lu, kiv::detail::luT, kiv::detail::cholesky, kiv::detail::choleskyT;
using kiv::detail::forwardsubstitution, kiv::detail::backsubstitution;
int KIV_minverse(double* Ainv, const double* A, int n, int block, int cholesky, int tridiagonal);
