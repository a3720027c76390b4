// Per-draw cost of the generator beside the standard library's MT19937-64.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include <kiv/lib/debug.h>
#include <kiv/lib/random.h>

namespace {

// Times raw draws from KIV_Rand against std::mt19937_64 under the same seed, then the probability
// draw, the bounded integer draw and the shuffle that run on the same state. Each benchmark seeds
// its generator once, before the timed loop, so seeding is not measured and the sequence runs on
// from one iteration to the next. An iteration makes 4096 draws, which keeps the loop's own cost
// small beside the work.
constexpr int kDraws = 4096;

void BM_genrand64_int64(benchmark::State& state) {
    KIV_Debug quiet;  // disabled: the seeding line is dropped
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, &quiet, 5489);
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(genrand64_int64(&rand));
    }
    // Counts draws, not batches, so the reported rates compare per draw across benchmarks.
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_genrand64_int64);

void BM_std_mt19937_64(benchmark::State& state) {
    std::mt19937_64 engine(5489);
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(engine());
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_std_mt19937_64);

void BM_KIV_Rand_prob1(benchmark::State& state) {
    KIV_Debug quiet;
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, &quiet, 5489);
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(KIV_Rand_prob1(&rand));
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_KIV_Rand_prob1);

void BM_KIV_Rand_int1(benchmark::State& state) {
    KIV_Debug quiet;
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, &quiet, 5489);
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(KIV_Rand_int1(&rand, 0, 99));
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_KIV_Rand_int1);

void BM_KIV_Rand_shuffle(benchmark::State& state) {
    KIV_Debug quiet;
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, &quiet, 5489);
    std::vector<int> v(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
    for (auto _ : state) {
        // The vector is not reset: each shuffle starts from the order the last one left.
        KIV_Rand_shuffle(&rand, v.data(), static_cast<int>(v.size()));
        benchmark::ClobberMemory();
    }
    // Counted per element, which makes the 100 and 10000 runs comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KIV_Rand_shuffle)->Arg(100)->Arg(10000);

}  // namespace
