// R2 ranking against its floor: per weight vector, n scalarizing evaluations
// and one std::stable_sort of n items by (utility, norm).
//
// Sizes follow TARKU2: n = 2 * psize rows, wsize weight vectors, nobj objectives.
//
// The epsilon indicators against a plain loop over the same data (every pair,
// every objective): 10 000 points and 1000 reference points at 10 objectives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <kiv/lib/indicator.h>
#include <kiv/lib/vector.h>

namespace {

// Times two kernels, each next to a simple baseline on identical data. Setup builds the objective
// rows, weight vectors and sort items for the ranking pair, and both benchmarks build it from the
// same fixed seed, so their ratio reflects the algorithm and not the input. EpsilonSets plays that
// role for the four epsilon benchmarks, which all pass through time_epsilon and differ only in the
// callable they hand it. Data is built before the timed loops start.
struct Setup {
    int n, wsize, nobj;
    KIV_Utility utl;
    std::vector<double> F, W, rank, fnorm, scratch;
    std::vector<KIV_SortItem> store;
    std::vector<KIV_SortItem*> items;

    Setup(int n_, int wsize_, int nobj_) : n(n_), wsize(wsize_), nobj(nobj_) {
        KIV_Utility_alloc(&utl, nobj, "asf");
        // F is drawn before W from this one generator, so changing n changes the weights as well
        // as the rows.
        std::mt19937_64 gen(12345);
        std::uniform_real_distribution<double> unit(0, 1);
        // Normalized objective vectors, as TARKU2 passes them.
        F.resize(static_cast<std::size_t>(n) * nobj);
        for (auto& v : F) v = unit(gen);
        // Weight vectors on the simplex.
        W.resize(static_cast<std::size_t>(wsize) * nobj);
        for (int w = 0; w < wsize; ++w) {
            double s = 0;
            // Dividing by the sum makes each vector add up to 1: draws 0.2, 0.6, 0.8 sum to 1.6
            // and become 0.125, 0.375, 0.5.
            for (int j = 0; j < nobj; ++j) s += (W[w * nobj + j] = unit(gen));
            for (int j = 0; j < nobj; ++j) W[w * nobj + j] /= s;
        }
        rank.resize(n);
        fnorm.resize(n);
        scratch.resize(n);
        store.resize(n);
        items.resize(n);
        // Sorting permutes these pointers, not the items. They point into store, so store must not
        // be resized afterwards, and a copied Setup would still point into its source.
        for (int i = 0; i < n; ++i) items[i] = &store[i];
    }
    ~Setup() { KIV_Utility_free(&utl); }
};

void BM_R2Ranking(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto _ : state) {
        KIV_r2_ranking(s.rank.data(), s.items.data(), s.fnorm.data(), s.scratch.data(), s.F.data(), s.n, s.W.data(),
                       s.wsize, &s.utl);
        benchmark::DoNotOptimize(s.rank.data());
        benchmark::ClobberMemory();
    }
}

void BM_R2RankingFloor(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    // The norms do not depend on the weights, so they are computed once, outside the timing.
    for (int i = 0; i < s.n; ++i) s.fnorm[i] = KIV_vnorm(&s.F[static_cast<std::size_t>(i) * s.nobj], s.nobj, 2);
    for (auto _ : state) {
        for (int w = 0; w < s.wsize; ++w) {
            const double* wv = &s.W[static_cast<std::size_t>(w) * s.nobj];
            for (int j = 0; j < s.n; ++j) {
                KIV_SortItem* it = s.items[j];
                // items keeps the order left by the previous weight vector, so idx and both keys
                // are rewritten for every position before sorting.
                it->idx = j;
                it->key = s.utl.fn(&s.utl, wv, &s.F[static_cast<std::size_t>(j) * s.nobj]);
                it->key2 = s.fnorm[j];
            }
            std::stable_sort(s.items.begin(), s.items.end(), [](const KIV_SortItem* a, const KIV_SortItem* b) {
                // Only exactly equal utilities fall through to the norm; if that ties too,
                // stability keeps the lower idx first.
                if (a->key != b->key) return a->key < b->key;
                return a->key2 < b->key2;
            });
        }
        benchmark::DoNotOptimize(s.items.data());
        benchmark::ClobberMemory();
    }
}

// Half of n is wsize rounded up to a multiple of four: 91 gives 92, so n = 184.
void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "wsize", "nobj"});
    b->Args({184, 91, 3});
    b->Args({424, 210, 5});
    b->Args({552, 275, 10});
}

BENCHMARK(BM_R2Ranking)->Apply(Sizes);
BENCHMARK(BM_R2RankingFloor)->Apply(Sizes);

// Points near the positive unit sphere (runs a little behind the front) and
// reference points on it.
struct EpsilonSets {
    static constexpr int kA = 10000, kR = 1000, kDim = 10;
    std::vector<double> A, R;
    EpsilonSets() {
        std::mt19937_64 gen(2003);
        std::normal_distribution<double> normal(0, 1);
        std::uniform_real_distribution<double> behind(1.0, 1.1);
        auto fill = [&](std::vector<double>* M, int n, bool shift) {
            M->resize(static_cast<std::size_t>(n) * kDim);
            for (int i = 0; i < n; ++i) {
                double* row = &(*M)[static_cast<std::size_t>(i) * kDim];
                double norm = 0;
                for (int k = 0; k < kDim; ++k) {
                    // The offset keeps every coordinate above zero, so the norm and the divisors
                    // of the ratio gap are never zero.
                    row[k] = std::abs(normal(gen)) + 1e-3;
                    norm += row[k] * row[k];
                }
                // Reference rows get length 1, shifted rows a length between 1.0 and 1.1.
                const double scale = (shift ? behind(gen) : 1.0) / std::sqrt(norm);
                for (int k = 0; k < kDim; ++k) row[k] *= scale;
            }
        };
        // Both fills share one generator, so swapping them would change both sets.
        fill(&A, kA, true);
        fill(&R, kR, false);
    }
};

template <typename Fn>
void time_epsilon(benchmark::State& state, Fn fn) {
    // Each callable type instantiates its own static copy, built on first use; the fixed seed
    // makes the copies equal.
    static const EpsilonSets s;
    for (auto _ : state) benchmark::DoNotOptimize(fn(s.A.data(), s.R.data()));
    // Counts 10 million pairs per iteration, whether or not the callable visits them all.
    state.SetItemsProcessed(state.iterations() * EpsilonSets::kA * EpsilonSets::kR);
}

// max_r min_a max_k gap(a_k, r_k) with nothing skipped.
template <typename Gap>
double plain_loop(const double* A, const double* R, Gap gap) {
    constexpr int d = EpsilonSets::kDim;
    double worst = -std::numeric_limits<double>::infinity();
    for (int r = 0; r < EpsilonSets::kR; ++r) {
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i < EpsilonSets::kA; ++i) {
            double m = gap(A[i * d], R[r * d]);
            for (int k = 1; k < d; ++k) m = std::max(m, gap(A[i * d + k], R[r * d + k]));
            // With two objectives, gaps (0.3, -0.1) and (0.1, 0.2) give maxima 0.3 and 0.2, so
            // best is 0.2.
            best = std::min(best, m);
        }
        worst = std::max(worst, best);
    }
    return worst;
}

void BM_EpsilonAdditive(benchmark::State& state) {
    time_epsilon(state, [](const double* A, const double* R) {
        return KIV_epsilon_additive(A, nullptr, EpsilonSets::kA, R, EpsilonSets::kR, EpsilonSets::kDim);
    });
}
void BM_EpsilonAdditivePlainLoop(benchmark::State& state) {
    time_epsilon(state, [](const double* A, const double* R) {
        return plain_loop(A, R, [](double a, double r) { return a - r; });
    });
}
void BM_EpsilonMultiplicative(benchmark::State& state) {
    time_epsilon(state, [](const double* A, const double* R) {
        return KIV_epsilon_multiplicative(A, nullptr, EpsilonSets::kA, R, EpsilonSets::kR, EpsilonSets::kDim);
    });
}
void BM_EpsilonMultiplicativePlainLoop(benchmark::State& state) {
    time_epsilon(state, [](const double* A, const double* R) {
        // Dividing is valid because EpsilonSets makes every reference coordinate positive.
        return plain_loop(A, R, [](double a, double r) { return a / r; });
    });
}

BENCHMARK(BM_EpsilonAdditive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EpsilonAdditivePlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EpsilonMultiplicative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EpsilonMultiplicativePlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
