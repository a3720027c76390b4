#include <kiv/algorithms/smsemoa.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/list.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include <kiv/lib/variation.h>

const char* const KIV_SMSEMOA_keys[] = {"pc", "pm", "nc", "nm", nullptr};

namespace {

bool dominates(const double* a, const double* b, int nobj) {
    bool better = false;
    for (int j = 0; j < nobj; ++j) {
        if (a[j] > b[j]) return false;
        if (a[j] < b[j]) better = true;
    }
    return better;
}

bool weakly_dominates(const double* a, const double* b, int nobj) {
    for (int j = 0; j < nobj; ++j)
        if (a[j] > b[j]) return false;
    return true;
}

// Rows of the last non-dominated front into alg->front; returns their number.
int last_front(KIV_SMSEMOA* alg, const double* F, int n, int nobj) {
    unsigned char* dom = alg->dom.data();
    int* ndom = alg->ndom.data();
    for (int p = 0; p < n; ++p) ndom[p] = 0;
    for (int p = 0; p < n; ++p) {
        const double* fp = F + static_cast<std::size_t>(p) * nobj;
        dom[static_cast<std::size_t>(p) * n + p] = 0;
        for (int q = p + 1; q < n; ++q) {
            const double* fq = F + static_cast<std::size_t>(q) * nobj;
            const bool pq = dominates(fp, fq, nobj);
            const bool qp = !pq && dominates(fq, fp, nobj);
            dom[static_cast<std::size_t>(p) * n + q] = pq ? 1 : 0;
            dom[static_cast<std::size_t>(q) * n + p] = qp ? 1 : 0;
            if (pq) ++ndom[q];
            if (qp) ++ndom[p];
        }
    }
    int* front = alg->front.data();
    int* next = alg->next.data();
    int size = 0;
    for (int p = 0; p < n; ++p)
        if (ndom[p] == 0) {
            front[size++] = p;
            alg->rank[p] = 0;
        }
    for (int r = 1;; ++r) {
        int nsize = 0;
        for (int k = 0; k < size; ++k) {
            const unsigned char* row = dom + static_cast<std::size_t>(front[k]) * n;
            for (int q = 0; q < n; ++q)
                if (row[q] != 0 && --ndom[q] == 0) {
                    next[nsize++] = q;
                    alg->rank[q] = r;
                }
        }
        if (nsize == 0) return size;
        for (int k = 0; k < nsize; ++k) front[k] = next[k];
        size = nsize;
    }
}

// p's exclusive contribution from 4 objectives on: its box to ref less the
// volume of the points max(p, q) for the rows q of others[0..m) (skipping
// p), of which only the non-dominated ones are kept. With every other member
// of the front and the front's reference point it is exact; in a smaller box
// with the members that reach into it, a lower bound.
double limit_contribution(KIV_SMSEMOA* alg, const double* F, int nobj, int p, const int* others, int m,
                          double* L, const double* ref) {
    const double* fp = F + static_cast<std::size_t>(p) * nobj;
    // The candidate is built in the row after the largest possible set.
    double* l = L + static_cast<std::size_t>(m) * nobj;
    // A limit point equals p in the objectives where its row is no worse
    // than p: one kept point covers another only if its objectives above p
    // are among the other's, and then only those need comparing. The masks
    // of those objectives (up to 64 objectives) make most tests one AND.
    std::uint64_t* above = alg->above.data();
    const bool masks = nobj <= 64;
    int kept = 0;
    int hint = 0;
    for (int o = 0; o < m; ++o) {
        if (others[o] == p) continue;
        const double* fq = F + static_cast<std::size_t>(others[o]) * nobj;
        std::uint64_t a = 0;
        for (int j = 0; j < nobj; ++j) {
            const bool up = fq[j] > fp[j];
            l[j] = up ? fq[j] : fp[j];
            if (masks && up) a |= std::uint64_t{1} << j;
        }
        // The point that covered the last candidate is tried first (whether
        // some point covers it does not depend on the order of the tests).
        auto covers = [&](int s) {
            return (!masks || (above[s] & ~a) == 0) && weakly_dominates(L + static_cast<std::size_t>(s) * nobj, l, nobj);
        };
        bool covered = hint < kept && covers(hint);
        for (int s = 0; s < kept && !covered; ++s)
            if (covers(s)) {
                covered = true;
                hint = s;
            }
        if (covered) continue;
        // Drop the kept points the candidate covers, the last filling each gap.
        for (int s = 0; s < kept;) {
            double* ls = L + static_cast<std::size_t>(s) * nobj;
            if ((!masks || (a & ~above[s]) == 0) && weakly_dominates(l, ls, nobj)) {
                const double* last = L + static_cast<std::size_t>(kept - 1) * nobj;
                for (int j = 0; j < nobj; ++j) ls[j] = last[j];
                above[s] = above[kept - 1];
                --kept;
            } else {
                ++s;
            }
        }
        double* slot = L + static_cast<std::size_t>(kept) * nobj;
        for (int j = 0; j < nobj; ++j) slot[j] = l[j];
        above[kept] = a;
        ++kept;
    }
    double box = 1.0;
    for (int j = 0; j < nobj; ++j) box *= ref[j] - fp[j];
    return kept > 0 ? box - KIV_Hypervolume_run(&alg->hv, L, nullptr, kept, ref) : box;
}

// The last front into alg->front and the reference point into alg->ref;
// returns the front's size, or -1 - row for a row that goes at once (a row
// with an objective that is not a number, the highest such row).
int prepare(KIV_SMSEMOA* alg, const double* F, int n, int nobj) {
    // A row with an objective that is not a number is compared with nothing:
    // it goes first (the highest such row).
    for (int p = n - 1; p >= 0; --p)
        for (int j = 0; j < nobj; ++j)
            if (F[static_cast<std::size_t>(p) * nobj + j] != F[static_cast<std::size_t>(p) * nobj + j]) return -1 - p;
    const int size = last_front(alg, F, n, nobj);
    const int* front = alg->front.data();
    if (size == 1) return size;

    // Reference point: the last front's worst value in every objective plus 1,
    // so that its extreme members have a contribution too (Beume et al.).
    // Closer or scale-relative points were measured and rejected: they help
    // DTLZ4 a little and cost WFG1 much more (README).
    double* ref = alg->ref.data();
    for (int j = 0; j < nobj; ++j) ref[j] = -KIV_MAXD;
    for (int k = 0; k < size; ++k) {
        const double* f = F + static_cast<std::size_t>(front[k]) * nobj;
        for (int j = 0; j < nobj; ++j)
            if (f[j] > ref[j]) ref[j] = f[j];
    }
    for (int j = 0; j < nobj; ++j) ref[j] += 1.0;
    return size;
}

// The least contributor: the smallest contribution, ties to the highest row.
struct Least {
    int worst = -1;
    double least = 0;
    void consider(int p, double c) {
        if (worst < 0 || c < least || (c == least && p > worst)) {
            worst = p;
            least = c;
        }
    }
};

// Up to 3 objectives: the library's sweeps give all contributions at once in
// O(n log n).
int least_by_sweep(KIV_SMSEMOA* alg, const double* F, int n, int size) {
    const int* front = alg->front.data();
    int* mask = alg->mask.data();
    for (int r = 0; r < n; ++r) mask[r] = 0;
    for (int k = 0; k < size; ++k) mask[front[k]] = 1;
    KIV_Hypervolume_contribution(&alg->hv, alg->contrib.data(), F, mask, n, alg->ref.data());
    Least l;
    for (int k = 0; k < size; ++k) l.consider(front[k], alg->contrib[front[k]]);
    return l.worst;
}

// A bound rules a member out only when it exceeds the least exact value by
// more than this share of the member's box: far above the rounding of either.
constexpr double kBoundMargin = 1e-10;

// Lower bounds on the members' contributions: p's exclusive volume in the box
// from p to, in every objective, the g-th nearest value above p's among the
// others (or the reference point), measured with the members that reach into
// that box. A larger g gives a larger box and a larger bound.
struct Bounds {
    KIV_SMSEMOA* alg;
    const double* F;
    int nobj;
    int size;
    double* columns;  // every objective's values over the front, sorted
    double* corner;

    void sort_columns() {
        const int* front = alg->front.data();
        for (int j = 0; j < nobj; ++j) {
            double* col = columns + static_cast<std::size_t>(j) * size;
            for (int k = 0; k < size; ++k) col[k] = F[static_cast<std::size_t>(front[k]) * nobj + j];
            std::sort(col, col + size);
        }
    }

    double lower(int p, int g) {
        const double* ref = alg->ref.data();
        const int* front = alg->front.data();
        const double* fp = F + static_cast<std::size_t>(p) * nobj;
        for (int j = 0; j < nobj; ++j) {
            const double* col = columns + static_cast<std::size_t>(j) * size;
            const long at = (std::upper_bound(col, col + size, fp[j]) - col) + g - 1;
            corner[j] = at < size && col[at] < ref[j] ? col[at] : ref[j];
        }
        int* near = alg->near.data();
        int m = 0;
        for (int o = 0; o < size; ++o) {
            const int q = front[o];
            if (q == p) continue;
            const double* fq = F + static_cast<std::size_t>(q) * nobj;
            int j = 0;
            while (j < nobj && fq[j] < corner[j]) ++j;
            if (j == nobj) near[m++] = q;
        }
        return limit_contribution(alg, F, nobj, p, near, m, alg->limit.data(), corner);
    }
};

}  // namespace

int KIV_SMSEMOA_worst(KIV_SMSEMOA* alg, const double* F, int n, int nobj) {
    const int size = prepare(alg, F, n, nobj);
    if (size < 0) return -1 - size;
    const int* front = alg->front.data();
    if (size == 1) return front[0];
    if (nobj <= 3) return least_by_sweep(alg, F, n, size);

    // From 4 objectives on: a coarse lower bound on every member's
    // contribution; then, in increasing order of the bounds, each member is
    // ruled out by its bound, or its bound is refined (a box twice as deep)
    // until it is, or its exact contribution is measured.
    const double* ref = alg->ref.data();
    double* lower = alg->bound.data();
    double* columns = alg->gaps.data();
    Bounds b{alg, F, nobj, size, columns, columns + static_cast<std::size_t>(size) * nobj};
    b.sort_columns();
    const int first = std::max(4, size / 4);
    for (int k = 0; k < size; ++k) lower[front[k]] = b.lower(front[k], first);
    int* order = alg->next.data();
    for (int k = 0; k < size; ++k) order[k] = front[k];
    std::sort(order, order + size,
              [lower](int x, int y) { return lower[x] < lower[y] || (lower[x] == lower[y] && x > y); });
    Least l;
    for (int k = 0; k < size; ++k) {
        const int p = order[k];
        const double* fp = F + static_cast<std::size_t>(p) * nobj;
        double box = 1.0;
        for (int j = 0; j < nobj; ++j) box *= ref[j] - fp[j];
        bool out = false;
        for (int g = first; l.worst >= 0; g *= 2) {
            if (lower[p] - kBoundMargin * box > l.least) {
                out = true;
                break;
            }
            if (2 * g >= size) break;
            lower[p] = b.lower(p, 2 * g);
        }
        if (out) {
            alg->contrib[p] = lower[p];
            continue;
        }
        const double c = limit_contribution(alg, F, nobj, p, front, size, alg->limit.data(), ref);
        alg->contrib[p] = c;
        l.consider(p, c);
    }
    return l.worst;
}

int KIV_SMSEMOA_contributions(KIV_SMSEMOA* alg, const double* F, int n, int nobj) {
    const int size = prepare(alg, F, n, nobj);
    if (size < 0) return -1 - size;
    const int* front = alg->front.data();
    if (size == 1) return front[0];
    if (nobj <= 3) return least_by_sweep(alg, F, n, size);
    Least l;
    for (int k = 0; k < size; ++k) {
        const int p = front[k];
        const double c = limit_contribution(alg, F, nobj, p, front, size, alg->limit.data(), alg->ref.data());
        alg->contrib[p] = c;
        l.consider(p, c);
    }
    return l.worst;
}

void KIV_SMSEMOA_load_param(KIV_SMSEMOA* /*alg*/, KIV_Param* param, int nvar) {
    KIV_Parser* parser = param->parser.get();
    if (KIV_Parser_get_int(parser, &param->mu, "psize") == 0)
        kiv::fatal("Error, psize is not defined in the configuration file.");
    KIV_Param_need_variation(param, parser);
    if (param->pm == -1.0) param->pm = 1.0 / nvar;
    KIV_Debug_printf(param->dbg.get(), "pm updated %f", param->pm);
}

void KIV_SMSEMOA_alloc(KIV_SMSEMOA* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    KIV_SMSEMOA_load_param(alg, param, mop->nvar);
    const int mu = param->mu;
    // Mating needs two distinct parents.
    if (mu < 2) kiv::fatal("Error, population size must be at least 2.");
    const int nobj = mop->nobj;
    // Row mu holds the offspring, row mu + 1 the second SBX child, never evaluated.
    KIV_Population_alloc(pop, mop, mu, 2);
    const int n = mu + 1;
    alg->n = n;
    kiv::working_memory("smsemoa", [&] {
        alg->rank.assign(static_cast<std::size_t>(n), 0);
        alg->ndom.assign(static_cast<std::size_t>(n), 0);
        alg->dom.assign(static_cast<std::size_t>(n) * n, 0);
        alg->front.assign(static_cast<std::size_t>(n), 0);
        alg->next.assign(static_cast<std::size_t>(n), 0);
        alg->contrib.assign(static_cast<std::size_t>(n), 0.0);
        alg->mask.assign(static_cast<std::size_t>(n), 0);
        alg->limit.assign(static_cast<std::size_t>(n + 1) * nobj, 0.0);
        alg->ref.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->bound.assign(static_cast<std::size_t>(n), 0.0);
        alg->gaps.assign(static_cast<std::size_t>(n + 1) * nobj, 0.0);
        alg->near.assign(static_cast<std::size_t>(n), 0);
        alg->above.assign(static_cast<std::size_t>(n), 0);
    });
    KIV_Hypervolume_free(&alg->hv);
    KIV_Hypervolume_alloc(&alg->hv, n, nobj);
}

int KIV_SMSEMOA_most_violating(const double* G, int n, int ncon) {
    int worst = -1;
    double most = 0.0;
    for (int r = 0; r < n; ++r) {
        double cv = KIV_MOP_violation(G + static_cast<std::size_t>(r) * ncon, ncon);
        if (std::isnan(cv)) cv = std::numeric_limits<double>::infinity();
        if (cv > 0.0 && cv >= most) {
            most = cv;
            worst = r;
        }
    }
    return worst;
}

void KIV_SMSEMOA_generation(KIV_SMSEMOA* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    KIV_Rand* rand = param->rand.get();
    const int mu = pop->mu;
    const int nvar = mop->nvar;
    const int nobj = mop->nobj;
    double* X = pop->var.data();
    double* F = pop->obj.data();
    double* y = X + static_cast<std::size_t>(mu) * nvar;

    // Uniform parents a != b, SBX, the first child mutated and evaluated.
    const int a = KIV_Rand_int1(rand, 0, mu - 1);
    int b = KIV_Rand_int1(rand, 0, mu - 1);
    while (b == a) b = KIV_Rand_int1(rand, 0, mu - 1);
    KIV_crossSBX(y, y + nvar, X + static_cast<std::size_t>(a) * nvar, X + static_cast<std::size_t>(b) * nvar, rand,
                 mop, param->pc, param->nc);
    KIV_mutatePolynom(y, rand, mop, param->pm, param->nm);
    double* G = mop->ncon > 0 ? pop->g.data() : nullptr;
    KIV_MOP_eval(mop, F + static_cast<std::size_t>(mu) * nobj,
                 G != nullptr ? G + static_cast<std::size_t>(mu) * mop->ncon : nullptr, y);

    int w = G != nullptr ? KIV_SMSEMOA_most_violating(G, mu + 1, mop->ncon) : -1;
    if (w < 0) w = KIV_SMSEMOA_worst(alg, F, mu + 1, nobj);
    if (w != mu) KIV_Population_copy(pop, nullptr, nullptr, mop, w, mu);

    if (mop->feval % mu == 0) KIV_Plot_run(param->plot.get(), F, static_cast<int>(mop->feval / mu), 0);
}

void KIV_SMSEMOA_prun(KIV_SMSEMOA* /*alg*/, KIV_Param* param, KIV_Population* /*pop*/, KIV_MOP* /*mop*/) {
    // No ranking of the survivors is kept: the parallel driver's lists stay empty.
    if (param->worst != nullptr) KIV_clear(param->worst.get());
    if (param->pairs != nullptr) KIV_clear(param->pairs.get());
}

void KIV_SMSEMOA_free(KIV_SMSEMOA* alg) {
    alg->n = 0;
    alg->rank = {};
    alg->ndom = {};
    alg->dom = {};
    alg->front = {};
    alg->next = {};
    alg->contrib = {};
    alg->mask = {};
    alg->limit = {};
    alg->ref = {};
    alg->bound = {};
    alg->gaps = {};
    alg->near = {};
    alg->above = {};
    KIV_Hypervolume_free(&alg->hv);
}
