// The multi-objective 0/1 knapsack: n items, m knapsacks. Objective i is the
// profit that knapsack i misses after a greedy repair that packs selected
// items in descending profit/weight ratio order.
// The instances (integer weights and profits drawn from 10..100, capacities
// half of each knapsack's total weight) follow E. Zitzler, L. Thiele,
// "Multiobjective evolutionary algorithms: a comparative case study and the
// strength Pareto approach", IEEE TEC 3(4), 1999; the repair is this
// toolkit's own.
#pragma once

#include <vector>

struct KIV_Rand;

// One instance; weights and profits are m x n, row-major, row i = knapsack.
// The registry keeps it in the problem's data slot, so instances of several
// problems live side by side; evaluation only reads it.
struct KIV_Knapsack {
    int length = 0;                    // n, items (decision variables)
    int dimension = 0;                 // m, knapsacks (objectives)
    std::vector<double> weights;
    std::vector<double> profits;
    std::vector<double> capacities;    // c_i = 0.5 * sum_j w_ij
    std::vector<double> profitSums;    // P_i = sum_j p_ij
    std::vector<int> selectOrder;      // items by descending profit/weight ratio
};

// Creates the instance from the files, or draws what a missing file would give
// (integers 10..100, weights first). 0 on success; 1 after "Not enough memory in knapsack".
namespace kiv::detail {
int mallocKnapsack(KIV_Knapsack* k, KIV_Rand* generator, int n, int m, const char* weight_file,
                   const char* profit_file);
void freeKnapsack(KIV_Knapsack* k);
void knapsackRange(const KIV_Knapsack* k, double* xmin, double* xmax);
void knapsack(const KIV_Knapsack* k, double* f, const double* x);
}  // namespace kiv::detail
using kiv::detail::mallocKnapsack, kiv::detail::freeKnapsack, kiv::detail::knapsackRange, kiv::detail::knapsack;
