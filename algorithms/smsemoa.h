// SMSEMOA: a steady-state (mu + 1) algorithm that, after each offspring,
// removes the member of the worst non-dominated front whose exclusive
// hypervolume contribution is smallest; on a constrained problem an
// infeasible member, the largest CV first, goes before any feasible one.
//
//   N. Beume, B. Naujoks, M. Emmerich. SMS-EMOA: Multiobjective selection
//   based on dominated hypervolume. European Journal of Operational Research
//   181(3):1653-1669, 2007.
//   L. While, L. Bradstreet, L. Barone. A Fast Way of Calculating Exact
//   Hypervolumes. IEEE Trans. Evolutionary Computation 16(1):86-95, 2012
//   (a point's exclusive contribution from its non-dominated limit set, the
//   way contributions are computed from 4 objectives on).
#pragma once

#include <cstdint>
#include <vector>

#include <kiv/lib/hypervolume.h>

struct KIV_Param;
struct KIV_Population;
struct KIV_MOP;

// Parameter keys SMSEMOA reads beyond the driver's.
extern const char* const KIV_SMSEMOA_keys[];

struct KIV_SMSEMOA {
    int n = 0;                    // mu + 1 rows take part in the selection
    std::vector<int> rank;        // front of each row, 0 the non-dominated one
    std::vector<int> ndom;        // number of rows dominating each row
    std::vector<unsigned char> dom;  // n x n: row a dominates row b
    std::vector<int> front;       // rows of the current and of the next front
    std::vector<int> next;
    std::vector<double> contrib;  // exclusive contribution per member of the last front
    std::vector<int> mask;        // members of the last front (up to 3 objectives)
    std::vector<double> limit;    // non-dominated limit set of one point (4 and more)
    std::vector<double> ref;      // reference point of the last front
    std::vector<double> bound;    // lower bound on each member's contribution (4 and more)
    std::vector<double> gaps;     // the box of one member's bound, (3 + 1) x nobj
    std::vector<int> near;        // the members reaching into that box
    std::vector<std::uint64_t> above;  // per limit point: the objectives where it exceeds its member
    KIV_Hypervolume hv;
};

void KIV_SMSEMOA_alloc(KIV_SMSEMOA* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_SMSEMOA_load_param(KIV_SMSEMOA* alg, KIV_Param* param, int nvar);
// After a run (KIV_MOEA_prun): no ranking of the survivors is kept, so the
// parallel driver's lists are emptied.
void KIV_SMSEMOA_prun(KIV_SMSEMOA* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_SMSEMOA_free(KIV_SMSEMOA* alg);

// One step: an offspring into row mu, then the removal (exposed so that a
// step's cost and allocations can be measured).
void KIV_SMSEMOA_generation(KIV_SMSEMOA* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
// The row among the n rows of F (n <= mu + 1) that the selection removes:
// the smallest exclusive contribution in the last front, ties to the
// highest row. Fills rank and, for the last front's rows, contrib: the exact
// contribution of every row measured (the removed one among them) and, from
// 4 objectives on, a lower bound above the least for the rows the bounds
// ruled out. A member's bound is its exclusive volume in a small box from it
// (to its third nearest values above it), where few members reach (L.
// Bradstreet, L. While, L. Barone, "Incrementally maximising hypervolume for
// selection in multi-objective evolutionary algorithms", CEC 2007; K.
// Bringmann, T. Friedrich, "Approximating the least hypervolume contributor:
// NP-hard in general, but fast in practice", Theoretical Computer Science
// 425, 2012).
int KIV_SMSEMOA_worst(KIV_SMSEMOA* alg, const double* F, int n, int nobj);
// Feasibility first: the infeasible row of largest CV among the n rows of G
// (n x ncon), ties to the highest row, a CV that is not a number the largest;
// -1 when every row is feasible (the removal then goes by contributions).
int KIV_SMSEMOA_most_violating(const double* G, int n, int ncon);
// The same row from every member's exact contribution (contrib filled for
// the whole last front): the reference the bounds are checked against.
int KIV_SMSEMOA_contributions(KIV_SMSEMOA* alg, const double* F, int n, int nobj);
