// KIV_NDSort_run on 1000 random points of the unit hypercube, one workspace
// reused across runs as volcalc and the algorithms do.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <kiv/lib/dominance.h>

namespace {

void BM_NDSort_run(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    const int n = 1000;
    std::mt19937_64 gen(7 + m);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> F(static_cast<std::size_t>(n) * m);
    for (auto& v : F) v = unit(gen);
    KIV_NDSort nd;
    KIV_NDSort_alloc(&nd, n);
    for (auto _ : state) {
        KIV_NDSort_run(&nd, F.data(), nullptr, n, m);
        benchmark::DoNotOptimize(nd.nfront);
    }
    state.counters["fronts"] = nd.nfront;
    KIV_NDSort_free(&nd);
}

}  // namespace

BENCHMARK(BM_NDSort_run)->Arg(2)->Arg(3)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
