// Statistical tests for comparing algorithms over repeated runs: the
// two-sided Wilcoxon rank-sum test, Holm's step-down correction, the
// Vargha-Delaney A12 effect size, Friedman's test with mean ranks and the
// Nemenyi critical difference. The conventions (exactness rule, continuity
// and tie corrections, average ranks for ties) are those of R's wilcox.test,
// p.adjust(method = "holm") and friedman.test, so tables made here can be
// checked against R.
#pragma once

#include <vector>

struct KIV_RankSum {
    double W = 0;          // rank sum of x minus nx(nx+1)/2 (R's statistic W)
    double p = 1;          // two-sided p-value
    bool exact = false;    // from the exact null distribution (no ties, nx and ny below 50)
};

// Two-sided rank-sum test of x (nx values) against y (ny values). Exact when
// both samples have fewer than 50 values and there are no ties; otherwise the
// normal approximation with continuity and tie corrections. NaN values are
// refused (kiv::fatal); nx, ny >= 1.
KIV_RankSum KIV_Stattest_ranksum(const double* x, int nx, const double* y, int ny);

// P(U <= q) of the Mann-Whitney statistic under the null hypothesis, from the
// exact distribution (counts of subsets by rank sum).
double KIV_Stattest_pwilcox(double q, int nx, int ny);

// Holm's adjusted p-values of the n values in p, in their order (adj may be p).
void KIV_Stattest_holm(double* adj, const double* p, int n);

// Vargha-Delaney A12: the probability that a value of x exceeds a value of y,
// ties counting one half.
double KIV_Stattest_a12(const double* x, int nx, const double* y, int ny);

struct KIV_Friedman {
    double statistic = 0;       // chi-squared statistic, with the tie correction
    int df = 0;                 // k - 1
    double p = 1;
    std::vector<double> mean_rank;  // per treatment, rank 1 = smallest value
};

// Friedman's test on a blocks x k matrix (row-major: one row per block, one
// column per treatment), ranks within each block, ties averaged.
KIV_Friedman KIV_Stattest_friedman(const double* y, int blocks, int k);

// Upper alpha quantile of the studentized range of k independent standard
// normal values (infinite degrees of freedom), k >= 2.
double KIV_Stattest_qrange(double alpha, int k);

// Nemenyi's critical difference of mean ranks for k treatments over `blocks`
// blocks at level alpha: q_alpha(k) / sqrt(2) * sqrt(k (k + 1) / (6 blocks)).
double KIV_Stattest_nemenyi_cd(double alpha, int k, int blocks);
