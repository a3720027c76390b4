// NSGA2: the elitist non-dominated sorting genetic algorithm.
//
//   K. Deb, A. Pratap, S. Agarwal, T. Meyarivan. A fast and elitist
//   multiobjective genetic algorithm: NSGA-II. IEEE Transactions on
//   Evolutionary Computation 6(2):182-197, 2002.
//
// Binary tournament on (front, crowding distance), SBX and polynomial
// mutation, fast non-dominated sorting of parents and offspring together and
// crowding-distance truncation of the last front that fits.
#pragma once

#include <vector>

#include <kiv/lib/list.h>
#include <kiv/lib/ndsort.h>
#include <kiv/lib/sort.h>

struct KIV_Param;
struct KIV_Population;
struct KIV_MOP;

// The fronts of a set of rows, listed front by front: the library's fast
// non-dominated sorting (KIV_FastNDSort, fronts numbered as KIV_NDSort_run
// numbers them, 0 = non-dominated), then the rows bucketed by front in
// ascending row order. The workspace is made once; a run allocates nothing.
// With constraint values, the fronts follow constrained domination: the
// feasible rows (CV = 0) sorted as above come first, then one front per
// distinct CV of the infeasible rows, smallest first (a CV that is not a
// number counts as the largest).
struct KIV_Fronts {
    int cap = 0;
    KIV_FastNDSort nd;
    std::vector<int> rank;       // per row: its front
    std::vector<int> order;      // the rows, front by front, ascending within a front
    std::vector<int> start;      // front k is order[start[k] .. start[k + 1])
    std::vector<double> cv;      // per row: its violation (constrained sorts only)
    std::vector<int> feasible;   // per row: 1 when CV = 0 (constrained sorts only)
    int nfront = 0;
};

void KIV_Fronts_alloc(KIV_Fronts* s, int cap, int nobj);
void KIV_Fronts_free(KIV_Fronts* s);
// Sorts the n rows of F (n x nobj, row-major, n <= cap); returns the number of
// fronts. G (n x ncon) holds the constraint values; null or ncon = 0: none.
int KIV_Fronts_run(KIV_Fronts* s, const double* F, int n, int nobj, const double* G = nullptr, int ncon = 0);

struct KIV_NSGA2 {
    KIV_Fronts fronts;
    KIV_List survivors;                 // work queues of the survival step
    KIV_List vacancies;
    KIV_List front;                     // one front's rows, for the crowding distance
    std::vector<int> rank;              // front per row; moves with the rows
    std::vector<double> crowd;          // crowding distance per row; moves with the rows
    std::vector<int> idx;               // mu row numbers the tournaments shuffle
    std::vector<int> winners;           // mu tournament winners, mated in pairs
    std::vector<KIV_SortItem> item_store;
    std::vector<KIV_SortItem*> items;
    std::vector<double> lower;          // one front's smallest and largest values
    std::vector<double> upper;
    std::vector<int> keep;              // survival flags
};

extern const char* const KIV_NSGA2_keys[];

void KIV_NSGA2_alloc(KIV_NSGA2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
// After a run (KIV_MOEA_prun): the parallel driver's lists from the survivors
// ordered by front, then by crowding distance.
void KIV_NSGA2_prun(KIV_NSGA2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_NSGA2_free(KIV_NSGA2* alg);

// Start of a run: fronts and crowding distances of the mu parents.
void KIV_NSGA2_start(KIV_NSGA2* alg, KIV_Population* pop, KIV_MOP* mop);
// One generation of a started run (exposed to measure its cost and allocations).
void KIV_NSGA2_generation(KIV_NSGA2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
// Survival of mu of the n rows of F: writes keep (1 = survives), rank and
// crowd for every row of the fronts it reaches. Ties of the crowding distance
// in the last front go to the lower row. G: the rows' constraint values, as
// for KIV_Fronts_run.
void KIV_NSGA2_select(KIV_NSGA2* alg, const double* F, int n, int mu, int nobj, const double* G = nullptr,
                      int ncon = 0);
