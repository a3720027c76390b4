// One TARKU2 generation on DTLZ2: mating, variation, evaluation, reference
// point, normalization, R2 ranking and survival of 2 * psize rows.
//
// Sizes (psize, weights, objectives): (92, 91, 3), (212, 210, 5), (276, 275, 10).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <kiv/algorithms/tarku2.h>
#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/io.h>
#include <kiv/lib/lattice.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>

namespace {

// Builds a whole optimizer run in memory and times single generations of it. The constructor
// writes a weight lattice to a temporary file, fills the parameters that name this file, then sets
// up problem, generator, stopping rule, plot, algorithm and population in that order, since later
// steps take the earlier objects. It runs 20 generations before any timing. The benchmark then
// keeps advancing the same population, so iterations are successive generations and not repeats of
// one.
struct Setup {
    KIV_Param param;
    KIV_MOP mop;
    KIV_Population pop;
    KIV_TARKU2 alg;
    std::string wfile;

    Setup(int psize, int nobj, int H1, int H2) {
        std::vector<double> W;
        // Outer H1, optional inner H2 shrunk halfway to the centre.
        KIV_Lattice_append(&W, nobj, H1, 1.0, 0.0, H1);
        if (H2 > 0) KIV_Lattice_append(&W, nobj, H2, nobj, H2, 2.0 * nobj * H2);
        char path[] = "/tmp/tarku2_benchXXXXXX";
        // mkstemp replaces the X's in path and creates the file, so the name can be copied only
        // after the call. The descriptor is closed because the writer is given the name.
        const int fd = mkstemp(path);
        if (fd >= 0) close(fd);
        wfile = path;
        // 17 significant digits let a double survive the trip through text unchanged.
        KIV_File_write(W.data(), nullptr, static_cast<int>(W.size() / nobj), nobj, wfile.c_str(), "%.17g ");

        // Zero for nvar and npos leaves the counts to the registry: DTLZ2 with 3 objectives gets
        // 10 + 3 - 1 = 12 variables.
        const std::vector<std::pair<std::string, std::string>> keys = {
            {"nvar", "0"}, {"nobj", std::to_string(nobj)}, {"npos", "0"}, {"psize", std::to_string(psize)},
            {"pc", "0.9"}, {"pm", "-1"}, {"nc", "20"}, {"nm", "20"}, {"wfile", wfile},
            {"max_hist", "5"}, {"epsilon", "0.001"}, {"alpha", "0.05"}};
        KIV_Param_alloc(&param, static_cast<int>(keys.size()));
        for (const auto& [k, v] : keys) KIV_Param_set(&param, k.c_str(), v.c_str());
        // A silent log: set-up lines would otherwise go to standard output.
        param.dbg = std::make_unique<KIV_Debug>();
        // The parser borrows the log; param keeps ownership.
        param.parser->dbg = param.dbg.get();
        KIV_Benchmark_alloc(&mop, &param, "DTLZ2");
        param.rand = std::make_unique<KIV_Rand>();
        KIV_Rand_alloc(param.rand.get(), param.dbg.get(), 12345);
        param.stop = std::make_unique<KIV_Stop>();
        KIV_Stop_alloc(param.stop.get(), &mop, param.dbg.get());
        param.plot = std::make_unique<KIV_Plot>();
        KIV_Plot_alloc(param.plot.get(), "dumb", mop.name.c_str(), "", psize, nobj, 0);
        KIV_TARKU2_alloc(&alg, &param, &pop, &mop);
        // The population's greeting lines would mix into the benchmark's report.
        std::fflush(stdout);
        // Keeps the real standard output so that it can be put back after descriptor 1 is
        // redirected.
        const int out = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        KIV_Population_init(&pop, param.rand.get(), &mop);
        // Flushed while descriptor 1 still points to /dev/null; text left in the buffer would
        // otherwise come out after the restore.
        std::fflush(stdout);
        dup2(out, 1);
        close(null);
        close(out);
        KIV_TARKU2_start(&alg, &pop, &mop);
        // Past the first generations, where the reference point still settles.
        for (int g = 0; g < 20; ++g) KIV_TARKU2_generation(&alg, &param, &pop, &mop);
    }
    ~Setup() {
        KIV_TARKU2_free(&alg);
        KIV_Population_free(&pop);
        std::remove(wfile.c_str());
    }
};

void BM_Tarku2Generation(benchmark::State& state) {
    const int psize = static_cast<int>(state.range(0));
    const int nobj = static_cast<int>(state.range(2));
    // Lattice sizes behind the expected weights: C(14,2) = 91 for 3 objectives, C(10,4) = 210 for
    // 5, and C(12,3) + C(11,2) = 220 + 55 = 275 for 10.
    const int H1 = nobj == 3 ? 12 : nobj == 5 ? 6 : 3;
    const int H2 = nobj == 10 ? 2 : 0;
    Setup s(psize, nobj, H1, H2);
    // After SkipWithError the loop below ends without running a generation.
    if (s.alg.wsize != state.range(1)) state.SkipWithError("unexpected number of weights");
    for (auto _ : state) {
        KIV_TARKU2_generation(&s.alg, &s.param, &s.pop, &s.mop);
        benchmark::DoNotOptimize(s.pop.obj.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * psize);
}

BENCHMARK(BM_Tarku2Generation)
    ->ArgNames({"psize", "wsize", "nobj"})
    ->Args({92, 91, 3})
    ->Args({212, 210, 5})
    ->Args({276, 275, 10})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
