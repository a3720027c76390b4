// NSGA2 and NSGA3 on DTLZ2: the non-dominated sorting of 2 * psize rows (the
// algorithms' KIV_Fronts beside the library's KIV_NDSort_run on the same
// rows) and one whole generation of each algorithm; the same sorting under
// constrained domination (BM_SortConstrained beside BM_SortFronts: the ratio
// of their times is the constraint handling's cost in the sorting).
//
// Sizes (psize, objectives): (92, 3), (212, 5), (276, 10); the reference
// points of NSGA3 are the shipped weight sets (91, 210, 275).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <kiv/algorithms/nsga2.h>
#include <kiv/algorithms/nsga3.h>
#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/dominance.h>
#include <kiv/lib/io.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>

namespace {

// Simplex-lattice reference points (outer H1, inner H2 shrunk halfway to the centre).
void lattice(std::vector<double>* out, std::vector<int>* parts, int pos, int left, int m, int H, bool inner) {
    // The last coordinate takes whatever is left, so the parts of each point add up to H.
    if (pos == m - 1) {
        (*parts)[pos] = left;
        // The inner formula is the mean of parts[j] / H and the centre 1 / m. With m = 10 and H =
        // 2, a part of 2 gives 22 / 40 = 0.55 and a part of 0 gives 0.05, so a corner still sums
        // to 0.55 + 9 * 0.05 = 1.
        for (int j = 0; j < m; ++j)
            out->push_back(inner ? double(m * (*parts)[j] + H) / (2.0 * m * H) : double((*parts)[j]) / H);
        return;
    }
    // Tries every share for this coordinate and hands the remainder on. Starting with left = H
    // lists each split once: H = 12 over 3 coordinates gives 91 points.
    for (int i = 0; i <= left; ++i) {
        (*parts)[pos] = i;
        lattice(out, parts, pos + 1, left - i, m, H, inner);
    }
}

// A temporary weight file with the shipped set for nobj objectives (91, 210, 275 points).
struct WeightFile {
    std::string path;
    explicit WeightFile(int nobj) {
        // Ten objectives need two layers: H1 = 3 gives 220 points and H2 = 2 adds 55, together
        // 275. The other sizes use the outer layer alone.
        const int H1 = nobj == 3 ? 12 : nobj == 5 ? 6 : 3;
        const int H2 = nobj == 10 ? 2 : 0;
        std::vector<double> W;
        std::vector<int> parts(nobj);
        lattice(&W, &parts, 0, H1, nobj, H1, false);
        if (H2 > 0) lattice(&W, &parts, 0, H2, nobj, H2, true);
        // A writable array, because mkstemp replaces the X characters with the name it picked. It
        // also creates the file; the descriptor is closed since the writer opens the file by path.
        char name[] = "/tmp/nsga_benchXXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
        KIV_File_write(W.data(), nullptr, static_cast<int>(W.size() / nobj), nobj, path.c_str(), "%.17g ");
    }
    ~WeightFile() { std::remove(path.c_str()); }
};

// Runs fn with standard output sent to /dev/null (the population's greeting).
template <typename Fn>
void quietly(Fn&& fn) {
    // Flushing first sends text already buffered to the real output. The second flush, before the
    // descriptor is restored, sends what fn printed to /dev/null; without it that text would
    // appear later.
    std::fflush(stdout);
    const int out = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    fn();
    std::fflush(stdout);
    dup2(out, 1);
    close(null);
    close(out);
}

// Everything one algorithm needs for a run, advanced to a populated state. The algorithm's
// functions come in as pointers, so one constructor serves both. It does not free alg: the caller
// does that with the matching free function.
template <typename Alg>
struct Setup {
    KIV_Param param;
    KIV_MOP mop;
    KIV_Population pop;
    Alg alg{};
    WeightFile wfile;

    Setup(int psize, int nobj, void (*alloc)(Alg*, KIV_Param*, KIV_Population*, KIV_MOP*),
          void (*start)(Alg*, KIV_Population*, KIV_MOP*), void (*generation)(Alg*, KIV_Param*, KIV_Population*, KIV_MOP*))
        : wfile(nobj) {
        // wfile is built in the initializer list, so the weight file already exists when its path
        // is passed on here. It stays until this object is destroyed.
        const std::vector<std::pair<std::string, std::string>> keys = {
            {"nvar", "0"}, {"nobj", std::to_string(nobj)}, {"npos", "0"}, {"psize", std::to_string(psize)},
            {"pc", "1"},   {"pm", "-1"}, {"nc", "30"}, {"nm", "20"}, {"wfile", wfile.path}};
        KIV_Param_alloc(&param, static_cast<int>(keys.size()));
        for (const auto& [k, v] : keys) KIV_Param_set(&param, k.c_str(), v.c_str());
        param.dbg = std::make_unique<KIV_Debug>();
        // The parser holds a plain pointer to the debug object that param owns.
        param.parser->dbg = param.dbg.get();
        // This has to precede the stop and plot setup, which are given mop, and its name is read
        // below.
        KIV_Benchmark_alloc(&mop, &param, "DTLZ2");
        param.rand = std::make_unique<KIV_Rand>();
        // The seed is fixed, so repeated runs start from the same random stream.
        KIV_Rand_alloc(param.rand.get(), param.dbg.get(), 12345);
        param.stop = std::make_unique<KIV_Stop>();
        KIV_Stop_alloc(param.stop.get(), &mop, param.dbg.get());
        param.plot = std::make_unique<KIV_Plot>();
        KIV_Plot_alloc(param.plot.get(), "dumb", mop.name.c_str(), "", psize, nobj, 0);
        alloc(&alg, &param, &pop, &mop);
        quietly([&] { KIV_Population_init(&pop, param.rand.get(), &mop); });
        start(&alg, &pop, &mop);
        // A population some way into a run: fronts as a run meets them.
        for (int g = 0; g < 50; ++g) generation(&alg, &param, &pop, &mop);
    }
};

// Any psize other than 92 and 212 gives ten objectives.
int nobj_of(int psize) { return psize == 92 ? 3 : psize == 212 ? 5 : 10; }

void BM_Nsga2Generation(benchmark::State& state) {
    const int psize = static_cast<int>(state.range(0));
    Setup<KIV_NSGA2> s(psize, nobj_of(psize), KIV_NSGA2_alloc, KIV_NSGA2_start, KIV_NSGA2_generation);
    // Each iteration continues from the population the previous one left, so the timed generations
    // follow the 50 made during setup.
    for (auto _ : state) {
        KIV_NSGA2_generation(&s.alg, &s.param, &s.pop, &s.mop);
        benchmark::ClobberMemory();
    }
    KIV_NSGA2_free(&s.alg);
}

void BM_Nsga3Generation(benchmark::State& state) {
    const int psize = static_cast<int>(state.range(0));
    Setup<KIV_NSGA3> s(psize, nobj_of(psize), KIV_NSGA3_alloc, KIV_NSGA3_start, KIV_NSGA3_generation);
    for (auto _ : state) {
        KIV_NSGA3_generation(&s.alg, &s.param, &s.pop, &s.mop);
        benchmark::ClobberMemory();
    }
    KIV_NSGA3_free(&s.alg);
}

// The 2 psize rows of an NSGA3 population after a generation's variation
// (parents and offspring), sorted by each sorter.
struct SortRows {
    // Copies the rows out, so they outlive the setup, which is torn down at the end of the
    // constructor.
    std::vector<double> F;
    int n = 0, nobj = 0;
    explicit SortRows(int psize) : nobj(nobj_of(psize)) {
        Setup<KIV_NSGA3> s(psize, nobj, KIV_NSGA3_alloc, KIV_NSGA3_start, KIV_NSGA3_generation);
        F = s.pop.obj;
        n = s.pop.size;
        KIV_NSGA3_free(&s.alg);
    }
};

// Sorts the same unchanged rows on every iteration, with the workspace allocated outside the
// timing. The front count is reported so it can be compared with the library sorter's.
void BM_SortFronts(benchmark::State& state) {
    SortRows rows(static_cast<int>(state.range(0)));
    KIV_Fronts fronts;
    KIV_Fronts_alloc(&fronts, rows.n, rows.nobj);
    for (auto _ : state) benchmark::DoNotOptimize(KIV_Fronts_run(&fronts, rows.F.data(), rows.n, rows.nobj));
    state.counters["fronts"] = fronts.nfront;
}

// The same rows with one constraint: C2-DTLZ2's (radius 0.4 at 3 objectives,
// 0.5 beyond), shifted so that the given percentage of the rows is feasible
// (100: the sorting's whole work plus the violations; 33: as some way into a
// constrained run, the infeasible ones with distinct violations).
void BM_SortConstrained(benchmark::State& state) {
    SortRows rows(static_cast<int>(state.range(0)));
    const int m = rows.nobj;
    const double r = m <= 3 ? 0.4 : 0.5;
    std::vector<double> G(static_cast<std::size_t>(rows.n));
    int feasible = 0;
    for (int i = 0; i < rows.n; ++i) {
        const double* f = rows.F.data() + static_cast<std::size_t>(i) * m;
        double centre = 0, all = 0;
        for (int j = 0; j < m; ++j) {
            centre += (f[j] - 1 / std::sqrt(double(m))) * (f[j] - 1 / std::sqrt(double(m)));
            all += f[j] * f[j];
        }
        double g = centre - r * r;
        for (int j = 0; j < m; ++j) g = std::min(g, all - f[j] * f[j] + (f[j] - 1) * (f[j] - 1) - r * r);
        G[i] = g;
    }
    std::vector<double> sorted = G;
    std::sort(sorted.begin(), sorted.end());
    const int share = static_cast<int>(state.range(1));
    const double cut = share >= 100 ? sorted.back() : sorted[static_cast<std::size_t>(rows.n * share / 100)];
    for (double& g : G) {
        g -= cut;
        feasible += g <= 0;
    }
    KIV_Fronts fronts;
    KIV_Fronts_alloc(&fronts, rows.n, rows.nobj);
    for (auto _ : state)
        benchmark::DoNotOptimize(KIV_Fronts_run(&fronts, rows.F.data(), rows.n, rows.nobj, G.data(), 1));
    state.counters["fronts"] = fronts.nfront;
    state.counters["feasible"] = feasible;
}

// The counterpart for the library sorter, on rows produced by the same seeded setup. Its front
// count is read from the workspace after the run.
void BM_SortLibrary(benchmark::State& state) {
    SortRows rows(static_cast<int>(state.range(0)));
    KIV_NDSort nd;
    KIV_NDSort_alloc(&nd, rows.n);
    for (auto _ : state) {
        KIV_NDSort_run(&nd, rows.F.data(), nullptr, rows.n, rows.nobj);
        benchmark::DoNotOptimize(nd.nfront);
    }
    state.counters["fronts"] = nd.nfront;
    KIV_NDSort_free(&nd);
}

BENCHMARK(BM_SortFronts)->ArgName("psize")->Arg(92)->Arg(212)->Arg(276)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortConstrained)
    ->ArgNames({"psize", "feasible%"})
    ->ArgsProduct({{92, 212, 276}, {100, 33}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortLibrary)->ArgName("psize")->Arg(92)->Arg(212)->Arg(276)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nsga2Generation)->ArgName("psize")->Arg(92)->Arg(212)->Arg(276)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nsga3Generation)->ArgName("psize")->Arg(92)->Arg(212)->Arg(276)->Unit(benchmark::kMicrosecond);

}  // namespace
