// WFG hypervolume (KIV_HV_run) beside the dimension sweep (KIV_hv2) on the
// same point sets: points of the positive unit sphere or of the unit simplex,
// reference point 1.1 in every objective.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <kiv/lib/hv.h>
#include <kiv/lib/slicevol.h>

namespace {

// Draws random fronts and times two hypervolume routines on them. Both benchmarks pass the same
// three arguments to front(), which is deterministic, so they measure identical points. Each one
// publishes its last volume as the counter hv, which lets the two results be compared as well as
// their times. The work record of the first routine is allocated before the loop and freed after
// it, so its set-up is not timed.
enum Front { kSphere = 0, kSimplex = 1 };

std::vector<double> front(int type, int n, int d) {
    // Seeded by d and n alone, so a given size repeats the same points in every run.
    std::mt19937_64 gen(20261222 + 1000 * d + n);
    std::normal_distribution<double> normal;
    std::exponential_distribution<double> expo;
    std::vector<double> p(static_cast<std::size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        double* x = &p[static_cast<std::size_t>(i) * d];
        double norm = 0;
        for (int k = 0; k < d; ++k) {
            // Absolute normals over their Euclidean norm give uniform directions in the positive
            // orthant; exponentials over their sum give uniform points of the simplex.
            x[k] = type == kSphere ? std::fabs(normal(gen)) : expo(gen);
            norm += type == kSphere ? x[k] * x[k] : x[k];
        }
        if (type == kSphere) norm = std::sqrt(norm);
        for (int k = 0; k < d; ++k) x[k] /= norm;
    }
    return p;
}

void BM_SliceVol(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const int d = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    const std::vector<double> p = front(type, n, d);
    // Coordinates end up between 0 and 1, so 1.1 lies strictly beyond every point in each
    // objective.
    const std::vector<double> ref(d, 1.1);
    KIV_HV hv;
    KIV_HV_alloc(&hv, n, d);
    double v = 0;
    for (auto _ : state) {
        v = KIV_HV_run(&hv, p.data(), nullptr, n, ref.data());
        benchmark::DoNotOptimize(v);
    }
    state.counters["hv"] = v;
    KIV_HV_free(&hv);
}

void BM_DimensionSweep(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const int d = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    const std::vector<double> p = front(type, n, d);
    const std::vector<double> ref(d, 1.1);
    double v = 0;
    for (auto _ : state) {
        v = KIV_hv2(p.data(), n, ref.data(), d);
        benchmark::DoNotOptimize(v);
    }
    state.counters["hv"] = v;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"front", "nobj", "n"});
    for (int type : {kSphere, kSimplex}) {
        // The order must match range(0) to range(2): front, objectives, points.
        b->Args({type, 5, 500});
        b->Args({type, 6, 300});
        b->Args({type, 8, 50});
        b->Args({type, 10, 20});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SliceVol)->Apply(Sizes);
BENCHMARK(BM_DimensionSweep)->Apply(Sizes);

}  // namespace
