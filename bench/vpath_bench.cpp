// One pruning step of frontprune (grid rebuild, scoring, removal) and the
// incremental update, on points of the positive unit sphere.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <kiv/lib/vpath.h>

namespace {

// Times pruning a single row and a paired incremental update of the grid on repeatable points of
// the positive unit sphere. The points come from a small congruential generator with a fixed
// start, so equal sizes give equal data. Both benchmarks allocate the grid before their loops,
// with standard output redirected meanwhile.
std::vector<double> sphere_points(int rows, int nobj) {
    std::vector<double> p(static_cast<std::size_t>(rows) * nobj);
    unsigned state = 12345u;
    for (int i = 0; i < rows; ++i) {
        double s = 0.0;
        for (int k = 0; k < nobj; ++k) {
            state = state * 1103515245u + 12345u;
            // The top 24 bits over 2^24 give [0, 1), so v lies in [0.05, 1.05) and the norm
            // divided by below cannot be zero.
            const double v = 0.05 + (state >> 8) / 16777216.0;
            p[static_cast<std::size_t>(i) * nobj + k] = v;
            s += v * v;
        }
        for (int k = 0; k < nobj; ++k) p[static_cast<std::size_t>(i) * nobj + k] /= std::sqrt(s);
    }
    return p;
}

// Sizes the grid without its sizing line among the benchmark's report.
void quiet_alloc(KIV_VPath* path, int resolution, int rows, int nobj) {
    // Text already buffered must leave before descriptor 1 changes, or it would be lost to
    // /dev/null.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    KIV_VPath_alloc(path, resolution, rows, nobj);
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
}

// Arguments: rows, objectives, resolution.
void BM_PruneOne(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int nobj = static_cast<int>(state.range(1));
    const int resolution = static_cast<int>(state.range(2));
    const auto points = sphere_points(rows, nobj);
    KIV_VPath path;
    quiet_alloc(&path, resolution, rows, nobj);
    std::vector<int> mask(static_cast<std::size_t>(rows));
    for (auto _ : state) {
        // Pruning clears entries of the mask, so all rows are selected again each time; this
        // refill is part of the measured time.
        std::fill(mask.begin(), mask.end(), 1);
        // A target of rows - 1 asks for exactly one removal.
        KIV_VPath_prune(&path, points.data(), mask.data(), rows, rows - 1, 1.0);
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(BM_PruneOne)->Args({100, 2, 10})->Args({100, 3, 10})->Args({100, 5, 10})->Args({200, 3, 20});

void BM_UpdateRemoveAdd(benchmark::State& state) {
    const int rows = 100, nobj = 3;
    const auto points = sphere_points(rows, nobj);
    KIV_VPath path;
    quiet_alloc(&path, 10, rows, nobj);
    // The updates adjust an existing grid, so it is filled from all rows first.
    KIV_VPath_run(&path, points.data(), nullptr, rows, 1.0);
    for (auto _ : state) {
        // The first row is taken out and put back, so each iteration starts from the same set of
        // rows and measures two updates.
        KIV_VPath_update(&path, points.data(), -1, 1.0);
        KIV_VPath_update(&path, points.data(), +1, 1.0);
        benchmark::DoNotOptimize(path.grid.data());
    }
}
BENCHMARK(BM_UpdateRemoveAdd);

}  // namespace
