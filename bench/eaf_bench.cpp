// The attainment surfaces of an experiment beside reading its run files:
// 30 runs of 1000 points at 2 objectives (written "%e ", as optirun writes
// them), every level from 1 to 30 runs. Run side by side:
//   build/bench/eaf_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/eaf.h>
#include <kiv/lib/io.h>

namespace {

constexpr int kRuns = 30;
constexpr int kPoints = 1000;

// Fronts near f2 = 1 - sqrt(f1), each run shifted and noisy, so that the
// runs interleave as an algorithm's runs do.
std::vector<std::string> files;  // destroyed after `cleanup` below removes them

const std::vector<std::string>& run_files() {
    if (files.empty()) {
        std::mt19937_64 gen(22);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<double> F(2 * kPoints);
        for (int r = 0; r < kRuns; ++r) {
            const double shift = 0.05 * unit(gen);
            for (int i = 0; i < kPoints; ++i) {
                const double x = unit(gen);
                F[2 * i] = x;
                F[2 * i + 1] = 1 - std::sqrt(x) + shift + 0.01 * unit(gen);
            }
            files.push_back("/tmp/kiv_eaf_bench." + std::to_string(getpid()) + "_R" + std::to_string(r + 1) + ".pof");
            KIV_File_write(F.data(), nullptr, kPoints, 2, files.back().c_str(), "%e ");
        }
    }
    return files;
}

struct Experiment {
    std::vector<double> points;
    std::vector<int> run;
};

Experiment read_all() {
    Experiment e;
    for (int r = 0; r < kRuns; ++r) {
        int rows = 0;
        int cols = 2;
        KIV_File_read(&e.points, &rows, &cols, run_files()[r].c_str(), static_cast<int>(e.run.size()));
        e.run.insert(e.run.end(), static_cast<std::size_t>(rows), r);
    }
    return e;
}

void BM_ReadRunFiles(benchmark::State& state) {
    for (auto _ : state) {
        Experiment e = read_all();
        benchmark::DoNotOptimize(e.points.data());
    }
}

void BM_SurfacesAllLevels(benchmark::State& state) {
    const Experiment e = read_all();
    KIV_EAFInput in;
    in.points = e.points.data();
    in.run = e.run.data();
    in.n = static_cast<int>(e.run.size());
    in.nobj = 2;
    in.nruns = kRuns;
    std::vector<int> levels;
    for (int t = 1; t <= kRuns; ++t) levels.push_back(t);
    std::vector<std::vector<double>> out;
    for (auto _ : state) {
        KIV_EAF_surfaces(&out, in, levels);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_ReadRunFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfacesAllLevels)->Unit(benchmark::kMillisecond);

struct Cleanup {
    ~Cleanup() {
        for (const std::string& f : files) std::remove(f.c_str());
    }
} cleanup;

}  // namespace
