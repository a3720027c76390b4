/*
 * Crossover and mutation for real and bit-string vectors, and binary tournaments for choosing
 * parents. The crossovers fill two children from two parents, while the mutations change one
 * vector in place. The pairwise tournaments shuffle the caller's idx array in place and then write
 * n / 2 winners, so a later call starts from the order the last one left. All of them advance the
 * caller's generator, so adding, dropping or reordering a draw can change every later result for
 * the same seed.
 */
#include <kiv/lib/variation.h>

#include <cmath>

#include <kiv/framework/common.h>
#include <kiv/lib/dominance.h>
#include <kiv/lib/random.h>

namespace {

// Parents closer than this in a variable are copied: the spread factor
// would divide by (almost) zero.
constexpr double kSbxEps = 1.2e-7;

// min(yu, max(yl, v)) with the operand order that maps a non-number to yl,
// so a child never leaves the box.
double clip(double v, double yl, double yu) {
    const double lo = yl < v ? v : yl;
    return lo < yu ? lo : yu;
}

// Turns the uniform draw u into a spread factor that cannot exceed beta. Both branches give 1
// where they meet, at u = 1 / alpha. For beta = 2 and e = 2, alpha is 1.75: u = 0.5 gives
// sqrt(0.875), about 0.94, and u = 1 gives sqrt(1 / 0.25) = 2, which is beta itself.
double sbx_betaq(double beta, double e, double u) {
    const double alpha = 2.0 - std::pow(beta, -e);
    if (u <= 1.0 / alpha) return std::pow(alpha * u, 1.0 / e);
    return std::pow(1.0 / (2.0 - alpha * u), 1.0 / e);
}

// Binary tournament skeleton: shuffle, then one winner per complete pair.
// An odd n leaves its last shuffled entry without an opponent.
template <class Decide>
void tournament(int* winners, KIV_Rand* rand, int* idx, int n, Decide decide) {
    KIV_Rand_shuffle(rand, idx, n);
    for (int i = 0; i < n / 2; ++i) {
        const int a = idx[2 * i];
        const int b = idx[2 * i + 1];
        // Positive means a wins, negative means b wins. The coin is drawn on a tie only, so the
        // number of draws depends on the data.
        const int r = decide(a, b);
        if (r > 0)
            winners[i] = a;
        else if (r < 0)
            winners[i] = b;
        else
            winners[i] = KIV_Rand_flip(rand, 0.5) ? a : b;
    }
}

}  // namespace

void KIV_crossSBX(double* child1, double* child2, const double* parent1, const double* parent2, KIV_Rand* rand,
                  const KIV_MOP* mop, double pc, double eta_c) {
    const int nvar = mop->nvar;
    if (!KIV_Rand_flip(rand, pc)) {
        for (int i = 0; i < nvar; ++i) {
            child1[i] = parent1[i];
            child2[i] = parent2[i];
        }
        return;
    }
    const double e = eta_c + 1.0;
    for (int i = 0; i < nvar; ++i) {
        // The coin stands before the distance test so that it is drawn for each variable; with the
        // operands swapped, close parents would skip a draw and shift the sequence.
        if (!KIV_Rand_flip(rand, 0.5) || std::fabs(parent1[i] - parent2[i]) <= kSbxEps) {
            child1[i] = parent1[i];
            child2[i] = parent2[i];
            continue;
        }
        const double y1 = parent1[i] < parent2[i] ? parent1[i] : parent2[i];
        const double y2 = parent1[i] < parent2[i] ? parent2[i] : parent1[i];
        const double yl = mop->xmin[i];
        const double yu = mop->xmax[i];
        const double d = y2 - y1;
        const double u = KIV_Rand_prob3(rand);

        // beta is chosen so that the widest spread ends on the bound. With y1 = 2, y2 = 4 and yl =
        // 0, d is 2 and beta is 3, so the lowest c1 is 0.5 * (6 - 3 * 2) = 0. The same u serves
        // both children, each with its own bound.
        double betaq = sbx_betaq(1.0 + 2.0 * (y1 - yl) / d, e, u);
        double c1 = 0.5 * ((y1 + y2) - betaq * d);
        betaq = sbx_betaq(1.0 + 2.0 * (yu - y2) / d, e, u);
        double c2 = 0.5 * ((y1 + y2) + betaq * d);
        c1 = clip(c1, yl, yu);
        c2 = clip(c2, yl, yu);

        // c1 comes from the lower side and c2 from the upper; without this swap child1 would get
        // the lower value of each crossed variable.
        if (KIV_Rand_flip(rand, 0.5)) {
            child1[i] = c2;
            child2[i] = c1;
        } else {
            child1[i] = c1;
            child2[i] = c2;
        }
    }
}

void KIV_mutatePolynom(double* x, KIV_Rand* rand, const KIV_MOP* mop, double pm, double eta_m) {
    const double e = eta_m + 1.0;
    for (int i = 0; i < mop->nvar; ++i) {
        if (!KIV_Rand_flip(rand, pm)) continue;
        const double y = x[i];
        const double yl = mop->xmin[i];
        const double yu = mop->xmax[i];
        const double u = KIV_Rand_prob3(rand);
        double dq;
        // dq is the step as a fraction of the range, downwards in this branch and upwards in the
        // other, and 0 at u = 0.5. With y = 2 in [0, 10], xy is 0.8, so u = 0 gives dq = -0.2 and
        // lands on the lower bound.
        if (u <= 0.5) {
            const double xy = 1.0 - (y - yl) / (yu - yl);
            dq = std::pow(2.0 * u + (1.0 - 2.0 * u) * std::pow(xy, e), 1.0 / e) - 1.0;
        } else {
            const double xy = 1.0 - (yu - y) / (yu - yl);
            dq = 1.0 - std::pow(2.0 * (1.0 - u) + 2.0 * (u - 0.5) * std::pow(xy, e), 1.0 / e);
        }
        // If yl, yu and y are all equal, the division above is 0 / 0 and dq is NaN; clip then
        // returns yl, so a fixed variable keeps its value.
        x[i] = clip(y + dq * (yu - yl), yl, yu);
    }
}

void KIV_one_point_crossover(double* child1, double* child2, const double* parent1, const double* parent2,
                             KIV_Rand* rand, const KIV_MOP* mop, double pc) {
    const int len = mop->nbits;
    // k is the number of leading bits exchanged, and 0 leaves plain copies. With len = 5 and k =
    // 2, child1 takes bits 0 and 1 from parent2 and bits 2 to 4 from parent1.
    int k = 0;
    if (KIV_Rand_flip(rand, pc)) k = KIV_Rand_int1(rand, 0, len - 1);
    for (int i = 0; i < len; ++i) {
        if (i < k) {
            child1[i] = parent2[i];
            child2[i] = parent1[i];
        } else {
            child1[i] = parent1[i];
            child2[i] = parent2[i];
        }
    }
}

void KIV_one_bit_mutation(double* x, KIV_Rand* rand, const KIV_MOP* mop) {
    const int len = mop->nbits;
    if (len <= 0) return;  // no bit to flip; the draw would point past the string
    const int k = KIV_Rand_int1(rand, 0, len - 1);
    x[k] = x[k] == 0.0 ? 1.0 : 0.0;
}

void kiv::detail::tournament_selection_dominance(int* winners, KIV_Rand* rand, int* idx, const double* F, int n, int nobj) {
    tournament(winners, rand, idx, n, [&](int a, int b) {
        return KIV_Dominance_strict(F + static_cast<std::size_t>(a) * nobj, F + static_cast<std::size_t>(b) * nobj,
                                    nobj);
    });
}

void kiv::detail::tournament_selection_rank(int* winners, KIV_Rand* rand, int* idx, const int* rank, int n) {
    tournament(winners, rand, idx, n, [&](int a, int b) {
        if (rank[a] < rank[b]) return 1;
        if (rank[a] > rank[b]) return -1;
        return 0;
    });
}

// Unlike the other pairwise tournaments, this one settles a full tie without a coin: equal rank
// and equal crowding give b, so nothing is drawn after the shuffle.
void kiv::detail::tournament_selection_rank_crowding(int* winners, KIV_Rand* rand, int* idx, const int* rank,
                                        const double* crowding, int n) {
    KIV_Rand_shuffle(rand, idx, n);
    for (int i = 0; i < n / 2; ++i) {
        const int a = idx[2 * i];
        const int b = idx[2 * i + 1];
        const bool first = rank[a] < rank[b] || (rank[a] == rank[b] && crowding[a] > crowding[b]);
        winners[i] = first ? a : b;
    }
}

void kiv::detail::tournament_selection_fitness(int* winners, KIV_Rand* rand, int* idx, const double* fitness, int n) {
    tournament(winners, rand, idx, n, [&](int a, int b) {
        if (fitness[a] > fitness[b]) return 1;
        if (fitness[b] > fitness[a]) return -1;
        return 0;
    });
}

void kiv::detail::tournament_selection_r2(int* winners, KIV_Rand* rand, int* idx, const double* M, int n, int m) {
    tournament(winners, rand, idx, n, [&](int a, int b) {
        // M is row-major with m entries per row, and the candidate with the smaller entry against
        // its opponent wins.
        const double ab = M[static_cast<std::size_t>(a) * m + b];
        const double ba = M[static_cast<std::size_t>(b) * m + a];
        if (ba > ab) return 1;
        if (ab > ba) return -1;
        return 0;
    });
}

int kiv::detail::tournament_selection_fitness2(const double* fitness, KIV_Rand* rand, int m) {
    // Candidates are 0..m; with fewer than two the redraw loop would never end.
    if (m <= 0) return 0;
    const int a = KIV_Rand_int1(rand, 0, m);
    // b is redrawn until it differs from a, so the number of draws varies from call to call.
    int b = KIV_Rand_int1(rand, 0, m);
    while (b == a) b = KIV_Rand_int1(rand, 0, m);
    if (fitness[a] > fitness[b]) return a;
    if (fitness[b] > fitness[a]) return b;
    return KIV_Rand_flip(rand, 0.5) ? a : b;
}
