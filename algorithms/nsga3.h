// NSGA3: the reference-point based non-dominated sorting genetic algorithm.
//
//   K. Deb, H. Jain. An evolutionary many-objective optimization algorithm
//   using reference-point-based nondominated sorting approach, part I:
//   solving problems with box constraints. IEEE Transactions on Evolutionary
//   Computation 18(4):577-601, 2014.
//
// Random mating (binary tournaments on feasibility and CV for a constrained
// problem, after part II of the same work: H. Jain, K. Deb, IEEE TEC
// 18(4):602-622, 2014), SBX and polynomial mutation, non-dominated sorting of
// parents and offspring together; the front that does not fit whole is cut
// by niching around the reference directions of the weight file, after a
// normalization by the ideal point and the intercepts of the hyperplane
// through the extreme points.
#pragma once

#include <string>
#include <vector>

#include <kiv/algorithms/nsga2.h>
#include <kiv/lib/list.h>

struct KIV_Param;
struct KIV_Population;
struct KIV_MOP;
struct KIV_Rand;

struct KIV_NSGA3 {
    KIV_Fronts fronts;
    KIV_List survivors;                 // work queues of the survival step
    KIV_List vacancies;
    std::string wfile;
    int wsize = 0;
    std::vector<double> W;              // wsize x nobj reference points
    std::vector<double> wnorm2;         // squared norm of each reference point
    std::vector<double> zideal;         // smallest value per objective in this run
    std::vector<double> intercept;      // of the translated objectives
    std::vector<double> extreme;        // nobj x nobj: translated extreme point per axis
    std::vector<double> A;              // nobj x (nobj + 1) work matrix of the intercepts
    std::vector<double> worst;          // per objective, largest translated value
    std::vector<double> normf;          // size x nobj normalized objectives
    std::vector<int> assoc;             // per row: its reference point
    std::vector<double> dist;           // per row: distance to that reference line
    std::vector<int> rho;               // per reference point: niche count
    std::vector<int> bstart;            // per reference point: its last-front members,
    std::vector<int> blen;              //   bucket[bstart[j] .. bstart[j] + blen[j])
    std::vector<int> bucket;
    std::vector<int> active;            // reference points with members left
    std::vector<int> keep;              // survival flags
    std::vector<int> rank;              // front per row; moves with the rows
    std::vector<int> idx;               // mu parents in mating order
    std::vector<int> mates;             // constrained problems: the tournament winners
    int degenerate = 0;                 // 1 when the last normalization fell back
};

extern const char* const KIV_NSGA3_keys[];

void KIV_NSGA3_alloc(KIV_NSGA3* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
// After a run (KIV_MOEA_prun): the parallel driver's lists from the survivors
// ordered by front, then by row.
void KIV_NSGA3_prun(KIV_NSGA3* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_NSGA3_free(KIV_NSGA3* alg);

// Start of a run: forgets the ideal point of the previous run.
void KIV_NSGA3_start(KIV_NSGA3* alg, KIV_Population* pop, KIV_MOP* mop);
// One generation of a started run (exposed to measure its cost and allocations).
void KIV_NSGA3_generation(KIV_NSGA3* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
// Survival of mu of the n rows of F: writes keep (1 = survives) and rank;
// normf, assoc, dist and rho describe the last normalization and niching.
// G: the rows' constraint values (constrained domination, as KIV_Fronts_run).
void KIV_NSGA3_select(KIV_NSGA3* alg, KIV_Rand* rand, const double* F, int n, int mu, int nobj,
                      const double* G = nullptr, int ncon = 0);
// Mating of a constrained problem: mu winners of binary tournaments between
// the parents met in pairs of two permutations (idx: mu scratch entries), on
// the parents' constraint values G (mu x ncon).
void KIV_NSGA3_tournaments(int* winners, KIV_Rand* rand, int* idx, const double* G, int mu, int ncon);
// Normalization of the rows order[0 .. ns) of F, the first nfirst of them the
// non-dominated front: updates the ideal point, finds the intercepts (falling
// back when the hyperplane is degenerate) and writes normf for those rows.
// Returns 1 when it fell back.
int KIV_NSGA3_normalize(KIV_NSGA3* alg, const double* F, const int* order, int ns, int nfirst, int nobj);
