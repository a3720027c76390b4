// One evaluation of each many-objective problem: WFG and DTLZ at 10
// objectives, UF at 30 variables.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/random.h>

namespace {

// The library may call this several times while it settles the iteration count; all state is
// local, so each call rebuilds the same problem and points.
void evaluate(benchmark::State& state, const char* name, int nobj) {
    KIV_Param param;
    param.dbg = std::make_unique<KIV_Debug>();  // disabled: set-up lines are dropped
    param.parser = std::make_unique<KIV_Parser>();
    KIV_Parser_alloc(param.parser.get(), param.dbg.get(), 4);
    const std::string m = std::to_string(nobj);
    // rfind with position 0 is a prefix test: WFG1 takes its variable count from nvar_wfg, UF1 and
    // DTLZ1 from nvar.
    KIV_Parser_set(param.parser.get(), std::string(name).rfind("WFG", 0) == 0 ? "nvar_wfg" : "nvar", "0");
    KIV_Parser_set(param.parser.get(), "nobj", m.c_str());
    KIV_Parser_set(param.parser.get(), "npos", "0");
    KIV_MOP mop;
    KIV_Benchmark_alloc(&mop, &param, name);

    // A fixed set of points inside the bounds, visited in turn.
    constexpr int kPoints = 64;
    KIV_Rand rand;
    // The fixed seed gives every run the same points, which keeps timings comparable.
    KIV_Rand_alloc(&rand, param.dbg.get(), 12345);
    std::vector<double> x(static_cast<std::size_t>(kPoints) * mop.nvar);
    for (int p = 0; p < kPoints; ++p)
        for (int i = 0; i < mop.nvar; ++i) x[p * mop.nvar + i] = KIV_Rand_real1(&rand, mop.xmin[i], mop.xmax[i]);
    std::vector<double> f(mop.nobj);
    int p = 0;
    // Only this loop is timed; allocation and point generation stay outside it.
    for (auto _ : state) {
        mop.f(&mop, f.data(), x.data() + static_cast<std::size_t>(p) * mop.nvar);
        // Keeps the compiler from discarding the objectives, which nothing else reads.
        benchmark::DoNotOptimize(f.data());
        // After point 63 the index wraps to 0.
        p = (p + 1) % kPoints;
    }
    // One item is one evaluation, so the reported rate is evaluations per second.
    state.SetItemsProcessed(state.iterations());
    KIV_Rand_free(&rand);
    KIV_Benchmark_free(&mop);
    KIV_Parser_free(param.parser.get());
}

// One name serves as function suffix and problem string: KIV_EVAL_BENCH(UF8, 3) defines and
// registers BM_UF8, which evaluates "UF8" with 3 objectives. The caller's semicolon completes
// BENCHMARK.
#define KIV_EVAL_BENCH(NAME, M)                                              \
    void BM_##NAME(benchmark::State& state) { evaluate(state, #NAME, M); } \
    BENCHMARK(BM_##NAME)

KIV_EVAL_BENCH(WFG1, 10);
KIV_EVAL_BENCH(WFG2, 10);
KIV_EVAL_BENCH(WFG3, 10);
KIV_EVAL_BENCH(WFG4, 10);
KIV_EVAL_BENCH(WFG5, 10);
KIV_EVAL_BENCH(WFG6, 10);
KIV_EVAL_BENCH(WFG7, 10);
KIV_EVAL_BENCH(WFG8, 10);
KIV_EVAL_BENCH(WFG9, 10);
KIV_EVAL_BENCH(UF1, 2);
KIV_EVAL_BENCH(UF2, 2);
KIV_EVAL_BENCH(UF3, 2);
KIV_EVAL_BENCH(UF4, 2);
KIV_EVAL_BENCH(UF5, 2);
KIV_EVAL_BENCH(UF6, 2);
KIV_EVAL_BENCH(UF7, 2);
KIV_EVAL_BENCH(UF8, 3);
KIV_EVAL_BENCH(UF9, 3);
KIV_EVAL_BENCH(UF10, 3);
KIV_EVAL_BENCH(DTLZ1, 10);
KIV_EVAL_BENCH(DTLZ2, 10);
KIV_EVAL_BENCH(DTLZ3, 10);
KIV_EVAL_BENCH(DTLZ4, 10);
KIV_EVAL_BENCH(DTLZ5, 10);
KIV_EVAL_BENCH(DTLZ6, 10);
KIV_EVAL_BENCH(DTLZ7, 10);

}  // namespace
