// NSGA2 after Deb, Pratap, Agarwal and Meyarivan (2002), IEEE TEVC 6(2):182-197.
//
// A generation: two shuffles of the parents give mu binary-tournament
// winners (lower front wins, equal fronts: larger crowding distance wins,
// equal distances: the second of the pair), winners 2k and 2k + 1 make
// offspring mu + 2k and mu + 2k + 1 by SBX and polynomial mutation, then the
// 2 mu rows are sorted into fronts and the mu survivors are the first fronts
// plus the rows of largest crowding distance of the front that does not fit.
// Crowding distances are taken within each front, each objective scaled by
// the front's own range (an objective the front does not spread in adds 0).
// A constrained problem is sorted by constrained domination (KIV_Fronts_run),
// which makes the same tournament the constrained one of the paper.
#include <kiv/algorithms/nsga2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/niche.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include <kiv/lib/variation.h>

const char* const KIV_NSGA2_keys[] = {"pc", "pm", "nc", "nm", nullptr};

namespace {

// Larger distance first; equal distances keep the lower position.
int crowd_desc(const void* a, const void* b) {
    const KIV_SortItem* x = *static_cast<KIV_SortItem* const*>(a);
    const KIV_SortItem* y = *static_cast<KIV_SortItem* const*>(b);
    if (x->key > y->key) return -1;
    if (x->key < y->key) return 1;
    return 0;
}

// Crowding distances of the rows order[b .. e) of F.
void crowding(KIV_NSGA2* alg, const double* F, const int* order, int b, int e, int nobj) {
    KIV_clear(&alg->front);
    for (int j = 0; j < nobj; ++j) {
        alg->lower[j] = KIV_MAXD;
        alg->upper[j] = -KIV_MAXD;
    }
    for (int p = b; p < e; ++p) {
        const int r = order[p];
        KIV_queue(&alg->front, r);
        const double* f = F + static_cast<std::size_t>(r) * nobj;
        for (int j = 0; j < nobj; ++j) {
            if (f[j] < alg->lower[j]) alg->lower[j] = f[j];
            if (f[j] > alg->upper[j]) alg->upper[j] = f[j];
        }
    }
    // A zero range would give 0 / 0; any positive range leaves those terms 0.
    for (int j = 0; j < nobj; ++j)
        if (!(alg->upper[j] > alg->lower[j])) alg->upper[j] = alg->lower[j] + 1.0;
    KIV_crowdingDistance2(alg->crowd.data(), alg->items.data(), F, &alg->front, alg->upper.data(),
                          alg->lower.data(), nobj);
}

// Ranks under constrained domination: the feasible rows by the fast sorting,
// then the infeasible ones one front per distinct CV, ascending. Uses order
// as scratch; returns the number of fronts.
int constrained_ranks(KIV_Fronts* s, const double* F, const double* G, int n, int nobj, int ncon) {
    int* rank = s->rank.data();
    double* cv = s->cv.data();
    int* feasible = s->feasible.data();
    int* infeasible = s->order.data();
    int ninf = 0;
    for (int r = 0; r < n; ++r) {
        const double v = KIV_MOP_violation(G + static_cast<std::size_t>(r) * ncon, ncon);
        cv[r] = std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
        feasible[r] = cv[r] == 0.0 ? 1 : 0;
        if (feasible[r] == 0) infeasible[ninf++] = r;
    }
    int nf = ninf < n ? KIV_FastNDSort_run(&s->nd, rank, F, feasible, n, nobj) : 0;
    std::sort(infeasible, infeasible + ninf,
              [cv](int a, int b) { return cv[a] < cv[b] || (cv[a] == cv[b] && a < b); });
    for (int p = 0; p < ninf; ++p) {
        if (p == 0 || cv[infeasible[p]] != cv[infeasible[p - 1]]) ++nf;
        rank[infeasible[p]] = nf - 1;
    }
    return nf;
}

}  // namespace

void KIV_Fronts_alloc(KIV_Fronts* s, int cap, int nobj) {
    KIV_Fronts_free(s);
    const std::size_t n = static_cast<std::size_t>(cap > 0 ? cap : 0);
    KIV_FastNDSort_alloc(&s->nd, static_cast<int>(n), nobj);
    try {
        s->rank.assign(n, 0);
        s->order.assign(n, 0);
        s->start.assign(n + 2, 0);
        s->cv.assign(n, 0.0);
        s->feasible.assign(n, 0);
    } catch (const std::bad_alloc&) {
        kiv::fatal("Error, not enough memory in the non-dominated sorting.");
    } catch (const std::length_error&) {
        kiv::fatal("Error, not enough memory in the non-dominated sorting.");
    }
    s->cap = static_cast<int>(n);
    s->nfront = 0;
}

void KIV_Fronts_free(KIV_Fronts* s) {
    KIV_FastNDSort_free(&s->nd);
    s->rank = {};
    s->order = {};
    s->start = {};
    s->cv = {};
    s->feasible = {};
    s->cap = 0;
    s->nfront = 0;
}

int KIV_Fronts_run(KIV_Fronts* s, const double* F, int n, int nobj, const double* G, int ncon) {
    if (n > s->cap) kiv::fatalf("Error, %d rows exceed the capacity %d of the non-dominated sorting.", n, s->cap);
    int* rank = s->rank.data();
    int* start = s->start.data();
    int nf = 0;
    if (G == nullptr || ncon <= 0) {
        nf = n > 0 ? KIV_FastNDSort_run(&s->nd, rank, F, nullptr, n, nobj) : 0;
    } else {
        nf = constrained_ranks(s, F, G, n, nobj, ncon);
    }
    // Counting sort of the rows by front, stable, so each front lists ascending rows.
    for (int k = 0; k <= nf + 1; ++k) start[k] = 0;
    for (int r = 0; r < n; ++r) ++start[rank[r] + 2];
    for (int k = 2; k <= nf + 1; ++k) start[k] += start[k - 1];
    for (int r = 0; r < n; ++r) s->order[start[rank[r] + 1]++] = r;
    s->nfront = nf;
    return nf;
}

void KIV_NSGA2_alloc(KIV_NSGA2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    KIV_Parser* parser = param->parser.get();
    KIV_Parser_need_int(parser, &param->mu, "psize");
    KIV_Param_need_variation(param, parser);
    if (param->pm == -1.0) param->pm = 1.0 / mop->nvar;
    KIV_Debug_printf(param->dbg.get(), "pm updated %f", param->pm);
    const int mu = param->mu;
    if (mu % 2 != 0) kiv::fatal("Error, population size must be even.");
    if (mu < 2) kiv::fatal("Error, population size must be at least 2.");

    KIV_Population_alloc(pop, mop, mu, mu);
    const int size = pop->size;
    const int nobj = mop->nobj;
    KIV_Fronts_alloc(&alg->fronts, size, nobj);
    KIV_initList(&alg->survivors, mu + 1);
    KIV_initList(&alg->vacancies, mu + 1);
    KIV_initList(&alg->front, size + 1);
    kiv::working_memory("nsga2", [&] {
        alg->rank.assign(static_cast<std::size_t>(size), 0);
        alg->crowd.assign(static_cast<std::size_t>(size), 0.0);
        alg->idx.assign(static_cast<std::size_t>(mu), 0);
        alg->winners.assign(static_cast<std::size_t>(mu), 0);
        alg->item_store.assign(static_cast<std::size_t>(size), KIV_SortItem{});
        alg->items.resize(static_cast<std::size_t>(size));
        alg->lower.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->upper.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->keep.assign(static_cast<std::size_t>(size), 0);
    });
    for (int r = 0; r < size; ++r) alg->items[r] = &alg->item_store[r];
}

void KIV_NSGA2_select(KIV_NSGA2* alg, const double* F, int n, int mu, int nobj, const double* G, int ncon) {
    KIV_Fronts* s = &alg->fronts;
    KIV_Fronts_run(s, F, n, nobj, G, ncon);
    for (int r = 0; r < n; ++r) alg->keep[r] = 0;
    int kept = 0;
    for (int k = 0; k < s->nfront && kept < mu; ++k) {
        const int b = s->start[k], e = s->start[k + 1];
        crowding(alg, F, s->order.data(), b, e, nobj);
        for (int p = b; p < e; ++p) alg->rank[s->order[p]] = k;
        if (kept + (e - b) <= mu) {
            for (int p = b; p < e; ++p) alg->keep[s->order[p]] = 1;
            kept += e - b;
            continue;
        }
        const int m = e - b;
        for (int i = 0; i < m; ++i) {
            alg->items[i]->idx = s->order[b + i];
            alg->items[i]->key = alg->crowd[s->order[b + i]];
        }
        KIV_stable_sort(alg->items.data(), m, crowd_desc);
        for (int i = 0; kept < mu; ++i, ++kept) alg->keep[static_cast<int>(alg->items[i]->idx)] = 1;
    }
}

void KIV_NSGA2_start(KIV_NSGA2* alg, KIV_Population* pop, KIV_MOP* mop) {
    const int mu = pop->mu;
    KIV_Fronts* s = &alg->fronts;
    KIV_Fronts_run(s, pop->obj.data(), mu, mop->nobj, pop->g.data(), mop->ncon);
    for (int k = 0; k < s->nfront; ++k) {
        crowding(alg, pop->obj.data(), s->order.data(), s->start[k], s->start[k + 1], mop->nobj);
        for (int p = s->start[k]; p < s->start[k + 1]; ++p) alg->rank[s->order[p]] = k;
    }
    // Every run shuffles from the same order, so it depends on its seed alone.
    for (int i = 0; i < mu; ++i) alg->idx[i] = i;
}

void KIV_NSGA2_generation(KIV_NSGA2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    KIV_Rand* rand = param->rand.get();
    const int mu = pop->mu;
    const int half = mu / 2;
    const int nobj = mop->nobj;
    double* F = pop->obj.data();

    tournament_selection_rank_crowding(alg->winners.data(), rand, alg->idx.data(), alg->rank.data(),
                                       alg->crowd.data(), mu);
    tournament_selection_rank_crowding(alg->winners.data() + half, rand, alg->idx.data(), alg->rank.data(),
                                       alg->crowd.data(), mu);
    for (int i = 0; i + 1 < pop->lambda; i += 2) {
        KIV_Param_sbx_pair(param, pop, mop, mu + i, alg->winners[i], alg->winners[i + 1]);
    }
    KIV_Param_evaluate(param, pop, mop, mu, pop->lambda - pop->lambda % 2);

    KIV_NSGA2_select(alg, F, pop->size, mu, nobj, pop->g.data(), mop->ncon);
    KIV_Population_survive(pop, alg->rank.data(), alg->crowd.data(), mop, &alg->survivors, &alg->vacancies,
                           alg->keep.data());
    KIV_Plot_run(param->plot.get(), F, static_cast<int>(mop->feval / mu), 0);
}

void KIV_NSGA2_prun(KIV_NSGA2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* /*mop*/) {
    // The survivors from best to worst: by front, then by crowding distance.
    const int mu = pop->mu;
    for (int r = 0; r < mu; ++r) {
        alg->items[r]->idx = r;
        alg->items[r]->key = alg->crowd[r];
    }
    KIV_stable_sort(alg->items.data(), mu, crowd_desc);
    int pos = 0;
    for (int k = 0; pos < mu; ++k)
        for (int i = 0; i < mu; ++i)
            if (alg->rank[static_cast<int>(alg->items[i]->idx)] == k)
                alg->winners[pos++] = static_cast<int>(alg->items[i]->idx);
    KIV_Param_publish_order(param, alg->winners.data(), mu);
}

void KIV_NSGA2_free(KIV_NSGA2* alg) {
    KIV_Fronts_free(&alg->fronts);
    KIV_freeList(&alg->survivors);
    KIV_freeList(&alg->vacancies);
    KIV_freeList(&alg->front);
    alg->rank = {};
    alg->crowd = {};
    alg->idx = {};
    alg->winners = {};
    alg->item_store = {};
    alg->items = {};
    alg->lower = {};
    alg->upper = {};
    alg->keep = {};
}
