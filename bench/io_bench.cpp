// The matrix reader beside the fscanf reader it replaced, on the same files:
// 100 000 rows of 3 objectives written "%.17g " (as mopeval writes them) and
// "%e " (as the indicator programs write them). Medians with
// --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fuzz/reader_reference.h"
#include <kiv/lib/io.h>

namespace {

const std::string& matrix_file(int kind) {
    static std::string paths[2];
    std::string& path = paths[kind];
    if (path.empty()) {
        path = "/tmp/kiv_io_bench." + std::to_string(getpid()) + (kind == 0 ? ".g17" : ".e");
        std::mt19937_64 gen(3);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<double> F(100000 * 3);
        for (double& v : F) v = unit(gen);
        KIV_File_write(F.data(), nullptr, 100000, 3, path.c_str(), kind == 0 ? "%.17g " : "%e ");
    }
    return path;
}

template <typename Read>
void time_read(benchmark::State& state, Read read) {
    const std::string& path = matrix_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<double> data;
        int rows = 0;
        int cols = 0;
        read(&data, &rows, &cols, path.c_str(), 0);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * 300000);
}

void BM_Read_old(benchmark::State& state) { time_read(state, kiv_reference::old_read); }
void BM_Read_new(benchmark::State& state) { time_read(state, KIV_File_read); }

void BM_Write(benchmark::State& state) {
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> F(100000 * 3);
    for (double& v : F) v = unit(gen);
    const std::string path = "/tmp/kiv_io_bench." + std::to_string(getpid()) + ".w";
    for (auto _ : state) KIV_File_write(F.data(), nullptr, 100000, 3, path.c_str(), state.range(0) == 0 ? "%.17g " : "%e ");
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 300000);
}

}  // namespace

// Argument 0: "%.17g " file, 1: "%e " file.
BENCHMARK(BM_Read_old)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_new)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
