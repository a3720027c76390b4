// Non-dominated sorting: KIV_FastNDSort_run beside KIV_NDSort_run (Deb's
// domination lists) on the same uniform random points, N = 1000, 5000, 20000
// and M = 2, 3, 5, 10; and the non-dominated filter beside
// KIV_Dominance_ndset on a 10-objective DTLZ2 grid (4 values for each of the 9
// position variables, distance variables at 0.5: 262 144 mutually
// non-dominated points), on its first 65 536 rows and on the whole grid.
//
// The old sorting at N = 20000 runs once (seconds, gigabytes of lists) and the
// old filter on the whole grid is left out (minutes): compare it on the
// 65 536 rows. Run with --benchmark_repetitions and read the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/lib/dominance.h>
#include <kiv/lib/ndsort.h>

namespace {

std::vector<double> uniform(int n, int m) {
    std::mt19937_64 gen(1000003u * n + m);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> F(static_cast<std::size_t>(n) * m);
    for (auto& v : F) v = unit(gen);
    return F;
}

// Points on the positive part of the unit sphere: one front.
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

void BM_NDSort_old(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const auto F = uniform(n, m);
    KIV_NDSort nd;
    KIV_NDSort_alloc(&nd, n);
    for (auto _ : state) {
        KIV_NDSort_run(&nd, F.data(), nullptr, n, m);
        benchmark::DoNotOptimize(nd.nfront);
    }
    state.counters["fronts"] = nd.nfront;
    KIV_NDSort_free(&nd);
}

// Bytes the workspace holds (its vectors' capacities).
template <typename T>
double bytes(const std::vector<T>& v) {
    return static_cast<double>(v.capacity() * sizeof(T));
}
double workspace_bytes(const KIV_FastNDSort& s) {
    return bytes(s.pts) + bytes(s.order) + bytes(s.uniq) + bytes(s.prank) + bytes(s.idx) + bytes(s.tmp) +
           bytes(s.vals) + bytes(s.node_obj) + bytes(s.node_split) + bytes(s.node_left) + bytes(s.node_right) +
           bytes(s.bucket) + bytes(s.stack) + bytes(s.stair_key) + bytes(s.stair_rank);
}

// The fast sorting of the n x m points F, with its workspace size.
void sort_fast(benchmark::State& state, const std::vector<double>& F, int n, int m) {
    KIV_FastNDSort s;
    KIV_FastNDSort_alloc(&s, n, m);
    std::vector<int> rank(n);
    int fronts = 0;
    for (auto _ : state) {
        fronts = KIV_FastNDSort_run(&s, rank.data(), F.data(), nullptr, n, m);
        benchmark::DoNotOptimize(fronts);
    }
    state.counters["fronts"] = fronts;
    state.counters["workspace_MB"] = workspace_bytes(s) / 1e6;
    KIV_FastNDSort_free(&s);
}

void BM_NDSort_fast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    sort_fast(state, uniform(n, m), n, m);
}

void BM_Sphere_fast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    sort_fast(state, sphere(n, m), n, m);
}

const std::vector<double>& dtlz2_grid() {
    static const std::vector<double> F = [] {
        constexpr int kObj = 10, kPos = 9, kVar = 19, kLevels = 4;
        KIV_MOP mop;
        mop.nvar = kVar;
        mop.nobj = kObj;
        int total = 1;
        for (int i = 0; i < kPos; ++i) total *= kLevels;
        std::vector<double> out(static_cast<std::size_t>(total) * kObj);
        std::vector<double> x(kVar, 0.5);
        for (int p = 0; p < total; ++p) {
            // The first position variable varies slowest, as nested loops write it.
            for (int i = kPos - 1, q = p; i >= 0; --i, q /= kLevels) x[i] = (q % kLevels) / double(kLevels - 1);
            dtlz2(&mop, out.data() + static_cast<std::size_t>(p) * kObj, x.data());
        }
        return out;
    }();
    return F;
}

void BM_Filter_old(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto& F = dtlz2_grid();
    std::vector<int> mask(n);
    int count = 0;
    for (auto _ : state) {
        count = KIV_Dominance_ndset(mask.data(), F.data(), n, 10, KIV_Dominance_strict);
        benchmark::DoNotOptimize(count);
    }
    state.counters["kept"] = count;
}

void BM_Filter_fast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto& F = dtlz2_grid();
    std::vector<int> mask(n);
    KIV_FastNDSort s;
    KIV_FastNDSort_alloc(&s, n, 10);
    int count = 0;
    for (auto _ : state) {
        count = KIV_FastNDSort_filter(&s, mask.data(), F.data(), n, 10);
        benchmark::DoNotOptimize(count);
    }
    state.counters["kept"] = count;
    KIV_FastNDSort_free(&s);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 5000})
        for (int m : {2, 3, 5, 10}) b->Args({n, m});
}

void large(benchmark::internal::Benchmark* b) {
    for (int m : {2, 3, 5, 10}) b->Args({20000, m});
}

}  // namespace

BENCHMARK(BM_NDSort_old)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NDSort_fast)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NDSort_old)->Apply(large)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NDSort_fast)->Apply(large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere_fast)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_old)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_fast)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);
