// The hypervolume entry point side by side with the dimension sweep (KIV_hv2)
// and the slicing module (KIV_HV_run), and pagmo2's hypervolume when the
// build found it: points on the positive unit sphere and on the unit simplex,
// reference point 1.1, and a real ten-objective front (TARKU2 on DTLZ2, 276
// points, bench/data). Compare the engines by the ratios of their medians:
//   hypervolume_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// BM_ratio runs them in turn on every iteration and reports the ratios from
// five objectives on. BM_workspace reports the bytes the entry point's
// workspace takes, as the C library's allocator counts them (mallinfo2: heap
// in use plus mapped blocks).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/hv.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/io.h>
#include <kiv/lib/slicevol.h>

#include "hypervolume_old.h"

#ifdef KIV_HAVE_PAGMO
#include <pagmo/utils/hypervolume.hpp>
#endif

namespace {

std::vector<double> front(int n, int d, bool sphere) {
    std::mt19937_64 gen(20240601 + 31 * n + d);
    std::normal_distribution<double> normal;
    std::exponential_distribution<double> expo;
    std::vector<double> pts(static_cast<std::size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        double norm = 0;
        for (int k = 0; k < d; ++k) {
            const double x = sphere ? std::fabs(normal(gen)) : expo(gen);
            pts[i * d + k] = x;
            norm += sphere ? x * x : x;
        }
        if (sphere) norm = std::sqrt(norm);
        for (int k = 0; k < d; ++k) pts[i * d + k] /= norm;
    }
    return pts;
}

struct Set {
    std::vector<double> pts;
    int n = 0;
    int d = 0;
};

// 0: sphere, 1: simplex, 2: the real front, 3: the uniform cube (mostly
// dominated).
Set make_set(int kind, int d, int n) {
    Set s;
    if (kind == 3) {
        std::mt19937_64 gen(20240601 + 31 * n + d);
        std::uniform_real_distribution<double> unit(0, 1);
        s.pts.resize(static_cast<std::size_t>(n) * d);
        for (double& x : s.pts) x = unit(gen);
        s.n = n;
        s.d = d;
        return s;
    }
    if (kind == 2) {
        std::string path = __FILE__;
        path = path.substr(0, path.find_last_of('/') + 1) + "data/tarku2_dtlz2_10d_r01.pof";
        KIV_File_read(&s.pts, &s.n, &s.d, path.c_str(), 0);
        return s;
    }
    s.pts = front(n, d, kind == 0);
    s.n = n;
    s.d = d;
    return s;
}

// The set a benchmark's arguments (kind, objectives, rows) name.
Set make_set(const benchmark::State& state) {
    return make_set(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int>(state.range(2)));
}

void BM_new(benchmark::State& state) {
    const Set s = make_set(state);
    const std::vector<double> ref(s.d, 1.1);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, s.n, s.d);
    for (auto _ : state) benchmark::DoNotOptimize(KIV_Hypervolume_run(&w, s.pts.data(), nullptr, s.n, ref.data()));
    KIV_Hypervolume_free(&w);
}

void BM_hv2(benchmark::State& state) {
    const Set s = make_set(state);
    const std::vector<double> ref(s.d, 1.1);
    for (auto _ : state) benchmark::DoNotOptimize(KIV_hv2(s.pts.data(), s.n, ref.data(), s.d));
}

void BM_slicevol(benchmark::State& state) {
    const Set s = make_set(state);
    const std::vector<double> ref(s.d, 1.1);
    KIV_HV hv;
    KIV_HV_alloc(&hv, s.n, s.d);
    for (auto _ : state) benchmark::DoNotOptimize(KIV_HV_run(&hv, s.pts.data(), nullptr, s.n, ref.data()));
    KIV_HV_free(&hv);
}

// Every point's exclusive contribution: the entry point, and KIV_hv2's (one
// sweep without each point) where it finishes.
void BM_contribution_new(benchmark::State& state) {
    const Set s = make_set(state);
    const std::vector<double> ref(s.d, 1.1);
    std::vector<double> contrib(s.n);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, s.n, s.d);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            KIV_Hypervolume_contribution(&w, contrib.data(), s.pts.data(), nullptr, s.n, ref.data()));
    KIV_Hypervolume_free(&w);
}

// Four objectives: the contributions as they were computed before the limit
// sets (total minus a run without each row no other row covers), beside the
// entry point, on the same sets (kind, 4, rows).
void BM_contribution4_before(benchmark::State& state) {
    const Set s = make_set(state);
    const std::vector<double> ref(s.d, 1.1);
    std::vector<double> contrib(s.n);
    std::vector<int> mask(s.n, 1);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, s.n, s.d);
    const auto row = [&s](int i) { return s.pts.data() + static_cast<std::size_t>(i) * s.d; };
    for (auto _ : state) {
        const double total = KIV_Hypervolume_run(&w, s.pts.data(), nullptr, s.n, ref.data());
        for (int i = 0; i < s.n; ++i) {
            bool covered = false;
            for (int j = 0; j < s.n && !covered; ++j) {
                if (j == i) continue;
                int k = 0;
                while (k < s.d && row(j)[k] <= row(i)[k]) ++k;
                covered = k == s.d;
            }
            contrib[i] = 0;
            if (covered) continue;
            mask[i] = 0;
            contrib[i] = total - KIV_Hypervolume_run(&w, s.pts.data(), mask.data(), s.n, ref.data());
            mask[i] = 1;
        }
        benchmark::DoNotOptimize(contrib.data());
    }
    KIV_Hypervolume_free(&w);
}

// Three objectives side by side: every iteration runs the entry point and
// the frozen copy of the contributions before the sweep gave the total too
// (bench/hypervolume_old.h) on the same set in turn; vs_old is the entry
// point's time over the old one's. The sets (kind 0 or 3, 3, rows):
//   hypervolume_bench --benchmark_filter=BM_contribution3_ratio --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
void BM_contribution3_ratio(benchmark::State& state) {
    const Set s = make_set(state);
    const std::vector<double> ref(s.d, 1.1);
    std::vector<double> got(s.n), want(s.n);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, s.n, s.d);
    // Both give the same contributions and total before they are timed.
    const double t_got = KIV_Hypervolume_contribution(&w, got.data(), s.pts.data(), nullptr, s.n, ref.data());
    const double t_want = old_hypervolume::contribution(&w, want.data(), s.pts.data(), s.n, ref.data());
    bool same = t_got == t_want;
    for (int i = 0; i < s.n && same; ++i) same = std::fabs(got[i] - want[i]) <= 1e-12 * std::fabs(want[i]);
    if (!same) state.SkipWithError("the contributions differ from the old ones");
    using Clock = std::chrono::steady_clock;
    double t_new = 0, t_old = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        benchmark::DoNotOptimize(
            KIV_Hypervolume_contribution(&w, got.data(), s.pts.data(), nullptr, s.n, ref.data()));
        const auto b = Clock::now();
        benchmark::DoNotOptimize(old_hypervolume::contribution(&w, want.data(), s.pts.data(), s.n, ref.data()));
        const auto c = Clock::now();
        t_new += std::chrono::duration<double>(b - a).count();
        t_old += std::chrono::duration<double>(c - b).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["new_ms"] = 1e3 * t_new / runs;
    state.counters["old_ms"] = 1e3 * t_old / runs;
    state.counters["vs_old"] = t_new / t_old;
    KIV_Hypervolume_free(&w);
}

void BM_contribution_hv2(benchmark::State& state) {
    const Set s = make_set(state);
    const std::vector<double> ref(s.d, 1.1);
    std::vector<double> contrib(s.n);
    for (auto _ : state)
        benchmark::DoNotOptimize(KIV_hv2_contribution(contrib.data(), s.pts.data(), nullptr, s.n, ref.data(), s.d));
}

// Five and more objectives side by side: every iteration runs the entry
// point, the slicing module and (up to six objectives) KIV_hv2 on the same set
// in turn; the counters are the entry point's time over theirs. With
// --benchmark_repetitions=9 the medians of the counters are the figures:
//   nice -n 5 hypervolume_bench --benchmark_filter=BM_ratio --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true
// The target on the real front (2/10/276): vs_HV_run at most 0.12.
void BM_ratio(benchmark::State& state) {
    const Set s = make_set(state);
    const std::vector<double> ref(s.d, 1.1);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, s.n, s.d);
    KIV_HV hv;
    KIV_HV_alloc(&hv, s.n, s.d);
    const bool sweep = s.d <= 6;
    using Clock = std::chrono::steady_clock;
    double t_new = 0, t_slicing = 0, t_sweep = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        benchmark::DoNotOptimize(KIV_Hypervolume_run(&w, s.pts.data(), nullptr, s.n, ref.data()));
        const auto b = Clock::now();
        benchmark::DoNotOptimize(KIV_HV_run(&hv, s.pts.data(), nullptr, s.n, ref.data()));
        const auto c = Clock::now();
        if (sweep) benchmark::DoNotOptimize(KIV_hv2(s.pts.data(), s.n, ref.data(), s.d));
        const auto e = Clock::now();
        t_new += std::chrono::duration<double>(b - a).count();
        t_slicing += std::chrono::duration<double>(c - b).count();
        t_sweep += std::chrono::duration<double>(e - c).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["new_ms"] = 1e3 * t_new / runs;
    state.counters["HV_run_ms"] = 1e3 * t_slicing / runs;
    state.counters["vs_HV_run"] = t_new / t_slicing;
    if (sweep) {
        state.counters["hv2_ms"] = 1e3 * t_sweep / runs;
        state.counters["vs_hv2"] = t_new / t_sweep;
    }
    KIV_HV_free(&hv);
    KIV_Hypervolume_free(&w);
}

#ifdef KIV_HAVE_PAGMO
void BM_pagmo(benchmark::State& state) {
    const Set s = make_set(state);
    std::vector<std::vector<double>> pts(s.n, std::vector<double>(s.d));
    for (int i = 0; i < s.n; ++i)
        for (int k = 0; k < s.d; ++k) pts[i][k] = s.pts[static_cast<std::size_t>(i) * s.d + k];
    const pagmo::hypervolume hv(pts, false);
    const std::vector<double> ref(s.d, 1.1);
    for (auto _ : state) benchmark::DoNotOptimize(hv.compute(ref));
}
#endif

// Bytes of the workspace for n points in d objectives, per point and objective.
void BM_workspace(benchmark::State& state) {
    const int d = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const struct mallinfo2 before = mallinfo2();
        KIV_Hypervolume w;
        KIV_Hypervolume_alloc(&w, n, d);
        const struct mallinfo2 after = mallinfo2();
        bytes = (after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd);
        KIV_Hypervolume_free(&w);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_point_objective"] = static_cast<double>(bytes) / (static_cast<double>(n) * d);
}

// kind, objectives, points
const std::vector<std::vector<long>> kSizes = {
    {3, 1000}, {3, 10000}, {3, 100000}, {4, 100}, {4, 1000}, {4, 10000}, {5, 500}, {6, 300}, {8, 200}, {10, 100},
};

void all_sizes(benchmark::internal::Benchmark* b) {
    for (long kind : {0L, 1L})
        for (const auto& s : kSizes) b->Args({kind, s[0], s[1]});
    b->Args({2, 10, 276});
    b->Unit(benchmark::kMillisecond);
}

// The dimension sweep is hopeless beyond six objectives.
void sweep_sizes(benchmark::internal::Benchmark* b) {
    for (long kind : {0L, 1L})
        for (const auto& s : kSizes)
            if (s[0] <= 6) b->Args({kind, s[0], s[1]});
    b->Unit(benchmark::kMillisecond);
}

// The slicing module is quadratic and worse in three objectives.
void slicing_sizes(benchmark::internal::Benchmark* b) {
    for (long kind : {0L, 1L})
        for (const auto& s : kSizes)
            if (s[0] >= 4) b->Args({kind, s[0], s[1]});
    b->Args({2, 10, 276});
    b->Unit(benchmark::kMillisecond);
}

// The sizes of five and more objectives and the real front.
void ratio_sizes(benchmark::internal::Benchmark* b) {
    for (long kind : {0L, 1L})
        for (const auto& s : kSizes)
            if (s[0] >= 5) b->Args({kind, s[0], s[1]});
    b->Args({2, 10, 276});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_new)->Apply(all_sizes);
BENCHMARK(BM_hv2)->Apply(sweep_sizes);
BENCHMARK(BM_slicevol)->Apply(slicing_sizes);
BENCHMARK(BM_ratio)->Apply(ratio_sizes);
BENCHMARK(BM_contribution_new)->ArgsProduct({{0}, {2, 3}, {1000, 10000, 100000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contribution_new)->ArgsProduct({{0, 1}, {3}, {1000000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contribution_new)->ArgsProduct({{0, 1}, {4}, {300, 1000, 3000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contribution4_before)->ArgsProduct({{0, 1}, {4}, {300, 1000, 3000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contribution3_ratio)->ArgsProduct({{0, 3}, {3}, {10000, 100000, 1000000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contribution_hv2)->ArgsProduct({{0}, {2, 3}, {1000}})->Unit(benchmark::kMillisecond);
#ifdef KIV_HAVE_PAGMO
BENCHMARK(BM_pagmo)->Apply(all_sizes);
#endif
BENCHMARK(BM_workspace)->ArgsProduct({{2, 3, 4, 5, 10}, {1000, 10000}})->Iterations(1);
