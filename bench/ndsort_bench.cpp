// Non-dominated sorting: KIV_FastNDSort_run beside KIV_NDSort_run (Deb's
// domination lists) on the same uniform random points, N = 1000, 5000, 20000
// and M = 2, 3, 5, 10; and the non-dominated filter beside
// KIV_Dominance_ndset on a 10-objective DTLZ2 grid (4 values for each of the 9
// position variables, distance variables at 0.5: 262 144 mutually
// non-dominated points), on its first 65 536 rows and on the whole grid.
//
// BM_Rank_before / BM_Rank_after and BM_Filter_before / BM_Filter_after put
// the sorting and the filter as they were (bench/ndsort_old.h) beside the
// library's on the same fixed-seed sets, uniform cube (set 0) and positive unit
// sphere (set 1): ranks at N = 1000, 5000, 20000, M = 2, 3, 5, 10; the filter at
// N = 100 000 and 1 000 000, M = 3 and 10. Read the ratios after / before.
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

#include "bench/ndsort_old.h"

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

// Fixed-seed cube (set 0) or sphere (set 1) sets, made once per shape.
const std::vector<double>& point_set(int n, int m, int set) {
    static std::vector<std::vector<double>> made;
    static std::vector<std::vector<int>> shapes;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i] == std::vector<int>{n, m, set}) return made[i];
    shapes.push_back({n, m, set});
    made.push_back(set == 0 ? uniform(n, m) : sphere(n, m));
    return made.back();
}

void BM_Rank_before(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const auto& F = point_set(n, m, static_cast<int>(state.range(2)));
    old_ndsort::OldNDSort s;
    old_ndsort::alloc(&s, n, m);
    std::vector<int> rank(n);
    int fronts = 0;
    for (auto _ : state) {
        fronts = old_ndsort::run(&s, rank.data(), F.data(), nullptr, n, m);
        benchmark::DoNotOptimize(fronts);
    }
    state.counters["fronts"] = fronts;
    old_ndsort::release(&s);
}

void BM_Rank_after(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const auto& F = point_set(n, m, static_cast<int>(state.range(2)));
    KIV_FastNDSort s;
    KIV_FastNDSort_alloc(&s, n, m);
    std::vector<int> rank(n);
    int fronts = 0;
    for (auto _ : state) {
        fronts = KIV_FastNDSort_run(&s, rank.data(), F.data(), nullptr, n, m);
        benchmark::DoNotOptimize(fronts);
    }
    state.counters["fronts"] = fronts;
    KIV_FastNDSort_free(&s);
}

void BM_Filter_before(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const auto& F = point_set(n, m, static_cast<int>(state.range(2)));
    old_ndsort::OldNDSort s;
    old_ndsort::alloc(&s, n, m);
    std::vector<int> mask(n);
    int count = 0;
    for (auto _ : state) {
        count = old_ndsort::filter(&s, mask.data(), F.data(), n, m);
        benchmark::DoNotOptimize(count);
    }
    state.counters["kept"] = count;
    old_ndsort::release(&s);
}

void BM_Filter_after(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const auto& F = point_set(n, m, static_cast<int>(state.range(2)));
    KIV_FastNDSort s;
    KIV_FastNDSort_alloc(&s, n, m);
    std::vector<int> mask(n);
    int count = 0;
    for (auto _ : state) {
        count = KIV_FastNDSort_filter(&s, mask.data(), F.data(), n, m);
        benchmark::DoNotOptimize(count);
    }
    state.counters["kept"] = count;
    KIV_FastNDSort_free(&s);
}

void rank_cases(benchmark::internal::Benchmark* b) {
    for (int set : {0, 1})
        for (int m : {2, 3, 5, 10})
            for (int n : {1000, 5000, 20000}) b->Args({n, m, set});
}

void filter_cases(benchmark::internal::Benchmark* b) {
    for (int set : {0, 1})
        for (int m : {3, 10})
            for (int n : {100000, 1000000}) b->Args({n, m, set});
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
BENCHMARK(BM_Rank_before)->Apply(rank_cases)->ArgNames({"n", "m", "set"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rank_after)->Apply(rank_cases)->ArgNames({"n", "m", "set"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_before)->Apply(filter_cases)->ArgNames({"n", "m", "set"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_after)->Apply(filter_cases)->ArgNames({"n", "m", "set"})->Unit(benchmark::kMillisecond);
