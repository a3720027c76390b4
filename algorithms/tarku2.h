// TARKU2: a (mu + lambda) evolutionary algorithm whose survival ranks parents
// and offspring by R2 over a fixed weight set, with objectives normalized
// between the run's ideal point and an adaptively moved reference point.
#pragma once

#include <string>
#include <vector>

#include <kiv/lib/list.h>
#include <kiv/lib/sort.h>
#include <kiv/lib/utility.h>

struct KIV_Param;
struct KIV_Population;
struct KIV_MOP;

struct KIV_TARKU2 {
    KIV_List survivors;                 // work queues of the survival step
    KIV_List vacancies;
    std::vector<double> normf;          // size x nobj normalized objectives
    std::vector<double> normc;          // constrained problems: the feasible rows of normf, packed
    std::vector<double> cv;             // constrained problems: per row, its violation
    std::vector<int> feasible;          // constrained problems: the feasible rows, then the others
    std::vector<double> rank;           // R2 rank per row, moves with the rows
    std::vector<double> fnorm;          // norm of each normalized row
    std::vector<KIV_SortItem*> items;   // sort items, pointing into item_store
    std::vector<KIV_SortItem> item_store;
    int nitems = 0;
    int wsize = 0;
    std::vector<double> W;              // wsize x nobj weight vectors
    std::vector<double> zmin;           // lower bound of the normalization
    std::vector<double> zref;           // the reference point (upper bound)
    std::vector<double> zideal;         // best value per objective in this run
    std::vector<double> fmin;
    std::vector<double> fmax;
    std::vector<double> hist;           // nobj x max_hist rings of fmax
    std::vector<int> hold;              // per-objective count-down between adjustments
    KIV_Utility utl;
    std::vector<int> keep;              // survival flags
    // Work space of the survival ranking (see KIV_TARKU2_rank).
    std::vector<double> wdiv;           // W with the asf's 0.01 in place of zero weights
    std::vector<double> normt;          // normf column by column
    std::vector<double> util;           // one utility per row
    std::vector<int> top;               // the leading rows of one weight's order
    int max_hist = 0;
    // Calls of update_refpoint since alloc. Not reset by a run's start: the
    // runs of one experiment continue it, so a later run tests its history in
    // its first generation.
    int gen = 0;
    double epsilon = 0;
    double alpha = 0;
    std::string wfile;
};

// The parameter keys TARKU2 reads (beside the driver's), null-terminated.
extern const char* const KIV_TARKU2_keys[];

void KIV_TARKU2_alloc(KIV_TARKU2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_TARKU2_load_param(KIV_TARKU2* alg, KIV_Param* param, int nvar);
// After a run (KIV_MOEA_prun): the parallel driver's worst and pairs lists
// from the survivors' R2 ranks.
void KIV_TARKU2_prun(KIV_TARKU2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_TARKU2_free(KIV_TARKU2* alg);

// One generation of a run that has been set up by KIV_TARKU2_start (exposed so
// that the cost and the allocations of a single generation can be measured).
void KIV_TARKU2_generation(KIV_TARKU2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
// Start of a run: ideal point, reference point and history column 0 from the parents.
void KIV_TARKU2_start(KIV_TARKU2* alg, const KIV_Population* pop, const KIV_MOP* mop);

// Constrained ranking of the n rows (G: n x ncon): the feasible rows get
// their R2 ranks among themselves (KIV_TARKU2_rank on their rows of normf),
// every infeasible row a rank above them all, ordered by CV (equal CVs
// share one; a CV that is not a number counts as the largest).
void KIV_TARKU2_rank_constrained(KIV_TARKU2* alg, const double* G, int ncon, int n, int mu);
// R2 ranks of the n rows of normf, exact for every row that the survival of
// mu rows can keep: the mu first rows in (rank, row) order and their ranks are
// those of the full R2 ranking; rows that cannot survive get a rank above all
// of those. Returns the rank bound it worked to (n when it ranked every row).
int KIV_TARKU2_rank(KIV_TARKU2* alg, int n, int mu);

// Moves zmin and zref from the objective matrix F (2 mu rows); advances the
// record's generation counter `gen`.
namespace kiv::detail {
void update_refpoint(KIV_TARKU2* alg, KIV_Param* param, const double* F, int mu, int nobj);
}  // namespace kiv::detail
using kiv::detail::update_refpoint;
