#include <kiv/algorithms/moead.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/list.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include <kiv/lib/variation.h>

// The null pointer ends the list, so a key added here must stay before it.
const char* const KIV_MOEAD_keys[] = {"wfile", "variant", "neighbours", "scalarizing", "theta", "pc", "pm",
                                      "nc",    "nm",      "cr",         "f",           "delta", "nr", nullptr};

namespace {

// Folds ASCII capitals to lower case so that option words compare without regard to case: "SBX"
// and "sbx" select the same variant.
std::string need_word(KIV_Parser* parser, const char* key) {
    std::string v;
    if (KIV_Parser_get_char(parser, &v, key) == 0)
        kiv::fatalf("Error, %s is not defined in the configuration file.", key);
    for (char& c : v)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return v;
}

// Lowers z per objective and never raises it. A value that is not a number fails the comparison
// and leaves z as it was.
void update_ideal(double* z, const double* f, int nobj) {
    for (int j = 0; j < nobj; ++j)
        if (f[j] < z[j]) z[j] = f[j];
}

// CV with a value that is not a number as the largest: such a child replaces nothing.
double violation(const double* g, int ncon) {
    const double v = KIV_MOP_violation(g, ncon);
    return std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
}

}  // namespace

// Needs T <= N and room for N * T entries in B; the allocation checks T before calling. Every row
// is sorted in full, so this is done once per allocation and not per generation.
void KIV_MOEAD_neighbours(int* B, const double* W, int N, int nobj, int T) {
    std::vector<double> d(static_cast<std::size_t>(N));
    std::vector<int> order(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        const double* wi = W + static_cast<std::size_t>(i) * nobj;
        for (int k = 0; k < N; ++k) {
            const double* wk = W + static_cast<std::size_t>(k) * nobj;
            double s = 0;
            for (int j = 0; j < nobj; ++j) s += (wi[j] - wk[j]) * (wi[j] - wk[j]);
            // The square root is left out because squared distances sort the same way.
            d[k] = s;
        }
        // Back to index order for each row: the stable sort breaks ties by position, so the
        // previous row's order would otherwise leak in. With weights (0,1), (0.5,0.5), (1,0), row
        // 1 has distances 0.5, 0, 0.5 and sorts to 1, 0, 2; T = 2 keeps 1 and 0.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return d[a] < d[b]; });
        std::copy_n(order.begin(), T, B + static_cast<std::size_t>(i) * T);
    }
}

// Smaller is better. The result depends on the current z, so values computed before z moved can't
// be compared with later ones.
double KIV_MOEAD_value(const KIV_MOEAD* alg, int i, const double* f, int nobj) {
    const double* z = alg->z.data();
    // An objective that is not a number makes the value the worst there is,
    // so such a child replaces nothing and such a solution is replaced first.
    for (int j = 0; j < nobj; ++j)
        if (f[j] != f[j]) return HUGE_VAL;
    // Largest weighted distance to the ideal point: w = (0.5, 0.5), z = (0, 0) and f = (0.2, 0.6)
    // give max(0.1, 0.3) = 0.3.
    if (alg->scalar == KIV_MOEAD_TCHEBYCHEFF) {
        const double* w = alg->wt.data() + static_cast<std::size_t>(i) * nobj;
        double m = -KIV_MAXD;
        for (int j = 0; j < nobj; ++j) {
            const double t = w[j] * std::fabs(f[j] - z[j]);
            if (t > m) m = t;
        }
        return m;
    }
    // PBI: distance d1 along the weight's direction, d2 away from it.
    const double* w = alg->W.data() + static_cast<std::size_t>(i) * nobj;
    // W need not hold unit vectors, so both distances divide by the norm. With w = (1, 1), f - z =
    // (3, 1) and theta 5: d1 = 4 / 1.414 = 2.828, the remainder is (1, -1), d2 = 1.414, and the
    // value is about 9.9.
    const double nw = alg->wnorm[i];
    double d1 = 0;
    for (int j = 0; j < nobj; ++j) d1 += (f[j] - z[j]) * w[j];
    d1 /= nw;
    double d2 = 0;
    for (int j = 0; j < nobj; ++j) {
        const double p = f[j] - z[j] - d1 * w[j] / nw;
        d2 += p * p;
    }
    return d1 + alg->theta * std::sqrt(d2);
}

// Which keys are required depends on the variant and the scalarizing function, so those two are
// settled before the keys that hang on them.
void KIV_MOEAD_load_param(KIV_MOEAD* alg, KIV_Param* param, int nvar) {
    KIV_Parser* parser = param->parser.get();
    KIV_Parser_need_int(parser, &param->mu, "psize");
    // Read without need_word, since a file name must keep its capitals.
    if (KIV_Parser_get_char(parser, &alg->wfile, "wfile") == 0)
        kiv::fatal("Error, wfile is not defined in the configuration file.");
    const std::string variant = need_word(parser, "variant");
    if (variant == "sbx")
        alg->variant = KIV_MOEAD_SBX;
    else if (variant == "de")
        alg->variant = KIV_MOEAD_DE;
    else
        kiv::fatalf("Error, unknown MOEAD variant %s (sbx or de).", variant.c_str());
    KIV_Parser_need_int(parser, &alg->T, "neighbours");
    const std::string scalar = need_word(parser, "scalarizing");
    if (scalar == "tchebycheff")
        alg->scalar = KIV_MOEAD_TCHEBYCHEFF;
    else if (scalar == "pbi")
        alg->scalar = KIV_MOEAD_PBI;
    else
        kiv::fatalf("Error, unknown scalarizing function %s (tchebycheff or pbi).", scalar.c_str());
    if (alg->scalar == KIV_MOEAD_PBI) {
        KIV_Parser_need_double(parser, &alg->theta, "theta");
        // Written as a negated comparison so that a value that is not a number is refused too; the
        // range checks on cr and delta work the same way.
        if (!(alg->theta >= 0)) kiv::fatal("Error, theta must be at least 0.");
    }
    if (alg->variant == KIV_MOEAD_SBX) {
        KIV_Param_need_variation(param, parser);
    } else {
        // This branch reads pm and nm itself; pc and nc are used only by the SBX crossover.
        KIV_Parser_need_double(parser, &alg->cr, "cr");
        KIV_Parser_need_double(parser, &alg->f, "f");
        KIV_Parser_need_double(parser, &alg->delta, "delta");
        KIV_Parser_need_int(parser, &alg->nr, "nr");
        KIV_Parser_need_double(parser, &param->pm, "pm");
        KIV_Parser_need_double(parser, &param->nm, "nm");
        if (!(alg->cr >= 0 && alg->cr <= 1)) kiv::fatal("Error, cr must be between 0 and 1.");
        if (!(alg->delta >= 0 && alg->delta <= 1)) kiv::fatal("Error, delta must be between 0 and 1.");
        if (alg->nr < 1) kiv::fatal("Error, nr must be at least 1.");
    }
    // -1 stands for one expected mutation per child: 10 variables give 0.1. It comes after both
    // branches because either may have read pm.
    if (param->pm == -1.0) param->pm = 1.0 / nvar;
    KIV_Debug_printf(param->dbg.get(), "pm updated %f", param->pm);
}

void KIV_MOEAD_alloc(KIV_MOEAD* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    alg->wfile.clear();
    KIV_MOEAD_load_param(alg, param, mop->nvar);
    const int nobj = mop->nobj;

    alg->W.clear();
    alg->wsize = 0;
    int cols = nobj;
    KIV_File_read(&alg->W, &alg->wsize, &cols, alg->wfile.c_str(), 0);
    const int N = alg->wsize;
    if (param->mu != N)
        kiv::fatalf("Error, psize (%d) must equal the number of weight vectors (%d) in %s.", param->mu, N,
                    alg->wfile.c_str());
    // SBX needs two different neighbours, DE two besides the subproblem itself.
    const int tmin = alg->variant == KIV_MOEAD_DE ? 3 : 2;
    if (alg->T < tmin || alg->T > N)
        kiv::fatalf("Error, neighbours must be between %d and the number of weight vectors (%d).", tmin, N);
    for (int i = 0; i < N; ++i) {
        const double* w = alg->W.data() + static_cast<std::size_t>(i) * nobj;
        double s = 0;
        for (int j = 0; j < nobj; ++j) s += w[j] * w[j];
        if (alg->scalar == KIV_MOEAD_PBI && !(s > 0))
            kiv::fatalf("Error, weight vector %d of %s is zero: PBI needs a direction.", i + 1, alg->wfile.c_str());
    }

    // Rows 0..N-1 hold the subproblems' solutions, row N the child and row
    // N+1 the second SBX child, which is never evaluated.
    KIV_Population_alloc(pop, mop, N, 2);
    kiv::working_memory("moead", [&] {
        alg->wt = alg->W;
        // A zero weight counts as 1e-4 in the Tchebycheff function, the value of
        // the MOEA/D authors' code. With 1e-6 a boundary subproblem all but
        // ignores its zero-weight objectives, keeps weakly optimal solutions far
        // along them, and the run ends with a smaller hypervolume (DTLZ1, 2 and
        // 4 at 3 objectives, 15 seeds: medians 0.1221, 0.6913, 0.7022 against
        // 0.1247, 0.6937, 0.7030).
        for (double& w : alg->wt)
            if (w == 0.0) w = 1e-4;
        alg->wnorm.assign(static_cast<std::size_t>(N), 0.0);
        for (int i = 0; i < N; ++i) {
            double s = 0;
            const double* w = alg->W.data() + static_cast<std::size_t>(i) * nobj;
            for (int j = 0; j < nobj; ++j) s += w[j] * w[j];
            alg->wnorm[i] = std::sqrt(s);
        }
        alg->B.assign(static_cast<std::size_t>(N) * alg->T, 0);
        KIV_MOEAD_neighbours(alg->B.data(), alg->W.data(), N, nobj, alg->T);
        alg->z.assign(static_cast<std::size_t>(nobj), 0.0);
        alg->pool.assign(static_cast<std::size_t>(N), 0);
    });
}

// Call after allocation and once the first mu rows have been evaluated. Resetting z here keeps one
// run's ideal point out of the next.
void KIV_MOEAD_start(KIV_MOEAD* alg, const KIV_Population* pop, const KIV_MOP* mop) {
    const int nobj = mop->nobj;
    for (int j = 0; j < nobj; ++j) alg->z[j] = KIV_MAXD;
    for (int r = 0; r < pop->mu; ++r)
        update_ideal(alg->z.data(), pop->obj.data() + static_cast<std::size_t>(r) * nobj, nobj);
}

int KIV_MOEAD_replace(KIV_MOEAD* alg, KIV_Population* pop, const KIV_MOP* mop, int child, int n, int limit,
                      KIV_Rand* rand) {
    const int nobj = mop->nobj;
    const double* F = pop->obj.data();
    const double* fc = F + static_cast<std::size_t>(child) * nobj;
    const int ncon = mop->ncon;
    const double cc = ncon > 0 ? violation(pop->g.data() + static_cast<std::size_t>(child) * ncon, ncon) : 0.0;
    int* pool = alg->pool.data();
    int done = 0;
    for (int left = n; left > 0 && (rand == nullptr || done < limit); --left) {
        int j;
        if (rand != nullptr) {
            // Draw without putting back: the last candidate fills the gap.
            const int k = KIV_Rand_int1(rand, 0, left - 1);
            j = pool[k];
            pool[k] = pool[left - 1];
            pool[left - 1] = j;
        } else {
            j = pool[n - left];
        }
        bool better;
        if (ncon > 0) {
            // Constrained replacement: the smaller CV wins; between two
            // feasible ones, the subproblem decides.
            const double cj = violation(pop->g.data() + static_cast<std::size_t>(j) * ncon, ncon);
            better = cc < cj || (cc == 0.0 && cj == 0.0 &&
                                 KIV_MOEAD_value(alg, j, fc, nobj) <=
                                     KIV_MOEAD_value(alg, j, F + static_cast<std::size_t>(j) * nobj, nobj));
        } else {
            better = KIV_MOEAD_value(alg, j, fc, nobj) <=
                     KIV_MOEAD_value(alg, j, F + static_cast<std::size_t>(j) * nobj, nobj);
        }
        if (better) {
            KIV_Population_copy(pop, nullptr, nullptr, mop, j, child);
            ++done;
        }
    }
    return done;
}

int KIV_MOEAD_generation(KIV_MOEAD* alg, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, int check) {
    KIV_Rand* rand = param->rand.get();
    const int N = alg->wsize;
    const int T = alg->T;
    const int nvar = mop->nvar;
    const int nobj = mop->nobj;
    double* X = pop->var.data();
    double* F = pop->obj.data();
    double* y = X + static_cast<std::size_t>(N) * nvar;
    double* fy = F + static_cast<std::size_t>(N) * nobj;
    int* pool = alg->pool.data();
    const double* xmin = mop->xmin.data();
    const double* xmax = mop->xmax.data();

    for (int i = 0; i < N; ++i) {
        if (check != 0 && i > 0 && KIV_Stop_end(param->stop.get()) != 0) return 1;
        const int* Bi = alg->B.data() + static_cast<std::size_t>(i) * T;
        int n;
        if (alg->variant == KIV_MOEAD_SBX) {
            // Two different neighbours (either may be i itself), SBX, the first child mutated.
            const int k = KIV_Rand_int1(rand, 0, T - 1);
            int l = KIV_Rand_int1(rand, 0, T - 1);
            while (l == k) l = KIV_Rand_int1(rand, 0, T - 1);
            KIV_crossSBX(y, y + nvar, X + static_cast<std::size_t>(Bi[k]) * nvar,
                         X + static_cast<std::size_t>(Bi[l]) * nvar, rand, mop, param->pc, param->nc);
            n = T;
            for (int t = 0; t < T; ++t) pool[t] = Bi[t];
        } else {
            // Mates from the neighbourhood with probability delta, else from everyone.
            if (KIV_Rand_flip(rand, alg->delta)) {
                n = T;
                for (int t = 0; t < T; ++t) pool[t] = Bi[t];
            } else {
                n = N;
                for (int t = 0; t < N; ++t) pool[t] = t;
            }
            int k2 = KIV_Rand_int1(rand, 0, n - 1);
            while (pool[k2] == i) k2 = KIV_Rand_int1(rand, 0, n - 1);
            int k3 = KIV_Rand_int1(rand, 0, n - 1);
            while (pool[k3] == i || k3 == k2) k3 = KIV_Rand_int1(rand, 0, n - 1);
            const double* x1 = X + static_cast<std::size_t>(i) * nvar;
            const double* x2 = X + static_cast<std::size_t>(pool[k2]) * nvar;
            const double* x3 = X + static_cast<std::size_t>(pool[k3]) * nvar;
            for (int v = 0; v < nvar; ++v) {
                double t = x1[v];
                if (KIV_Rand_flip(rand, alg->cr)) t = x1[v] + alg->f * (x2[v] - x3[v]);
                // Outside the box: a uniform value between x_i and the bound it
                // crossed. (The paper draws anew over the whole range, which
                // scatters the solutions whose optimum lies on a bound, such as
                // the edges of the DTLZ fronts; the bound itself is a point some
                // WFG transformations treat apart.)
                if (t < xmin[v]) t = xmin[v] + KIV_Rand_prob1(rand) * (x1[v] - xmin[v]);
                if (t > xmax[v]) t = xmax[v] - KIV_Rand_prob1(rand) * (xmax[v] - x1[v]);
                y[v] = t;
            }
        }
        KIV_mutatePolynom(y, rand, mop, param->pm, param->nm);
        KIV_MOP_eval(mop, fy, mop->ncon > 0 ? pop->g.data() + static_cast<std::size_t>(N) * mop->ncon : nullptr, y);
        update_ideal(alg->z.data(), fy, nobj);
        if (alg->variant == KIV_MOEAD_SBX)
            KIV_MOEAD_replace(alg, pop, mop, N, n, n, nullptr);
        else
            KIV_MOEAD_replace(alg, pop, mop, N, n, alg->nr, rand);
    }
    KIV_Plot_run(param->plot.get(), F, static_cast<int>(mop->feval / N), 0);
    return 0;
}

void KIV_MOEAD_prun(KIV_MOEAD* /*alg*/, KIV_Param* param, KIV_Population* /*pop*/, KIV_MOP* /*mop*/) {
    // No ranking orders the subproblems: the parallel driver's lists stay empty.
    if (param->worst != nullptr) KIV_clear(param->worst.get());
    if (param->pairs != nullptr) KIV_clear(param->pairs.get());
}

// Drops the weights and everything derived from them but keeps the numeric settings; allocate
// again before another run.
void KIV_MOEAD_free(KIV_MOEAD* alg) {
    alg->wfile.clear();
    alg->wsize = 0;
    alg->W = {};
    alg->wt = {};
    alg->wnorm = {};
    alg->B = {};
    alg->z = {};
    alg->pool = {};
}
