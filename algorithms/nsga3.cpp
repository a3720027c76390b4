// NSGA3 after Deb and Jain (2014), IEEE TEVC 18(4):577-601.
//
// Choices the paper leaves open, made here:
// - Mating, the paper's "random parent selection": a shuffle of the mu
//   parents (from 0..mu-1 every generation), paired in order, so every parent
//   mates once; two draws with replacement per pair lost diversity on DTLZ3
//   (fewer runs reached the front at 30 000 evaluations than DEAP's).
// - The ideal point is the smallest value per objective seen in the run
//   (the paper's union of the S_tau); it restarts with every run.
// - Extreme point of axis i: the member of S_t minimizing the ASF
//   max_j t_j / w_j with w_i = 1 and the other weights 1e-6 (first one on
//   ties), taken from S_t alone.
// - Intercepts: the hyperplane through the M extreme points, solved by
//   Gaussian elimination with partial pivoting. It counts as degenerate when
//   a pivot is below 1e-12 times the largest entry, or when an intercept is
//   not finite or not above 1e-6. A safeguard the paper does not have: an
//   intercept beyond the largest translated value of S_t in its objective
//   is cut back to it (extreme points off the axes, as on the deceptive
//   WFG5, tilt the plane far beyond the population; taking the front's
//   nadir for every objective then, as DEAP does, stalls the convergence
//   on 10-objective DTLZ1/DTLZ3 and moves the points off their reference
//   lines on DTLZ2/DTLZ4). When the plane is
//   degenerate each intercept is the largest translated value of the
//   non-dominated front in that objective (the front's nadir); where that
//   is not above 1e-6 either, the largest of S_t; where even that is not, 1.
// - Association: the reference line at the smallest perpendicular distance,
//   the lowest-numbered one on ties.
// - Niching: reference points without a member in the last front are left
//   out at once (the paper drops them when they are drawn). Each pick draws
//   one of the active points of least niche count uniformly (one draw even
//   when there is a single one); with niche count 0 it takes the member
//   nearest to the line (the lowest row on ties), otherwise a member drawn
//   uniformly (one draw).
// - Constrained problems (part II): the sorting follows constrained
//   domination, and mating takes mu tournament winners from two
//   permutations of the parents met in pairs (as NSGA2's tournaments): the
//   feasible one over an infeasible one, the smaller CV between infeasible
//   ones, and a fair draw between two feasible ones or two of equal CV.
//   Unconstrained problems keep the permutation above and its draws.
// - When the fronts fill exactly mu rows no normalization is made.
#include <kiv/algorithms/nsga3.h>

#include <cmath>
#include <cstddef>
#include <new>
#include <stdexcept>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include <kiv/lib/variation.h>

const char* const KIV_NSGA3_keys[] = {"pc", "pm", "nc", "nm", "wfile", nullptr};

namespace {

constexpr double kAxisWeight = 1e-6;  // the other weights of an axis's ASF
constexpr double kTiny = 1e-6;        // an intercept must exceed this

// Solves E b = 1 for the nobj extreme points (rows of E) and writes the
// intercepts 1 / b_i. Returns 0 when the hyperplane is degenerate.
int hyperplane(KIV_NSGA3* alg, int nobj) {
    const int w = nobj + 1;
    double* A = alg->A.data();
    double big = 0;
    for (int i = 0; i < nobj; ++i) {
        for (int j = 0; j < nobj; ++j) {
            const double v = alg->extreme[static_cast<std::size_t>(i) * nobj + j];
            A[i * w + j] = v;
            if (std::fabs(v) > big) big = std::fabs(v);
        }
        A[i * w + nobj] = 1.0;
    }
    if (!(big > 0) || !std::isfinite(big)) return 0;
    for (int c = 0; c < nobj; ++c) {
        int piv = c;
        for (int r = c + 1; r < nobj; ++r)
            if (std::fabs(A[r * w + c]) > std::fabs(A[piv * w + c])) piv = r;
        if (!(std::fabs(A[piv * w + c]) > 1e-12 * big)) return 0;
        if (piv != c)
            for (int j = 0; j < w; ++j) {
                const double t = A[c * w + j];
                A[c * w + j] = A[piv * w + j];
                A[piv * w + j] = t;
            }
        for (int r = c + 1; r < nobj; ++r) {
            const double f = A[r * w + c] / A[c * w + c];
            if (f == 0) continue;
            for (int j = c; j < w; ++j) A[r * w + j] -= f * A[c * w + j];
        }
    }
    for (int c = nobj - 1; c >= 0; --c) {
        double v = A[c * w + nobj];
        for (int j = c + 1; j < nobj; ++j) v -= A[c * w + j] * A[j * w + nobj];
        A[c * w + nobj] = v / A[c * w + c];
    }
    for (int i = 0; i < nobj; ++i) {
        const double a = 1.0 / A[i * w + nobj];
        if (!std::isfinite(a) || !(a > kTiny)) return 0;
        alg->intercept[i] = a;
    }
    return 1;
}

}  // namespace

void KIV_NSGA3_alloc(KIV_NSGA3* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    KIV_Parser* parser = param->parser.get();
    KIV_Parser_need_int(parser, &param->mu, "psize");
    KIV_Param_need_variation(param, parser);
    if (param->pm == -1.0) param->pm = 1.0 / mop->nvar;
    KIV_Debug_printf(param->dbg.get(), "pm updated %f", param->pm);
    alg->wfile.clear();
    if (KIV_Parser_get_char(parser, &alg->wfile, "wfile") == 0)
        kiv::fatal("Error, wfile is not defined in the configuration file.");
    const int mu = param->mu;
    if (mu % 2 != 0) kiv::fatal("Error, population size must be even.");
    if (mu < 2) kiv::fatal("Error, population size must be at least 2.");

    KIV_Population_alloc(pop, mop, mu, mu);
    const int size = pop->size;
    const int nobj = mop->nobj;

    alg->W.clear();
    alg->wsize = 0;
    int cols = nobj;
    KIV_File_read(&alg->W, &alg->wsize, &cols, alg->wfile.c_str(), 0);
    const int H = alg->wsize;

    KIV_Fronts_alloc(&alg->fronts, size, nobj);
    KIV_initList(&alg->survivors, mu + 1);
    KIV_initList(&alg->vacancies, mu + 1);
    kiv::working_memory("nsga3", [&] {
        alg->wnorm2.assign(static_cast<std::size_t>(H), 0.0);
        alg->zideal.assign(static_cast<std::size_t>(nobj), KIV_MAXD);
        alg->intercept.assign(static_cast<std::size_t>(nobj), 1.0);
        alg->extreme.assign(static_cast<std::size_t>(nobj) * nobj, 0.0);
        alg->A.assign(static_cast<std::size_t>(nobj) * (nobj + 1), 0.0);
        alg->worst.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->normf.assign(static_cast<std::size_t>(size) * nobj, 0.0);
        alg->assoc.assign(static_cast<std::size_t>(size), 0);
        alg->dist.assign(static_cast<std::size_t>(size), 0.0);
        alg->rho.assign(static_cast<std::size_t>(H), 0);
        alg->bstart.assign(static_cast<std::size_t>(H) + 1, 0);
        alg->blen.assign(static_cast<std::size_t>(H), 0);
        alg->bucket.assign(static_cast<std::size_t>(size), 0);
        alg->active.assign(static_cast<std::size_t>(H), 0);
        alg->keep.assign(static_cast<std::size_t>(size), 0);
        alg->rank.assign(static_cast<std::size_t>(size), 0);
        alg->idx.assign(static_cast<std::size_t>(mu), 0);
        alg->mates.assign(static_cast<std::size_t>(mu), 0);
    });
    for (int j = 0; j < H; ++j) {
        double s = 0;
        for (int k = 0; k < nobj; ++k) {
            const double v = alg->W[static_cast<std::size_t>(j) * nobj + k];
            s += v * v;
        }
        // A zero direction has no line to measure distances to.
        if (!(s > 0) || !std::isfinite(s))
            kiv::fatalf("Error, reference point %d of %s is not a direction.", j + 1, alg->wfile.c_str());
        alg->wnorm2[j] = s;
    }
}

int KIV_NSGA3_normalize(KIV_NSGA3* alg, const double* F, const int* order, int ns, int nfirst, int nobj) {
    double* z = alg->zideal.data();
    for (int p = 0; p < ns; ++p) {
        const double* f = F + static_cast<std::size_t>(order[p]) * nobj;
        for (int j = 0; j < nobj; ++j)
            if (f[j] < z[j]) z[j] = f[j];
    }
    // Extreme point of each axis: the least achievement of the translated row.
    for (int i = 0; i < nobj; ++i) {
        double best = KIV_MAXD;
        int arg = order[0];
        for (int p = 0; p < ns; ++p) {
            const double* f = F + static_cast<std::size_t>(order[p]) * nobj;
            double m = -KIV_MAXD;
            for (int j = 0; j < nobj; ++j) {
                const double t = (f[j] - z[j]) / (j == i ? 1.0 : kAxisWeight);
                if (t > m) m = t;
            }
            if (m < best) {
                best = m;
                arg = order[p];
            }
        }
        const double* f = F + static_cast<std::size_t>(arg) * nobj;
        for (int j = 0; j < nobj; ++j) alg->extreme[static_cast<std::size_t>(i) * nobj + j] = f[j] - z[j];
    }
    alg->degenerate = hyperplane(alg, nobj) ? 0 : 1;
    if (!alg->degenerate) {
        // A plane through extremes that lie off the axes can cut them far
        // beyond the population; no intercept exceeds the range of S_t.
        for (int j = 0; j < nobj; ++j) alg->worst[j] = -KIV_MAXD;
        for (int p = 0; p < ns; ++p) {
            const double* f = F + static_cast<std::size_t>(order[p]) * nobj;
            for (int j = 0; j < nobj; ++j)
                if (f[j] - z[j] > alg->worst[j]) alg->worst[j] = f[j] - z[j];
        }
        for (int j = 0; j < nobj; ++j)
            if (alg->worst[j] > kTiny && alg->intercept[j] > alg->worst[j]) alg->intercept[j] = alg->worst[j];
    } else {
        // The nadir of the non-dominated front, then of all of S_t, then 1.
        for (int j = 0; j < nobj; ++j) alg->intercept[j] = 0.0;
        for (int pass = 0; pass < 2; ++pass) {
            const int upto = pass == 0 ? nfirst : ns;
            for (int j = 0; j < nobj; ++j) alg->worst[j] = -KIV_MAXD;
            for (int p = 0; p < upto; ++p) {
                const double* f = F + static_cast<std::size_t>(order[p]) * nobj;
                for (int j = 0; j < nobj; ++j)
                    if (f[j] - z[j] > alg->worst[j]) alg->worst[j] = f[j] - z[j];
            }
            for (int j = 0; j < nobj; ++j)
                if (alg->intercept[j] == 0.0 && alg->worst[j] > kTiny) alg->intercept[j] = alg->worst[j];
        }
        for (int j = 0; j < nobj; ++j)
            if (alg->intercept[j] == 0.0) alg->intercept[j] = 1.0;
    }
    for (int p = 0; p < ns; ++p) {
        const std::size_t r = static_cast<std::size_t>(order[p]);
        for (int j = 0; j < nobj; ++j) alg->normf[r * nobj + j] = (F[r * nobj + j] - z[j]) / alg->intercept[j];
    }
    return alg->degenerate;
}

void KIV_NSGA3_select(KIV_NSGA3* alg, KIV_Rand* rand, const double* F, int n, int mu, int nobj, const double* G,
                      int ncon) {
    KIV_Fronts* s = &alg->fronts;
    KIV_Fronts_run(s, F, n, nobj, G, ncon);
    const int* order = s->order.data();
    for (int r = 0; r < n; ++r) {
        alg->keep[r] = 0;
        alg->rank[r] = s->rank[r];
    }
    // S_t: the fronts up to the first one that reaches mu rows.
    int l = 0;
    while (l < s->nfront && s->start[l + 1] < mu) ++l;
    const int lb = s->start[l];
    const int ns = s->start[l + 1];
    for (int p = 0; p < lb; ++p) alg->keep[order[p]] = 1;
    if (ns == mu) {
        for (int p = lb; p < ns; ++p) alg->keep[order[p]] = 1;
        return;
    }

    KIV_NSGA3_normalize(alg, F, order, ns, s->start[1], nobj);

    // Association of every row of S_t with its nearest reference line.
    const int H = alg->wsize;
    const double* W = alg->W.data();
    for (int p = 0; p < ns; ++p) {
        const std::size_t r = static_cast<std::size_t>(order[p]);
        const double* f = alg->normf.data() + r * nobj;
        double best = KIV_MAXD;
        int arg = 0;
        for (int j = 0; j < H; ++j) {
            const double* w = W + static_cast<std::size_t>(j) * nobj;
            double dot = 0;
            for (int k = 0; k < nobj; ++k) dot += f[k] * w[k];
            const double t = dot / alg->wnorm2[j];
            double d2 = 0;
            for (int k = 0; k < nobj; ++k) {
                const double e = f[k] - t * w[k];
                d2 += e * e;
            }
            if (d2 < best) {
                best = d2;
                arg = j;
            }
        }
        alg->assoc[r] = arg;
        alg->dist[r] = std::sqrt(best);
    }

    // Niche counts of the rows kept whole; the last front's rows by reference point.
    int* rho = alg->rho.data();
    int* blen = alg->blen.data();
    int* bstart = alg->bstart.data();
    for (int j = 0; j < H; ++j) rho[j] = blen[j] = 0;
    for (int p = 0; p < lb; ++p) ++rho[alg->assoc[order[p]]];
    for (int p = lb; p < ns; ++p) ++blen[alg->assoc[order[p]]];
    bstart[0] = 0;
    for (int j = 0; j < H; ++j) bstart[j + 1] = bstart[j] + blen[j];
    for (int j = 0; j < H; ++j) blen[j] = 0;
    for (int p = lb; p < ns; ++p) {
        const int j = alg->assoc[order[p]];
        alg->bucket[bstart[j] + blen[j]++] = order[p];
    }
    int nactive = 0;
    for (int j = 0; j < H; ++j)
        if (blen[j] > 0) alg->active[nactive++] = j;

    for (int kept = lb; kept < mu; ++kept) {
        int least = 0x7fffffff, count = 0;
        for (int a = 0; a < nactive; ++a) {
            const int r = rho[alg->active[a]];
            if (r < least) {
                least = r;
                count = 1;
            } else if (r == least) {
                ++count;
            }
        }
        int pick = KIV_Rand_int1(rand, 0, count - 1);
        int a = 0;
        for (;; ++a)
            if (rho[alg->active[a]] == least && pick-- == 0) break;
        const int j = alg->active[a];
        int* members = alg->bucket.data() + bstart[j];
        int m = 0;
        if (rho[j] == 0) {
            for (int i = 1; i < blen[j]; ++i) {
                const double di = alg->dist[members[i]], dm = alg->dist[members[m]];
                if (di < dm || (di == dm && members[i] < members[m])) m = i;
            }
        } else {
            m = KIV_Rand_int1(rand, 0, blen[j] - 1);
        }
        alg->keep[members[m]] = 1;
        members[m] = members[--blen[j]];
        ++rho[j];
        if (blen[j] == 0) {
            for (int b = a + 1; b < nactive; ++b) alg->active[b - 1] = alg->active[b];
            --nactive;
        }
    }
}

void KIV_NSGA3_tournaments(int* winners, KIV_Rand* rand, int* idx, const double* G, int mu, int ncon) {
    const int half = mu / 2;
    for (int round = 0; round < 2; ++round) {
        // Each round: a fresh permutation of the parents, met in pairs.
        for (int i = 0; i < mu; ++i) idx[i] = i;
        KIV_Rand_shuffle(rand, idx, mu);
        for (int k = 0; k < half; ++k) {
            const int a = idx[2 * k], b = idx[2 * k + 1];
            double ca = KIV_MOP_violation(G + static_cast<std::size_t>(a) * ncon, ncon);
            double cb = KIV_MOP_violation(G + static_cast<std::size_t>(b) * ncon, ncon);
            if (std::isnan(ca)) ca = KIV_MAXD;
            if (std::isnan(cb)) cb = KIV_MAXD;
            // Two feasible ones (CV 0 both) or two of equal CV: a fair draw.
            const int w = ca != cb ? (ca < cb ? a : b) : (KIV_Rand_int1(rand, 0, 1) == 0 ? a : b);
            winners[round * half + k] = w;
        }
    }
}

void KIV_NSGA3_start(KIV_NSGA3* alg, KIV_Population* pop, KIV_MOP* mop) {
    for (int j = 0; j < mop->nobj; ++j) alg->zideal[j] = KIV_MAXD;
    // Until the first survival the parents count as one front.
    for (int r = 0; r < pop->size; ++r) alg->rank[r] = 0;
}

void KIV_NSGA3_generation(KIV_NSGA3* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    KIV_Rand* rand = param->rand.get();
    const int mu = pop->mu;
    const int nobj = mop->nobj;
    double* F = pop->obj.data();

    // Random mating: a fresh permutation of the parents, paired in order, so
    // that every parent mates once per generation.
    const int* mates = alg->idx.data();
    if (mop->ncon > 0) {
        KIV_NSGA3_tournaments(alg->mates.data(), rand, alg->idx.data(), pop->g.data(), mu, mop->ncon);
        mates = alg->mates.data();
    } else {
        for (int i = 0; i < mu; ++i) alg->idx[i] = i;
        KIV_Rand_shuffle(rand, alg->idx.data(), mu);
    }
    for (int i = 0; i + 1 < pop->lambda; i += 2) KIV_Param_sbx_pair(param, pop, mop, mu + i, mates[i], mates[i + 1]);
    KIV_Param_evaluate(param, pop, mop, mu, pop->lambda - pop->lambda % 2);

    KIV_NSGA3_select(alg, rand, F, pop->size, mu, nobj, pop->g.data(), mop->ncon);
    KIV_Population_survive(pop, alg->rank.data(), nullptr, mop, &alg->survivors, &alg->vacancies,
                           alg->keep.data());
    KIV_Plot_run(param->plot.get(), F, static_cast<int>(mop->feval / mu), 0);
}

void KIV_NSGA3_prun(KIV_NSGA3* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* /*mop*/) {
    // The survivors from best to worst: by front, then by row.
    const int mu = pop->mu;
    int* order = alg->bucket.data();
    int pos = 0;
    for (int k = 0; pos < mu; ++k)
        for (int r = 0; r < mu; ++r)
            if (alg->rank[r] == k) order[pos++] = r;
    KIV_Param_publish_order(param, order, mu);
}

void KIV_NSGA3_free(KIV_NSGA3* alg) {
    alg->wfile.clear();
    KIV_Fronts_free(&alg->fronts);
    KIV_freeList(&alg->survivors);
    KIV_freeList(&alg->vacancies);
    alg->wsize = 0;
    alg->W = {};
    alg->wnorm2 = {};
    alg->zideal = {};
    alg->intercept = {};
    alg->extreme = {};
    alg->A = {};
    alg->worst = {};
    alg->normf = {};
    alg->assoc = {};
    alg->dist = {};
    alg->rho = {};
    alg->bstart = {};
    alg->blen = {};
    alg->bucket = {};
    alg->active = {};
    alg->keep = {};
    alg->rank = {};
    alg->idx = {};
    alg->mates = {};
}
