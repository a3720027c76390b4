// The empirical attainment function (EAF) of the runs of an experiment, for 2
// and 3 objectives (minimised): its t-attainment surfaces and the regions where
// the EAFs of two experiments differ.
//
// V. Grunert da Fonseca, C. M. Fonseca and A. O. Hall, "Inferential
// performance assessment of stochastic optimisers and the attainment
// function", EMO 2001. M. López-Ibáñez, L. Paquete and T. Stützle,
// "Exploratory analysis of stochastic local search algorithms in biobjective
// optimization", in Experimental Methods for the Analysis of Optimization
// Algorithms, Springer, 2010 (the 2-D sweep). C. M. Fonseca, A. P. Guerreiro,
// M. López-Ibáñez and L. Paquete, "On the computation of the empirical
// attainment function", EMO 2011 (the 3-D sweep over the third objective).
#pragma once

#include <span>
#include <vector>

// The points of every run of one experiment in one row-major array.
struct KIV_EAFInput {
    const double* points = nullptr;  // n x nobj
    const int* run = nullptr;        // run of each row: 0 .. nruns - 1
    int n = 0;
    int nobj = 0;  // 2 or 3
    int nruns = 0;
};

// Runs that the `percent` % attainment surface of `nruns` runs needs:
// ceil(percent * nruns / 100), at least 1 (0 % is the best surface, attained by
// one run; 100 % the worst, attained by all).
int KIV_EAF_runs_for_level(int percent, int nruns);

// For every t of `levels` (1 .. nruns): the minimal points of the region that at
// least t runs attain (a run attains z when one of its points is <= z in every
// objective), nobj values per point, in (*surfaces)[l]. 2 objectives: sorted
// by the first objective; 3: by the third, then the first. O(n log n) per
// level for 2 objectives, O(n^2 log n) for 3.
void KIV_EAF_surfaces(std::vector<std::vector<double>>* surfaces, const KIV_EAFInput& in,
                      std::span<const int> levels);

// Where the EAFs of `a` and `b` differ: disjoint boxes, one row of 2 * nobj + 1
// values each, lo[0..nobj) hi[0..nobj) d, where every z with lo <= z < hi has
// EAF_a(z) - EAF_b(z) = d != 0 (hi may be inf). Sorted by the lower corner.
void KIV_EAF_diff(std::vector<double>* regions, const KIV_EAFInput& a, const KIV_EAFInput& b);
