// The multi-objective 0/1 knapsack: n items, m knapsacks, one instance at a
// time. Objective i is the profit that knapsack i misses after a greedy repair
// that packs selected items in descending profit/weight ratio order.
// The instances (integer weights and profits drawn from 10..100, capacities
// half of each knapsack's total weight) follow E. Zitzler, L. Thiele,
// "Multiobjective evolutionary algorithms: a comparative case study and the
// strength Pareto approach", IEEE TEC 3(4), 1999; the repair is this
// toolkit's own.
#pragma once

#include <vector>

struct KIV_Rand;

// The single instance. Weights and profits are m x n, row-major, row i = knapsack.
namespace knapsack_data {
extern int _length;                        // n, items (decision variables)
extern int _dimension;                     // m, knapsacks (objectives)
extern std::vector<double> _weights;
extern std::vector<double> _profits;
extern std::vector<double> _capacities;    // c_i = 0.5 * sum_j w_ij
extern std::vector<double> _profitSums;    // P_i = sum_j p_ij
extern std::vector<int> _selectOrder;      // items by descending ratio
extern std::vector<double> _profitWeightRatios;  // only while the instance is created
}  // namespace knapsack_data

// Creates the instance from the files, or draws what a missing file would give
// (integers 10..100, weights first). 0 on success; 1 after "Not enough memory in knapsack".
int mallocKnapsack(KIV_Rand* generator, int n, int m, const char* weight_file, const char* profit_file);
void freeKnapsack();
void knapsackRange(double* xmin, double* xmax);
void knapsack(double* f, const double* x);
// qsort-style comparison of two item indices: -1 when r_a > r_b, 1 when r_a < r_b, 0 otherwise.
int cmpItems(const void* a, const void* b);
