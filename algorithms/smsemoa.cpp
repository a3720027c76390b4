#include <kiv/algorithms/smsemoa.h>

#include <cstddef>
#include <new>
#include <stdexcept>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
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

}  // namespace

int KIV_SMSEMOA_worst(KIV_SMSEMOA* alg, const double* F, int n, int nobj) {
    // A row with an objective that is not a number is compared with nothing:
    // it goes first (the highest such row).
    for (int p = n - 1; p >= 0; --p)
        for (int j = 0; j < nobj; ++j)
            if (F[static_cast<std::size_t>(p) * nobj + j] != F[static_cast<std::size_t>(p) * nobj + j]) return p;
    const int size = last_front(alg, F, n, nobj);
    const int* front = alg->front.data();
    if (size == 1) return front[0];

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

    int worst = -1;
    double least = 0;
    auto consider = [&](int p, double c) {
        if (worst < 0 || c < least || (c == least && p > worst)) {
            worst = p;
            least = c;
        }
    };
    if (nobj <= 3) {
        // The library's sweeps give all contributions at once in O(n log n) each.
        int* mask = alg->mask.data();
        for (int r = 0; r < n; ++r) mask[r] = 0;
        for (int k = 0; k < size; ++k) mask[front[k]] = 1;
        KIV_Hypervolume_contribution(&alg->hv, alg->contrib.data(), F, mask, n, ref);
        for (int k = 0; k < size; ++k) consider(front[k], alg->contrib[front[k]]);
        return worst;
    }

    // From 4 objectives on, the exclusive contribution of p is its box to ref
    // less the volume of the points max(p, q) of the others, of which only
    // the few non-dominated ones count: far cheaper than the volume of the
    // front without p for each member.
    double* L = alg->limit.data();
    for (int k = 0; k < size; ++k) {
        const int p = front[k];
        const double* fp = F + static_cast<std::size_t>(p) * nobj;
        // The candidate is built in the row after the largest possible set.
        double* l = L + static_cast<std::size_t>(n) * nobj;
        int m = 0;
        for (int o = 0; o < size; ++o) {
            if (o == k) continue;
            const double* fq = F + static_cast<std::size_t>(front[o]) * nobj;
            for (int j = 0; j < nobj; ++j) l[j] = fp[j] > fq[j] ? fp[j] : fq[j];
            bool covered = false;
            for (int s = 0; s < m && !covered; ++s)
                covered = weakly_dominates(L + static_cast<std::size_t>(s) * nobj, l, nobj);
            if (covered) continue;
            // Drop the kept points the candidate covers, the last filling each gap.
            for (int s = 0; s < m;) {
                double* ls = L + static_cast<std::size_t>(s) * nobj;
                if (weakly_dominates(l, ls, nobj)) {
                    const double* last = L + static_cast<std::size_t>(m - 1) * nobj;
                    for (int j = 0; j < nobj; ++j) ls[j] = last[j];
                    --m;
                } else {
                    ++s;
                }
            }
            double* slot = L + static_cast<std::size_t>(m) * nobj;
            for (int j = 0; j < nobj; ++j) slot[j] = l[j];
            ++m;
        }
        double box = 1.0;
        for (int j = 0; j < nobj; ++j) box *= ref[j] - fp[j];
        const double c = m > 0 ? box - KIV_Hypervolume_run(&alg->hv, L, nullptr, m, ref) : box;
        alg->contrib[p] = c;
        consider(p, c);
    }
    return worst;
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
    });
    KIV_Hypervolume_free(&alg->hv);
    KIV_Hypervolume_alloc(&alg->hv, n, nobj);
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
    mop->f(mop, F + static_cast<std::size_t>(mu) * nobj, y);

    const int w = KIV_SMSEMOA_worst(alg, F, mu + 1, nobj);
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
    KIV_Hypervolume_free(&alg->hv);
}
