// The in-process run of <kiv/kiv.h> against optirun as a process, and the
// evaluation threads of `threads`.
//
// InProcess / Process: NSGA3 on DTLZ2 with 3 objectives, 30 000 evaluations
// (examples/nsga3_dtlz2.txt, one seed): kiv::run, writing nothing, against
// optirun started as a process in a scratch directory, writing its run files
// and log (target: InProcess at most 1.05 times Process).
// Threads/T/busy and Threads/T/wait: NSGA2 on a problem whose evaluation of
// a row takes about 1 ms (DTLZ2's value, then the rest of the millisecond
// spent computing, busy = 1, or waiting as for an outside simulator, busy =
// 0), psize 96, 960 evaluations (target: T = 8 at least 6 times faster than
// T = 1). The busy form needs 8 free cores to show its speed-up.
// Run from the repository root (the weight file is read from examples/):
//   build/bench/kiv_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <kiv/kiv.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const kiv::Params kNsga3 = {{"psize", "92"}, {"feval", "30000"}, {"pc", "1"},  {"pm", "-1"},
                            {"nc", "30"},    {"nm", "20"},       {"wfile", "examples/weights/W03D_91.txt"}};

void InProcess(benchmark::State& state) {
    const kiv::Problem dtlz2 = kiv::registry("DTLZ2", {{"nobj", "3"}});
    for (auto _ : state) benchmark::DoNotOptimize(kiv::run("NSGA3", dtlz2, kNsga3, {1}));
}

void Process(benchmark::State& state) {
    const fs::path optirun = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "optirun";
    const fs::path dir = fs::temp_directory_path() / ("kiv_bench_" + std::to_string(getpid()));
    fs::create_directories(dir / "res");
    std::string text = "nvar = 0\nnobj = 3\nnpos = 0\noutput = " + (dir / "res").string() + "\nseed = " +
                       (dir / "seeds.txt").string() + "\nplot = 0\nterm = dumb\ndebug = 1\n";
    for (const auto& [k, v] : kNsga3) text += k + " = " + (k == "wfile" ? fs::absolute(v).string() : v) + "\n";
    FILE* p = std::fopen((dir / "p.txt").c_str(), "w");
    std::fputs(text.c_str(), p);
    std::fclose(p);
    FILE* s = std::fopen((dir / "seeds.txt").c_str(), "w");
    std::fputs("1\n", s);
    std::fclose(s);
    const std::string exe = optirun.string(), params = (dir / "p.txt").string();
    std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>("NSGA3"),
                               const_cast<char*>(params.c_str()), const_cast<char*>("DTLZ2"),
                               const_cast<char*>("1"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("optirun could not be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("optirun failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    fs::remove_all(dir);
}

// DTLZ2 with 3 objectives, each row taking about a millisecond.
kiv::Problem slow_dtlz2(bool busy) {
    kiv::Problem p;
    p.name = "slow_dtlz2";
    p.nvar = 12;
    p.nobj = 3;
    p.lower.assign(12, 0.0);
    p.upper.assign(12, 1.0);
    p.thread_safe = true;
    p.evaluate = [busy](const double* x, double* f, double*) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1000);
        double g = 0;
        for (int i = 2; i < 12; ++i) g += (x[i] - 0.5) * (x[i] - 0.5);
        f[0] = (1 + g) * std::cos(x[0] * M_PI / 2) * std::cos(x[1] * M_PI / 2);
        f[1] = (1 + g) * std::cos(x[0] * M_PI / 2) * std::sin(x[1] * M_PI / 2);
        f[2] = (1 + g) * std::sin(x[0] * M_PI / 2);
        if (!busy) std::this_thread::sleep_until(until);
        while (std::chrono::steady_clock::now() < until) {
        }
    };
    return p;
}

void Threads(benchmark::State& state) {
    const kiv::Problem problem = slow_dtlz2(state.range(1) != 0);
    const kiv::Params params = {{"psize", "96"}, {"feval", "960"}, {"pc", "0.9"}, {"pm", "-1"},
                                {"nc", "20"},    {"nm", "20"},     {"threads", std::to_string(state.range(0))}};
    for (auto _ : state) benchmark::DoNotOptimize(kiv::run("NSGA2", problem, params, {1}));
}

}  // namespace

BENCHMARK(InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Process)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Threads)
    ->ArgsProduct({{1, 8}, {1, 0}})
    ->ArgNames({"threads", "busy"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
