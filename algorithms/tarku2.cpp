// TARKU2: survival by R2 ranks over a fixed weight set, with the objectives
// normalized between the run's ideal point and a reference point that moves
// by the history, epsilon and variance rules of update_refpoint. On a
// constrained problem the feasible rows rank first, by their R2 ranks among
// themselves, and the infeasible ones after them by CV; the normalization
// still spans every row.
#include <kiv/algorithms/tarku2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/io.h>
#include <kiv/lib/list.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include <kiv/lib/sort.h>
#include <kiv/lib/variation.h>
#include <kiv/lib/vector.h>

const char* const KIV_TARKU2_keys[] = {"psize", "pc",      "pm",      "nc",    "nm",
                                       "wfile", "max_hist", "epsilon", "alpha", nullptr};

namespace {

double largest(const double* v, int n) {
    double m = -KIV_MAXD;
    for (int j = 0; j < n; ++j)
        if (v[j] > m) m = v[j];
    return m;
}

// Orders items by ascending rank, stably, and keeps the row order on ties.
void sort_by_rank(KIV_TARKU2* alg, int n) {
    for (int r = 0; r < n; ++r) {
        alg->items[r]->idx = r;
        alg->items[r]->key = alg->rank[r];
    }
    KIV_stable_sort(alg->items.data(), n, KIV_compare_asc);
}

// Order of the R2 ranking for one weight vector: utility, then norm, then row.
// Rows are offered in ascending order, so a row never precedes an equal one.
inline bool before(double u, double norm, double tu, double tnorm) {
    return u < tu || (u == tu && norm < tnorm);
}

// Ranks over the first K positions of every weight's order. Returns how many
// rows reached a position within K.
int rank_within(KIV_TARKU2* alg, int n, int K) {
    const int nobj = alg->utl.nobj;
    double* rank = alg->rank.data();
    const double* fnorm = alg->fnorm.data();
    const double* F = alg->normf.data();
    double* u = alg->util.data();
    int* top = alg->top.data();
    double* T = alg->normt.data();
    for (int i = 0; i < n; ++i) {
        rank[i] = KIV_MAXD;
        for (int k = 0; k < nobj; ++k)
            T[static_cast<std::size_t>(k) * n + i] = F[static_cast<std::size_t>(i) * nobj + k];
    }

    for (int w = 0; w < alg->wsize; ++w) {
        // The asf over column-major objectives (contiguous rows per objective),
        // with the zero weights replaced once at creation. The maximum is taken
        // in another order than the row's, which leaves its value unchanged.
        const double* wd = alg->wdiv.data() + static_cast<std::size_t>(w) * nobj;
        for (int j = 0; j < n; ++j) u[j] = 0.0;
        for (int k = 0; k < nobj; ++k) {
            const double* col = T + static_cast<std::size_t>(k) * n;
            const double d = wd[k];
            for (int j = 0; j < n; ++j) {
                const double t = std::fabs(col[j]) / d;
                u[j] = t > u[j] ? t : u[j];
            }
        }
        // The K leading rows, kept sorted by insertion.
        int len = 0;
        for (int j = 0; j < n; ++j) {
            if (len == K) {
                const int last = top[K - 1];
                if (!before(u[j], fnorm[j], u[last], fnorm[last])) continue;
                --len;
            }
            int p = len;
            while (p > 0 && before(u[j], fnorm[j], u[top[p - 1]], fnorm[top[p - 1]])) {
                top[p] = top[p - 1];
                --p;
            }
            top[p] = j;
            ++len;
        }
        for (int k = 0; k < len; ++k)
            if (rank[top[k]] > k + 1) rank[top[k]] = k + 1;
    }
    int reached = 0;
    for (int i = 0; i < n; ++i) {
        if (rank[i] <= K) {
            ++reached;
        } else {
            rank[i] = K + 1;
        }
    }
    return reached;
}

}  // namespace

int KIV_TARKU2_rank(KIV_TARKU2* alg, int n, int mu) {
    bool nan = false;
    for (int i = 0; i < n; ++i) {
        alg->fnorm[i] = KIV_vnorm(alg->normf.data() + static_cast<std::size_t>(i) * alg->utl.nobj, alg->utl.nobj, 2);
        if (alg->fnorm[i] != alg->fnorm[i]) nan = true;
    }
    // A norm that is not a number leaves no strict order to select by; the
    // window is worked out for the asf, the function TARKU2 always uses.
    if (!nan && alg->wsize > 0 && alg->utl.fn == KIV_Utility_asf) {
        // Survivors rarely reach past the first few positions of any weight's
        // order; widen the window only when fewer than mu rows fall inside it.
        for (int K = 8; K < n; K *= 2)
            if (rank_within(alg, n, K) >= mu) return K;
    }
    KIV_r2_ranking(alg->rank.data(), alg->items.data(), alg->fnorm.data(), nullptr, alg->normf.data(), n,
                   alg->W.data(), alg->wsize, &alg->utl);
    return n;
}

void KIV_TARKU2_rank_constrained(KIV_TARKU2* alg, const double* G, int ncon, int n, int mu) {
    const int nobj = alg->utl.nobj;
    int* rows = alg->feasible.data();
    double* cv = alg->cv.data();
    int nf = 0, ni = 0;
    for (int r = 0; r < n; ++r) {
        const double v = KIV_MOP_violation(G + static_cast<std::size_t>(r) * ncon, ncon);
        cv[r] = std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
        if (cv[r] == 0.0) rows[nf++] = r;
    }
    if (nf == n) {
        KIV_TARKU2_rank(alg, n, mu);
        return;
    }
    for (int r = 0; r < n; ++r)
        if (cv[r] != 0.0) rows[nf + ni++] = r;
    // The feasible rows' R2 ranks among themselves, on their rows packed.
    if (nf > 0) {
        for (int k = 0; k < nf; ++k)
            for (int j = 0; j < nobj; ++j)
                alg->normc[static_cast<std::size_t>(k) * nobj + j] =
                    alg->normf[static_cast<std::size_t>(rows[k]) * nobj + j];
        alg->normf.swap(alg->normc);
        KIV_TARKU2_rank(alg, nf, mu < nf ? mu : nf);
        alg->normf.swap(alg->normc);
        // Back to their rows; rows[k] >= k, so no rank is overwritten before it is read.
        for (int k = nf - 1; k >= 0; --k) alg->rank[rows[k]] = alg->rank[k];
    }
    // Above every feasible rank (at most n): the infeasible ones by CV.
    int* inf = rows + nf;
    std::sort(inf, inf + ni, [cv](int a, int b) { return cv[a] < cv[b] || (cv[a] == cv[b] && a < b); });
    double level = n + 1;
    for (int p = 0; p < ni; ++p) {
        if (p > 0 && cv[inf[p]] != cv[inf[p - 1]]) level += 1;
        alg->rank[inf[p]] = level;
    }
}

void KIV_TARKU2_load_param(KIV_TARKU2* alg, KIV_Param* param, int nvar) {
    KIV_Parser* parser = param->parser.get();
    KIV_Parser_need_int(parser, &param->mu, "psize");
    KIV_Param_need_variation(param, parser);
    if (param->pm == -1.0) param->pm = 1.0 / nvar;
    KIV_Debug_printf(param->dbg.get(), "pm updated %f", param->pm);
    if (KIV_Parser_get_char(parser, &alg->wfile, "wfile") == 0)
        kiv::fatal("Error, wfile is not defined in the configuration file.");
    KIV_Parser_need_int(parser, &alg->max_hist, "max_hist");
    KIV_Parser_need_double(parser, &alg->epsilon, "epsilon");
    KIV_Parser_need_double(parser, &alg->alpha, "alpha");
}

void KIV_TARKU2_alloc(KIV_TARKU2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    alg->wfile.clear();
    alg->gen = 0;
    KIV_TARKU2_load_param(alg, param, mop->nvar);
    const int mu = param->mu;
    if (mu % 2 != 0) kiv::fatal("Error, population size must be even.");
    // Mating needs two distinct parents and the history a column to write.
    if (mu < 2) kiv::fatal("Error, population size must be at least 2.");
    if (alg->max_hist < 1) kiv::fatal("Error, max_hist must be at least 1.");

    KIV_Population_alloc(pop, mop, mu, mu);
    const int size = pop->size;
    const int nobj = mop->nobj;

    // One node more than the queues ever hold: a pool that is filled to the
    // last node stops being searched, and later nodes would come from the heap.
    KIV_initList(&alg->survivors, mu + 1);
    KIV_initList(&alg->vacancies, mu + 1);

    kiv::working_memory("tarku2", [&] {
        alg->normf.assign(static_cast<std::size_t>(size) * nobj, 0.0);
        alg->rank.assign(static_cast<std::size_t>(size), 0.0);
        alg->fnorm.assign(static_cast<std::size_t>(size), 0.0);
        alg->item_store.assign(static_cast<std::size_t>(size), KIV_SortItem{});
        alg->items.resize(static_cast<std::size_t>(size));
        if (mop->ncon > 0) {
            alg->normc.assign(static_cast<std::size_t>(size) * nobj, 0.0);
            alg->cv.assign(static_cast<std::size_t>(size), 0.0);
            alg->feasible.assign(static_cast<std::size_t>(size), 0);
        }
    });
    for (int r = 0; r < size; ++r) alg->items[r] = &alg->item_store[r];
    alg->nitems = size;

    alg->W.clear();
    alg->wsize = 0;
    int cols = nobj;
    KIV_File_read(&alg->W, &alg->wsize, &cols, alg->wfile.c_str(), 0);

    kiv::working_memory("tarku2", [&] {
        // The population is still all zeros, so both bounds start at the origin.
        alg->zmin.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->zref.assign(static_cast<std::size_t>(nobj), 0.0);
        KIV_maxminBound(alg->zref.data(), alg->zmin.data(), pop->obj.data(), nullptr, mu, nobj);

        alg->zideal.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->fmin.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->fmax.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->hist.assign(static_cast<std::size_t>(nobj) * alg->max_hist, 0.0);
        alg->hold.assign(static_cast<std::size_t>(nobj), 0);
    });

    KIV_Utility_alloc(&alg->utl, nobj, "asf");
    kiv::working_memory("tarku2", [&] {
        alg->wdiv = alg->W;
        for (double& w : alg->wdiv)
            if (w == 0.0) w = 0.01;
        alg->util.assign(static_cast<std::size_t>(size), 0.0);
        alg->normt.assign(static_cast<std::size_t>(size) * nobj, 0.0);
        alg->top.assign(static_cast<std::size_t>(size), 0);
        alg->keep.assign(static_cast<std::size_t>(size), 0);
    });
}

void kiv::detail::update_refpoint(KIV_TARKU2* alg, KIV_Param* /*param*/, const double* F, int mu, int nobj) {
    const int H = alg->max_hist;
    const int g = alg->gen;
    double* fmin = alg->fmin.data();
    double* fmax = alg->fmax.data();
    double* zmin = alg->zmin.data();
    double* zref = alg->zref.data();
    double* zideal = alg->zideal.data();
    double* hist = alg->hist.data();
    int* hold = alg->hold.data();

    // 1.-2. The run's best values; zmin follows only an improvement.
    for (int j = 0; j < nobj; ++j) fmin[j] = KIV_MAXD;
    for (int r = 0; r < 2 * mu; ++r) {
        const double* f = F + static_cast<std::size_t>(r) * nobj;
        for (int j = 0; j < nobj; ++j)
            if (fmin[j] > f[j]) fmin[j] = f[j];
    }
    for (int j = 0; j < nobj; ++j) {
        if (zideal[j] > fmin[j]) {
            zideal[j] = fmin[j];
            zmin[j] = fmin[j];
        }
    }

    // 3.-4. The parents' worst values go into the history rings.
    for (int j = 0; j < nobj; ++j) fmax[j] = -KIV_MAXD;
    for (int r = 0; r < mu; ++r) {
        const double* f = F + static_cast<std::size_t>(r) * nobj;
        for (int j = 0; j < nobj; ++j)
            if (fmax[j] < f[j]) fmax[j] = f[j];
    }
    for (int j = 0; j < nobj; ++j) hist[static_cast<std::size_t>(j) * H + g % H] = fmax[j];

    // 5. Once the rings are full, move the reference point.
    if (g >= H - 1) {
        for (int j = 0; j < nobj; ++j) {
            const double* h = hist + static_cast<std::size_t>(j) * H;
            double sum = 0;
            for (int k = 0; k < H; ++k) sum += h[k];
            const double m = sum / H;
            double v = 0;
            for (int k = 0; k < H; ++k) v += (h[k] - m) * (h[k] - m);
            v /= H;

            if (v > alg->alpha) {
                const double top = largest(fmax, nobj);
                for (int i = 0; i < nobj; ++i) zref[i] = top;
                break;
            }
            if (std::fabs(zref[j] - zmin[j]) < alg->epsilon) {
                zref[j] = largest(zref, nobj);
                hold[j] = H;
            } else if (fmax[j] > zref[j]) {
                zref[j] = fmax[j] + std::fabs(fmax[j] - zref[j]);
                hold[j] = H;
            } else if (v == 0.0 && (m >= fmax[j] || fmax[j] - m > alg->epsilon)) {
                if (hold[j] == 0) {
                    zref[j] = (largest(h, H) + zref[j]) * 0.5;
                    hold[j] = H;
                }
            }
            if (hold[j] > 0) hold[j] -= 1;
        }
    }
    alg->gen = g + 1;
}

void KIV_TARKU2_start(KIV_TARKU2* alg, const KIV_Population* pop, const KIV_MOP* mop) {
    const int nobj = mop->nobj;
    const int H = alg->max_hist;
    for (int j = 0; j < nobj; ++j) {
        alg->zideal[j] = KIV_MAXD;
        alg->zref[j] = -KIV_MAXD;
    }
    for (int r = 0; r < pop->mu; ++r) {
        const double* f = pop->obj.data() + static_cast<std::size_t>(r) * nobj;
        for (int j = 0; j < nobj; ++j) {
            if (alg->zideal[j] > f[j]) alg->zideal[j] = f[j];
            if (f[j] > alg->zref[j]) alg->zref[j] = f[j];
        }
    }
    for (int j = 0; j < nobj; ++j) alg->hist[static_cast<std::size_t>(j) * H] = alg->zref[j];
}

void KIV_TARKU2_generation(KIV_TARKU2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    KIV_Rand* rand = param->rand.get();
    const int mu = pop->mu;
    const int size = pop->size;
    const int nobj = mop->nobj;
    double* F = pop->obj.data();

    // a. Offspring: uniform parents a != b, SBX, mutation of each child; then
    // their evaluation.
    for (int i = 0; i < pop->lambda; i += 2) {
        const int a = KIV_Rand_int1(rand, 0, mu - 1);
        int b = KIV_Rand_int1(rand, 0, mu - 1);
        while (b == a) b = KIV_Rand_int1(rand, 0, mu - 1);
        KIV_Param_sbx_pair(param, pop, mop, mu + i, a, b);
    }
    KIV_Param_evaluate(param, pop, mop, mu, pop->lambda);

    // b.-d. Reference point, normalization and the R2 ranking of all rows.
    update_refpoint(alg, param, F, mu, nobj);
    KIV_normalize(alg->normf.data(), F, nullptr, size, alg->zmin.data(), alg->zref.data(), nobj);
    if (mop->ncon > 0)
        KIV_TARKU2_rank_constrained(alg, pop->g.data(), mop->ncon, size, mu);
    else
        KIV_TARKU2_rank(alg, size, mu);

    // e.-g. The mu best ranks survive; parents win ties against offspring.
    sort_by_rank(alg, size);
    for (int r = 0; r < size; ++r) alg->keep[r] = 0;
    for (int p = 0; p < mu; ++p) alg->keep[static_cast<int>(alg->items[p]->idx)] = 1;
    KIV_Population_survive(pop, nullptr, alg->rank.data(), mop, &alg->survivors, &alg->vacancies,
                           alg->keep.data());

    // h. Progress plot.
    KIV_Plot_run(param->plot.get(), F, static_cast<int>(mop->feval / mu), 0);
}

void KIV_TARKU2_prun(KIV_TARKU2* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* /*mop*/) {
    const int mu = pop->mu;
    sort_by_rank(alg, mu);
    // The lists belong to a parallel driver; without them there is nothing to fill.
    if (param->worst != nullptr) {
        KIV_clear(param->worst.get());
        const int n = param->nworst < mu ? param->nworst : mu;
        for (int i = 0; i < n; ++i) KIV_queue(param->worst.get(), static_cast<int>(alg->items[mu - 1 - i]->idx));
    }
    if (param->pairs != nullptr) {
        KIV_clear(param->pairs.get());
        int n = param->npairs / 2;
        if (n > mu) n = mu;
        for (int i = 0; i < n; ++i) {
            KIV_queue(param->pairs.get(), static_cast<int>(alg->items[i]->idx));
            KIV_queue(param->pairs.get(), static_cast<int>(alg->items[mu - 1 - i]->idx));
        }
    }
}

void KIV_TARKU2_free(KIV_TARKU2* alg) {
    *alg = KIV_TARKU2{};
}
