// SMSEMOA's removal step: the least contributor of the last front as the
// library finds it (KIV_SMSEMOA_worst: lower bounds, exact contributions for
// the members they cannot rule out) beside the removal as it was
// (bench/smsemoa_old.h: every member's exact contribution), side by side on
// the same fronts: fixed-seed sets of psize + 1 points on the positive unit
// sphere (set 0) at 5 objectives (psize 212), 8 (156) and 10 (276), the
// NSGA-III paper's population sizes, and populations of SMSEMOA runs on DTLZ2
// (set 1, bench/data: 5 objectives after 3000 evaluations, 8 after 600; an
// SMSEMOA population's contributions are close to one another, the hard case
// for bounds). Read the ratios after / before.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <kiv/algorithms/smsemoa.h>
#include <kiv/lib/io.h>

#include "bench/smsemoa_old.h"

namespace {

std::vector<double> sphere(int n, int m) {
    std::mt19937_64 gen(7000003u * n + m);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> F(static_cast<std::size_t>(n) * m);
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int k = 0; k < m; ++k) s += (F[i * m + k] = std::fabs(normal(gen))) * F[i * m + k];
        for (int k = 0; k < m; ++k) F[i * m + k] /= std::sqrt(s);
    }
    return F;
}

// The population of a run (bench/data).
std::vector<double> population(int nobj) {
    std::string path = __FILE__;
    path = path.substr(0, path.find_last_of('/') + 1) + "data/smsemoa_dtlz2_0" + std::to_string(nobj) + "d.pof";
    std::vector<double> F;
    int n = 0, d = 0;
    KIV_File_read(&F, &n, &d, path.c_str(), 0);
    return F;
}

// The selection's record for n rows, as KIV_SMSEMOA_alloc makes it.
KIV_SMSEMOA selector(int n, int nobj) {
    KIV_SMSEMOA alg;
    alg.n = n;
    alg.rank.assign(n, 0);
    alg.ndom.assign(n, 0);
    alg.dom.assign(static_cast<std::size_t>(n) * n, 0);
    alg.front.assign(n, 0);
    alg.next.assign(n, 0);
    alg.contrib.assign(n, 0.0);
    alg.mask.assign(n, 0);
    alg.limit.assign(static_cast<std::size_t>(n + 1) * nobj, 0.0);
    alg.ref.assign(nobj, 0.0);
    alg.bound.assign(n, 0.0);
    alg.gaps.assign(static_cast<std::size_t>(n + 1) * nobj, 0.0);
    alg.near.assign(n, 0);
    alg.above.assign(n, 0);
    KIV_Hypervolume_alloc(&alg.hv, n, nobj);
    return alg;
}

template <int (*Remove)(KIV_SMSEMOA*, const double*, int, int)>
void removal(benchmark::State& state) {
    const int nobj = static_cast<int>(state.range(0));
    const auto F = state.range(2) == 0 ? sphere(static_cast<int>(state.range(1)) + 1, nobj) : population(nobj);
    const int n = static_cast<int>(F.size()) / nobj;
    KIV_SMSEMOA alg = selector(n, nobj);
    int w = 0;
    for (auto _ : state) {
        w = Remove(&alg, F.data(), n, nobj);
        benchmark::DoNotOptimize(w);
    }
    state.counters["removed"] = w;
    KIV_Hypervolume_free(&alg.hv);
}

void BM_Removal_before(benchmark::State& state) { removal<old_smsemoa::worst>(state); }
void BM_Removal_after(benchmark::State& state) { removal<KIV_SMSEMOA_worst>(state); }

void cases(benchmark::internal::Benchmark* b) {
    b->Args({5, 212, 0})->Args({8, 156, 0})->Args({10, 276, 0})->Args({5, 212, 1})->Args({8, 156, 1});
    b->ArgNames({"nobj", "psize", "set"});
}

}  // namespace

BENCHMARK(BM_Removal_before)->Apply(cases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Removal_after)->Apply(cases)->Unit(benchmark::kMillisecond);
