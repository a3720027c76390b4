// The benchmark registry: a problem name and the parameter file give a filled
// problem record.
#pragma once

#include <kiv/framework/common.h>

struct KIV_Param;

void KIV_Benchmark_alloc(KIV_MOP* mop, KIV_Param* param, const char* name);
void KIV_Benchmark_free(KIV_MOP* mop);

// Range functions: write xmin/xmax of the variables they cover.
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
void zdtRange(KIV_MOP* mop);
void zdt4Range(KIV_MOP* mop);  // also prints "zdt4Range"
void ufaRange(KIV_MOP* mop);
void uf3Range(KIV_MOP* mop);
void uf4Range(KIV_MOP* mop);
void ufbRange(KIV_MOP* mop);
void dtlzRange(KIV_MOP* mop);
void wfgRange(KIV_MOP* mop);

// Evaluation functions (shape KIV_Eval): write nobj objectives, add 1 to feval.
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
void zdt1(KIV_MOP* mop, double* f, const double* x);
void zdt2(KIV_MOP* mop, double* f, const double* x);
void zdt3(KIV_MOP* mop, double* f, const double* x);
void zdt4(KIV_MOP* mop, double* f, const double* x);
void zdt5(KIV_MOP* mop, double* f, const double* x);
void zdt6(KIV_MOP* mop, double* f, const double* x);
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
void dtlz1(KIV_MOP* mop, double* f, const double* x);
void dtlz2(KIV_MOP* mop, double* f, const double* x);
void dtlz3(KIV_MOP* mop, double* f, const double* x);
void dtlz4(KIV_MOP* mop, double* f, const double* x);
void dtlz5(KIV_MOP* mop, double* f, const double* x);
void dtlz6(KIV_MOP* mop, double* f, const double* x);
void dtlz7(KIV_MOP* mop, double* f, const double* x);
void wfg1(KIV_MOP* mop, double* f, const double* x);
void wfg2(KIV_MOP* mop, double* f, const double* x);
void wfg3(KIV_MOP* mop, double* f, const double* x);
void wfg4(KIV_MOP* mop, double* f, const double* x);
void wfg5(KIV_MOP* mop, double* f, const double* x);
void wfg6(KIV_MOP* mop, double* f, const double* x);
void wfg7(KIV_MOP* mop, double* f, const double* x);
void wfg8(KIV_MOP* mop, double* f, const double* x);
void wfg9(KIV_MOP* mop, double* f, const double* x);

// The knapsack row's evaluation: the knapsack module's objectives, feval + 1.
void knapsack_mop(KIV_MOP* mop, double* f, const double* x);
void knapsack_mopRange(KIV_MOP* mop);

// WFG set-up: checks nobj, npos and nvar, allocates the working vectors and
// fills S and A. 0 on success, 1 after printing the refusal.
int mallocWFG(KIV_MOP* mop);
void freeWFG(KIV_MOP* mop);

// WFG toolkit. Transformations of one value (results pass through correct_to_01).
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
