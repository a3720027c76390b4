// Variation operators and tournament selections; every random decision comes
// from the caller's generator in a fixed order.
#pragma once

struct KIV_Rand;
struct KIV_MOP;

// Each variable of both parents is read before either child's entry is written, so child1 may be
// parent1 and child2 may be parent2.
void KIV_crossSBX(double* child1, double* child2, const double* parent1, const double* parent2, KIV_Rand* rand,
                  const KIV_MOP* mop, double pc, double eta_c);
void KIV_mutatePolynom(double* x, KIV_Rand* rand, const KIV_MOP* mop, double pm, double eta_m);
// The children must not share storage with the parents: in the exchanged part child1[i] is written
// before parent1[i] is read.
void KIV_one_point_crossover(double* child1, double* child2, const double* parent1, const double* parent2,
                             KIV_Rand* rand, const KIV_MOP* mop, double pc);
void KIV_one_bit_mutation(double* x, KIV_Rand* rand, const KIV_MOP* mop);
namespace kiv::detail {
// On entry idx holds the n candidate indices; winners needs room for n / 2 entries.
void tournament_selection_dominance(int* winners, KIV_Rand* rand, int* idx, const double* F, int n, int nobj);
// The lower rank wins.
void tournament_selection_rank(int* winners, KIV_Rand* rand, int* idx, const int* rank, int n);
void tournament_selection_rank_crowding(int* winners, KIV_Rand* rand, int* idx, const int* rank,
                                        const double* crowding, int n);
// The higher fitness wins.
void tournament_selection_fitness(int* winners, KIV_Rand* rand, int* idx, const double* fitness, int n);
void tournament_selection_r2(int* winners, KIV_Rand* rand, int* idx, const double* M, int n, int m);
// Returns the winning index itself; fitness needs m + 1 entries, because m is a candidate too.
int tournament_selection_fitness2(const double* fitness, KIV_Rand* rand, int m);
}  // namespace kiv::detail
using kiv::detail::tournament_selection_dominance, kiv::detail::tournament_selection_rank;
using kiv::detail::tournament_selection_rank_crowding, kiv::detail::tournament_selection_fitness;
using kiv::detail::tournament_selection_r2, kiv::detail::tournament_selection_fitness2;
