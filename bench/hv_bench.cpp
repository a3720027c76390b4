// KIV_hv2 on mutually non-dominated sets: points on the positive unit sphere
// and on the unit simplex, reference point 1.1 in every objective.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <kiv/lib/hv.h>

namespace {

// Draws n rows of d coordinates, row after row, and scales each row onto the sphere or the
// simplex. The seed depends on n and d alone, so a given size yields the same points on every run:
// n = 1000, d = 3 seeds with 20240601 + 31000 + 3 = 20271604.
std::vector<double> front(int n, int d, bool sphere) {
    std::mt19937_64 gen(20240601 + 31 * n + d);
    std::normal_distribution<double> normal;
    std::exponential_distribution<double> expo;
    std::vector<double> pts(static_cast<std::size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        double norm = 0;
        for (int k = 0; k < d; ++k) {
            // The sphere needs squares summed and a root taken afterwards; the simplex needs the
            // plain sum. Both draws are nonnegative, so the scaled coordinates stay within 0 and
            // 1, inside the reference point.
            const double x = sphere ? std::fabs(normal(gen)) : expo(gen);
            pts[i * d + k] = x;
            norm += sphere ? x * x : x;
        }
        if (sphere) norm = std::sqrt(norm);
        for (int k = 0; k < d; ++k) pts[i * d + k] /= norm;
    }
    return pts;
}

void run(benchmark::State& state, bool sphere) {
    const int d = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const std::vector<double> pts = front(n, d, sphere);
    const std::vector<double> ref(d, 1.1);
    // The set and the reference are built before this loop, so only the hypervolume call is timed.
    for (auto _ : state) benchmark::DoNotOptimize(KIV_hv2(pts.data(), n, ref.data(), d));
    state.SetComplexityN(n);
}

void BM_hv2_sphere(benchmark::State& state) { run(state, true); }
void BM_hv2_simplex(benchmark::State& state) { run(state, false); }

void sizes(benchmark::internal::Benchmark* b) {
    // Each pair is objectives, then points.
    b->Args({3, 1000})->Args({3, 10000})->Args({4, 1000})->Args({5, 500})->Args({6, 300})->Args({8, 50});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_hv2_sphere)->Apply(sizes);
BENCHMARK(BM_hv2_simplex)->Apply(sizes);

// Growth in three objectives: a fitted n log n curve with its residual.
void BM_hv2_sphere_3d_growth(benchmark::State& state) { run(state, true); }
// Holding d at 3 leaves n as the only variable, which the fit over the n given to SetComplexityN
// requires.
BENCHMARK(BM_hv2_sphere_3d_growth)
    ->ArgsProduct({{3}, {1000, 3000, 10000, 30000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
