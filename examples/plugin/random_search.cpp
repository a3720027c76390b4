// Random search with an archive: every generation draws `psize` points
// uniformly in the box and keeps, of the archive and the new points, the
// psize least dominated (constrained domination: a feasible point beats an
// infeasible one, and of two infeasible points the smaller overall
// violation wins). Non-dominated points beyond psize are thinned by
// removing, one at a time, the one nearest to another in normalised
// objective space.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "example.h"

namespace {

struct State {
    std::vector<double> cv;        // each row's overall violation
    std::vector<int> dominators;   // how many rows dominate each row
    std::vector<int> order;
};

double violation(const KIV_PluginRun* r, int i) {
    double v = 0;
    for (int j = 0; j < r->ncon; ++j) v += std::max(0.0, r->g[i * r->ncon + j]);
    return v;
}

bool dominates(const KIV_PluginRun* r, const State* s, int a, int b) {
    if (s->cv[a] != s->cv[b]) return s->cv[a] < s->cv[b];
    if (s->cv[a] > 0) return false;  // equally infeasible
    bool better = false;
    for (int k = 0; k < r->nobj; ++k) {
        const double fa = r->obj[a * r->nobj + k];
        const double fb = r->obj[b * r->nobj + k];
        if (fa > fb) return false;
        better = better || fa < fb;
    }
    return better;
}

// Of the rows in `keep` (more than target, all non-dominated), removes the
// row nearest to another until target remain.
void thin(const KIV_PluginRun* r, std::vector<int>* keep, int target) {
    const int m = r->nobj;
    std::vector<double> lo(m, std::numeric_limits<double>::infinity()), hi(m, -lo[0]);
    for (int i : *keep)
        for (int k = 0; k < m; ++k) {
            lo[k] = std::min(lo[k], r->obj[i * m + k]);
            hi[k] = std::max(hi[k], r->obj[i * m + k]);
        }
    auto distance = [&](int a, int b) {
        double d = 0;
        for (int k = 0; k < m; ++k) {
            const double span = hi[k] > lo[k] ? hi[k] - lo[k] : 1;
            const double t = (r->obj[a * m + k] - r->obj[b * m + k]) / span;
            d += t * t;
        }
        return d;
    };
    while (static_cast<int>(keep->size()) > target) {
        std::size_t worst = 0;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t a = 0; a < keep->size(); ++a)
            for (std::size_t b = 0; b < keep->size(); ++b) {
                if (a == b) continue;
                const double d = distance((*keep)[a], (*keep)[b]);
                if (d < nearest) {
                    nearest = d;
                    worst = a;
                }
            }
        keep->erase(keep->begin() + static_cast<std::ptrdiff_t>(worst));
    }
}

void* alloc(KIV_PluginRun*, int mu, int* lambda) {
    if (mu < 1) return nullptr;
    *lambda = mu;
    return new State;
}

int generation(void* state, KIV_PluginRun* r) {
    auto* s = static_cast<State*>(state);
    const int n = r->mu + r->lambda;
    for (int i = r->mu; i < n; ++i)
        for (int j = 0; j < r->nvar; ++j)
            r->var[i * r->nvar + j] = r->lower[j] + r->uniform(r->host) * (r->upper[j] - r->lower[j]);
    r->evaluate(r->host, r->mu, r->lambda);

    s->cv.resize(n);
    s->dominators.assign(n, 0);
    for (int i = 0; i < n; ++i) s->cv[i] = r->ncon > 0 ? violation(r, i) : 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (a != b && dominates(r, s, a, b)) ++s->dominators[b];
    // The least dominated first; ties in row order, so runs repeat exactly.
    s->order.resize(n);
    std::iota(s->order.begin(), s->order.end(), 0);
    std::stable_sort(s->order.begin(), s->order.end(),
                     [&](int a, int b) { return s->dominators[a] < s->dominators[b]; });
    std::vector<int> keep;
    for (int i : s->order)
        if (s->dominators[i] == 0) keep.push_back(i);
    if (static_cast<int>(keep.size()) > r->mu) thin(r, &keep, r->mu);
    for (int i : s->order) {
        if (static_cast<int>(keep.size()) == r->mu) break;
        if (s->dominators[i] != 0) keep.push_back(i);
    }
    // The survivors to rows 0 .. mu-1, through copies (a kept row may sit
    // where an earlier survivor goes).
    std::vector<double> var(keep.size() * r->nvar), obj(keep.size() * r->nobj), g(keep.size() * r->ncon);
    for (std::size_t k = 0; k < keep.size(); ++k) {
        const int i = keep[k];
        std::copy_n(r->var + i * r->nvar, r->nvar, var.begin() + k * r->nvar);
        std::copy_n(r->obj + i * r->nobj, r->nobj, obj.begin() + k * r->nobj);
        if (r->ncon > 0) std::copy_n(r->g + i * r->ncon, r->ncon, g.begin() + k * r->ncon);
    }
    std::copy(var.begin(), var.end(), r->var);
    std::copy(obj.begin(), obj.end(), r->obj);
    if (r->ncon > 0) std::copy(g.begin(), g.end(), r->g);
    return 0;
}

void release(void* state) { delete static_cast<State*>(state); }

}  // namespace

int example_add_random_search(KIV_PluginRegistry* registry) {
    KIV_PluginAlgorithm a{};
    a.name = "RANDOMSEARCH";
    a.alloc = alloc;
    a.generation = generation;
    a.release = release;
    return registry->add_algorithm(registry->host, &a);
}
