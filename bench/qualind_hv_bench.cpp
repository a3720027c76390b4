// The in-process hypervolume of the points in the file named by KIV_HV_FILE
// (three objectives, reference 1.1 in each): the yardstick against which
// bench/qualind_hv_cold.sh sets the whole qualind process on the same file.
// The workspace is made once and the file read once, outside the timing, as
// BM_new of hypervolume_bench measures the entry point.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <kiv/lib/hypervolume.h>
#include <kiv/lib/io.h>

namespace {

void BM_hypervolume(benchmark::State& state) {
    const char* path = std::getenv("KIV_HV_FILE");
    if (path == nullptr) {
        state.SkipWithError("KIV_HV_FILE names no file");
        return;
    }
    std::vector<double> pts;
    int n = 0;
    int d = 0;
    KIV_File_read(&pts, &n, &d, path, 0);
    const std::vector<double> ref(d, 1.1);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, n, d);
    for (auto _ : state) benchmark::DoNotOptimize(KIV_Hypervolume_run(&w, pts.data(), nullptr, n, ref.data()));
    KIV_Hypervolume_free(&w);
}

}  // namespace

BENCHMARK(BM_hypervolume)->Unit(benchmark::kMillisecond);
