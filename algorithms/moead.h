// MOEAD: decomposition of the problem into one scalar subproblem per weight
// vector, each improved by mating within its neighbourhood of weights.
//
//   Q. Zhang, H. Li. MOEA/D: A Multiobjective Evolutionary Algorithm Based on
//   Decomposition. IEEE Trans. Evolutionary Computation 11(6):712-731, 2007.
//   H. Li, Q. Zhang. Multiobjective Optimization Problems With Complicated
//   Pareto Sets, MOEA/D and NSGA-II. IEEE Trans. Evolutionary Computation
//   13(2):284-302, 2009 (the "de" variant).
//   K. Deb, H. Jain. An Evolutionary Many-Objective Optimization Algorithm
//   Using Reference-Point-Based Nondominated Sorting Approach, Part I.
//   IEEE Trans. Evolutionary Computation 18(4):577-601, 2014 (the SBX and
//   polynomial-mutation settings of its MOEA/D comparisons, "sbx" variant).
#pragma once

#include <string>
#include <vector>

struct KIV_Param;
struct KIV_Population;
struct KIV_MOP;
struct KIV_Rand;

// Parameter keys MOEAD reads beyond the driver's.
extern const char* const KIV_MOEAD_keys[];

enum KIV_MOEAD_Variant { KIV_MOEAD_SBX = 0, KIV_MOEAD_DE = 1 };
enum KIV_MOEAD_Scalar { KIV_MOEAD_TCHEBYCHEFF = 0, KIV_MOEAD_PBI = 1 };

struct KIV_MOEAD {
    int variant = KIV_MOEAD_SBX;
    int scalar = KIV_MOEAD_TCHEBYCHEFF;
    int T = 0;                   // neighbourhood size
    double theta = 5.0;          // PBI penalty
    double cr = 1.0;             // DE crossover rate
    double f = 0.5;              // DE scale factor
    double delta = 0.9;          // probability of mating within the neighbourhood (DE)
    int nr = 2;                  // most subproblems one child may replace (DE)
    std::string wfile;
    int wsize = 0;               // number of subproblems N
    std::vector<double> W;       // N x nobj weights as read
    std::vector<double> wt;      // W with zero weights as 1e-4 (Tchebycheff)
    std::vector<double> wnorm;   // Euclidean norm of each weight (PBI)
    std::vector<int> B;          // N x T neighbours, nearest weight first, ties by index
    std::vector<double> z;       // ideal point of the run
    std::vector<int> pool;       // mating and replacement candidates of one subproblem
};

void KIV_MOEAD_alloc(KIV_MOEAD* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_MOEAD_load_param(KIV_MOEAD* alg, KIV_Param* param, int nvar);
// After a run (KIV_MOEA_prun): no ranking orders the subproblems, so the
// parallel driver's lists are emptied.
void KIV_MOEAD_prun(KIV_MOEAD* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_MOEAD_free(KIV_MOEAD* alg);

// T nearest weights of every weight (Euclidean distance, itself included,
// nearer first, equal distances by lower index) into B (N x T).
void KIV_MOEAD_neighbours(int* B, const double* W, int N, int nobj, int T);
// Scalarized value of objective vector f for subproblem i at the current ideal point.
double KIV_MOEAD_value(const KIV_MOEAD* alg, int i, const double* f, int nobj);
// Start of a run: the ideal point from the initial population.
void KIV_MOEAD_start(KIV_MOEAD* alg, const KIV_Population* pop, const KIV_MOP* mop);
// One pass over the subproblems in index order. With check set the stop
// tracker is asked before every subproblem but the first (the run loop asks
// before each pass); returns 1 once it says stop.
int KIV_MOEAD_generation(KIV_MOEAD* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, int check);
// Offers the child in row `child` to the subproblems in pool[0..n): in
// random order with at most `limit` replacements when rand is given, else
// in pool order without limit. A subproblem takes the child when its value
// is not worse. Returns the number of replacements.
int KIV_MOEAD_replace(KIV_MOEAD* alg, KIV_Population* pop, const KIV_MOP* mop, int child, int n, int limit,
                      KIV_Rand* rand);
