// The matrix reader beside the fscanf reader it replaced, on the same files:
// 100 000 rows of 3 objectives written "%.17g " (as mopeval writes them) and
// "%e " (as the indicator programs write them); the writer likewise. Medians
// with --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fuzz/reader_reference.h"
#include <kiv/lib/io.h>

namespace {

std::string paths[2];

const std::string& matrix_file(int kind) {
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

// The writer as it was: fprintf per number (without the temporary file and
// rename, which cost the same in both).
void write_old(const double* F, int rows, int cols, const char* path, const char* format) {
    std::FILE* f = std::fopen(path, "w");
    std::fprintf(f, "# %d %d\n", rows, cols);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) std::fprintf(f, format, F[i * cols + j]);
        std::fputc('\n', f);
    }
    std::fclose(f);
}

template <typename Write>
void time_write(benchmark::State& state, Write write) {
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> F(100000 * 3);
    for (double& v : F) v = unit(gen);
    const std::string path = "/tmp/kiv_io_bench." + std::to_string(getpid()) + ".w";
    for (auto _ : state) write(F.data(), 100000, 3, path.c_str(), state.range(0) == 0 ? "%.17g " : "%e ");
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 300000);
}

void BM_Write_old(benchmark::State& state) { time_write(state, write_old); }
void BM_Write_new(benchmark::State& state) {
    time_write(state, [](const double* F, int rows, int cols, const char* path, const char* format) {
        KIV_File_write(F, nullptr, rows, cols, path, format);
    });
}

// Removes the input files at exit.
struct Cleanup {
    ~Cleanup() {
        for (const std::string& path : paths)
            if (!path.empty()) std::remove(path.c_str());
    }
} cleanup;

}  // namespace

// Argument 0: "%.17g " file, 1: "%e " file.
BENCHMARK(BM_Read_old)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_new)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_old)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_new)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
