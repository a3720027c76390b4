// The WFG toolkit: transformations, shapes and the transformation steps of
// WFG1-WFG9, working in the problem record's t, xs, h, S and A.
// S. Huband, P. Hingston, L. Barone, L. While, "A review of multiobjective test
// problems and a scalable test problem toolkit", IEEE Transactions on
// Evolutionary Computation 10(5), 2006.
#pragma once

#include <kiv/framework/common.h>

// WFG toolkit. Transformations of one value (results pass through correct_to_01).
namespace kiv::detail {
double correct_to_01(double v);
double tr_b_poly(double y, double alpha);
double tr_b_flat(double y, double A, double B, double C);
double tr_b_param(double y, double u, double A, double B, double C);
double tr_s_linear(double y, double A);
double tr_s_decept(double y, double A, double B, double C);
double tr_s_multi(double y, double A, double B, double C);
// Reductions of n values; an empty group (n = 0) reduces to 0.
double tr_r_sum(const double* y, const double* w, int n);
double tr_r_nonsep(const double* y, int n, int A);

// Shapes over x_1..x_{M-1}; m is 1-based as in the published toolkit.
double sh_linear_1(const double* x, int M);
double sh_linear_m(const double* x, int M, int m);
double sh_linear_M(const double* x, int M);
double sh_convex_1(const double* x, int M);
double sh_convex_m(const double* x, int M, int m);
double sh_convex_M(const double* x, int M);
double sh_concave_1(const double* x, int M);
double sh_concave_m(const double* x, int M, int m);
double sh_concave_M(const double* x, int M);
double sh_mixed_M(const double* x, double A, double alpha);
double sh_disc_M(const double* x, double A, double alpha, double beta);
// Fill h_1..h_M of the record from its xs.
void sh_linear(KIV_MOP* mop);
void sh_convex(KIV_MOP* mop);
void sh_concave(KIV_MOP* mop);
void calc_x(KIV_MOP* mop);
void calc_f(KIV_MOP* mop, double* f);

// Step functions: read y (the decision vector for a first step, the record's
// t afterwards; y may be t itself) and write t.
void wfg1_t1(KIV_MOP* mop, const double* y);
void wfg1_t2(KIV_MOP* mop, const double* y);
void wfg1_t3(KIV_MOP* mop, const double* y);
void wfg1_t4(KIV_MOP* mop, const double* y);
void wfg2_t2(KIV_MOP* mop, const double* y);
void wfg2_t3(KIV_MOP* mop, const double* y);
void wfg4_t1(KIV_MOP* mop, const double* y);
void wfg4_t2(KIV_MOP* mop, const double* y);
void wfg5_t1(KIV_MOP* mop, const double* y);
void wfg6_t2(KIV_MOP* mop, const double* y);
void wfg7_t1(KIV_MOP* mop, const double* y);
void wfg8_t1(KIV_MOP* mop, const double* y);
void wfg9_t1(KIV_MOP* mop, const double* y);
void wfg9_t2(KIV_MOP* mop, const double* y);
}  // namespace kiv::detail
using kiv::detail::correct_to_01, kiv::detail::tr_b_poly, kiv::detail::tr_b_flat, kiv::detail::tr_b_param;
using kiv::detail::tr_s_linear, kiv::detail::tr_s_decept, kiv::detail::tr_s_multi, kiv::detail::tr_r_sum;
using kiv::detail::tr_r_nonsep, kiv::detail::sh_linear_1, kiv::detail::sh_linear_m, kiv::detail::sh_linear_M;
using kiv::detail::sh_convex_1, kiv::detail::sh_convex_m, kiv::detail::sh_convex_M, kiv::detail::sh_concave_1;
using kiv::detail::sh_concave_m, kiv::detail::sh_concave_M, kiv::detail::sh_mixed_M, kiv::detail::sh_disc_M;
using kiv::detail::sh_linear, kiv::detail::sh_convex, kiv::detail::sh_concave, kiv::detail::calc_x;
using kiv::detail::calc_f, kiv::detail::wfg1_t1, kiv::detail::wfg1_t2, kiv::detail::wfg1_t3, kiv::detail::wfg1_t4;
using kiv::detail::wfg2_t2, kiv::detail::wfg2_t3, kiv::detail::wfg4_t1, kiv::detail::wfg4_t2, kiv::detail::wfg5_t1;
using kiv::detail::wfg6_t2, kiv::detail::wfg7_t1, kiv::detail::wfg8_t1, kiv::detail::wfg9_t1, kiv::detail::wfg9_t2;
