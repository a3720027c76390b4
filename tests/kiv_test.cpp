/*
 * Runs the optimizers through kiv::run, which takes an algorithm name, a kiv::Problem, string keys
 * and a list of seeds, and returns one kiv::Run per seed. Results are compared exactly with those
 * of the optirun program, of the same call made alone, and of other ways to evaluate the same
 * problem. The rest covers the callback that can stop a run and the errors, which are
 * kiv::FatalError unless the problem's own function throws. Most tests build their input from zdt1
 * and from key sets changed by with and without.
 */
#include <kiv/kiv.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// Weight file for the problems with three objectives. The callback test replaces it, because zdt1
// has two.
const std::string kW3 = kiv_test::source_path("examples/weights/W03D_91.txt");

kiv::Params tarku2_keys() {
    return {{"psize", "20"}, {"feval", "1200"}, {"pc", "0.9"},     {"pm", "-1"},         {"nc", "20"},
            {"nm", "20"},    {"wfile", kW3},    {"max_hist", "5"}, {"epsilon", "0.001"}, {"alpha", "0.05"}};
}

// Works on a copy, so the shared key sets stay as they are. The key is added when missing, which
// the error cases use to plant unknown keys.
kiv::Params with(kiv::Params p, const std::string& k, const std::string& v) {
    p[k] = v;
    return p;
}

kiv::Params without(kiv::Params p, const std::string& k) {
    p.erase(k);
    return p;
}

// ZDT1 written by a user: two objectives of 6 variables in [0, 1].
kiv::Problem zdt1() {
    // The best solutions have x[1] to x[5] at 0, so g = 1 and f1 = 1 - sqrt(f0); x[0] = 0.25 then
    // gives (0.25, 0.5). Within the bounds g stays between 1 and 10, so neither the division nor
    // the root can fail. The third pointer is left alone, as the problem has no constraints.
    kiv::Problem p;
    p.name = "my_zdt1";
    p.nvar = 6;
    p.nobj = 2;
    p.lower.assign(6, 0.0);
    p.upper.assign(6, 1.0);
    p.evaluate = [](const double* x, double* f, double*) {
        double g = 0;
        for (int i = 1; i < 6; ++i) g += x[i];
        g = 1 + 9 * g / 5;
        f[0] = x[0];
        f[1] = g * (1 - std::sqrt(x[0] / g));
    };
    return p;
}

// A registry problem runs as optirun runs it: X and F written as optirun
// writes them equal its run files byte for byte, run after run of one
// experiment (TARKU2 hands its generation counter from run to run).
TEST(KivRun, RegistryProblemGivesOptirunsRunFiles) {
    struct Case {
        const char* alg;
        const char* problem;
        kiv::Params keys;
    };
    const kiv::Params nsga = {{"psize", "20"}, {"feval", "1000"}, {"pc", "0.9"},
                              {"pm", "-1"},    {"nc", "20"},      {"nm", "20"}};
    const Case cases[] = {
        {"TARKU2", "DTLZ2", tarku2_keys()}, {"NSGA2", "WFG4", nsga}, {"NSGA3", "DTLZ1", with(nsga, "wfile", kW3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alg);
        // The same maps feed the parameter file of optirun and the library calls below. A key
        // given to one side alone could make the files differ.
        const kiv::Params problem_keys = {{"nvar", "0"}, {"nobj", "3"}, {"npos", "4"}, {"nvar_wfg", "12"}};
        kiv_test::TempDir dir;
        fs::create_directory(dir.path() / "res");
        // The order of the seeds matters: line k + 1 of this file belongs to run R0(k + 1) and to
        // runs[k].
        dir.write("seeds.txt", "11\n22\n33\n");
        std::string text = "output = res\nseed = seeds.txt\nplot = 0\nterm = dumb\ndebug = 0\n";
        for (const auto& [k, v] : problem_keys) text += k + " = " + v + "\n";
        for (const auto& [k, v] : c.keys) text += k + " = " + v + "\n";
        dir.write("p.txt", text);
        const auto r = kiv_test::run_program("optirun", {c.alg, "p.txt", c.problem, "3"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;

        const kiv::Problem problem = kiv::registry(c.problem, problem_keys);
        const std::vector<kiv::Run> runs = kiv::run(c.alg, problem, c.keys, {11, 22, 33});
        ASSERT_EQ(runs.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // For example res/TARKU2_DTLZ2_03D_R01 for the first run. The fixed zero in R0 fits up
            // to 9 runs.
            const std::string prefix =
                "res/" + std::string(c.alg) + "_" + c.problem + "_03D_R0" + std::to_string(k + 1);
            kiv::write_matrix(dir.file("x.txt"), runs[k].X, runs[k].nvar);
            kiv::write_matrix(dir.file("f.txt"), runs[k].F, runs[k].nobj);
            EXPECT_EQ(dir.read("x.txt"), dir.read(prefix + ".pos")) << prefix;
            EXPECT_EQ(dir.read("f.txt"), dir.read(prefix + ".pof")) << prefix;
            EXPECT_EQ(runs[k].seed, std::vector<std::uint64_t>({11, 22, 33})[k]);
        }
        EXPECT_EQ(runs[0].evaluations, std::stoll(c.keys.at("feval")));
    }
}

// Two runs in two threads give what each gives alone.
TEST(KivRun, TwoRunsInTwoThreadsDoNotInteract) {
    const kiv::Problem dtlz2 = kiv::registry("DTLZ2", {{"nobj", "3"}});
    const kiv::Problem user = zdt1();
    const kiv::Params a = tarku2_keys();
    const kiv::Params b = {{"psize", "16"}, {"feval", "800"}, {"pc", "1"}, {"pm", "-1"}, {"nc", "15"}, {"nm", "20"}};
    // The reference results are computed before any thread starts. TARKU2 gets two seeds, so that
    // the state passed between its runs is exercised too.
    const auto alone_a = kiv::run("TARKU2", dtlz2, a, {5, 6});
    const auto alone_b = kiv::run("NSGA2", user, b, {7});
    // Interference depends on timing and may not show in a single attempt, hence the repetition.
    for (int trial = 0; trial < 3; ++trial) {
        std::vector<kiv::Run> ra, rb;
        std::thread ta([&] { ra = kiv::run("TARKU2", dtlz2, a, {5, 6}); });
        std::thread tb([&] { rb = kiv::run("NSGA2", user, b, {7}); });
        // Each thread fills its own vector, and both are joined before the results are read.
        ta.join();
        tb.join();
        ASSERT_EQ(ra.size(), 2u);
        ASSERT_EQ(rb.size(), 1u);
        EXPECT_EQ(ra[0].F, alone_a[0].F);
        EXPECT_EQ(ra[1].F, alone_a[1].F);
        EXPECT_EQ(rb[0].X, alone_b[0].X);
    }
}

// A problem from a lambda converges; its batch form and its evaluation on
// several threads give the same runs.
TEST(KivRun, UserProblemRowsBatchesAndThreadsAgree) {
    const kiv::Params keys = {{"psize", "40"}, {"feval", "8000"}, {"pc", "0.9"},
                              {"pm", "-1"},    {"nc", "20"},      {"nm", "20"}};
    const kiv::Problem rows = zdt1();
    const auto base = kiv::run("NSGA2", rows, keys, {3});
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(base[0].size, 40);
    EXPECT_EQ(base[0].evaluations, 8000);
    // 8000 / 40 = 200 populations are evaluated, and the first one is the initial population,
    // which does not count as a generation.
    EXPECT_EQ(base[0].generations, 199);
    EXPECT_TRUE(base[0].G.empty());
    // Near the front f1 = 1 - sqrt(f0): g close to 1 everywhere.
    for (int r = 0; r < 40; ++r) EXPECT_LT(base[0].F[2 * r + 1] - (1 - std::sqrt(base[0].F[2 * r])), 0.1) << r;
    // With the reference point (1.1, 1.1) the box has area 1.21. The part below the front f1 = 1 -
    // sqrt(f0) has area 1/3 and cannot be covered, so even a perfect front stays below about
    // 0.877.
    const double hv = kiv::hypervolume(base[0].F, 2, {1.1, 1.1});
    EXPECT_GT(hv, 0.8);
    EXPECT_LT(hv, 1.1 * 1.1 - 1.0 / 3);

    kiv::Problem batch = zdt1();
    // The row function is copied before it is cleared, so that evaluate_batch is the only way left
    // to evaluate. Rows are contiguous: solution i starts at X + 6 * i and its objectives at F + 2
    // * i.
    const auto one = batch.evaluate;
    batch.evaluate = nullptr;
    int calls = 0;
    batch.evaluate_batch = [&](int n, const double* X, double* F, double* G) {
        ++calls;
        for (int i = 0; i < n; ++i) one(X + 6 * i, F + 2 * i, G);
    };
    const auto by_batch = kiv::run("NSGA2", batch, keys, {3});
    EXPECT_EQ(by_batch[0].X, base[0].X);
    EXPECT_EQ(calls, 200);  // the initial population, then one batch per generation

    kiv::Problem safe = zdt1();
    // Without this flag, more than one thread is refused, as the last case in the Errors test
    // shows.
    safe.thread_safe = true;
    const auto threaded = kiv::run("NSGA2", safe, with(keys, "threads", "4"), {3});
    EXPECT_EQ(threaded[0].X, base[0].X);
    EXPECT_EQ(threaded[0].evaluations, 8000);
}

TEST(KivRun, CallbackSeesEveryGenerationAndCanStop) {
    std::vector<long long> seen;
    const auto runs =
        kiv::run("TARKU2", zdt1(), with(tarku2_keys(), "wfile", kiv_test::source_path("examples/weights/W02D_100.txt")),
                 {1, 2}, [&](const kiv::Generation& g) {
                     EXPECT_EQ(g.size, 20);
                     EXPECT_EQ(g.nvar, 6);
                     EXPECT_GE(g.F[0], 0.0);
                     seen.push_back(g.evaluations);
                     // Returning true ends the current run but not the series: the second seed
                     // still runs and starts counting again.
                     return g.generation == 3;
                 });
    ASSERT_EQ(runs.size(), 2u);
    // The initial 20 evaluations trigger no call. The first call comes after generation 1 with 20
    // + 20 = 40, and generation 3 stops at 80.
    EXPECT_EQ(seen, (std::vector<long long>{40, 60, 80, 40, 60, 80}));
    EXPECT_EQ(runs[1].generations, 3);
    EXPECT_EQ(runs[1].evaluations, 80);
}

TEST(KivRun, Errors) {
    const kiv::Problem user = zdt1();
    kiv::Problem unbounded = zdt1();
    unbounded.upper.pop_back();
    kiv::Problem unsafe = zdt1();
    const kiv::Params nsga = {{"psize", "20"}, {"feval", "100"}, {"pc", "0.9"},
                              {"pm", "-1"},    {"nc", "20"},     {"nm", "20"}};
    struct Case {
        const char* alg;
        const kiv::Problem* problem;
        kiv::Params keys;
        const char* message;
    };
    // Each case changes one thing in a working setup, so the expected message has a single cause.
    // Leaving feval out and setting it to -1 are different errors: in the first no condition is
    // given, in the second none can take effect.
    const Case cases[] = {
        {"NSGA2", &user, with(nsga, "fevals", "10"),
         "Error, unknown key fevals: neither the driver, the problem nor NSGA2 reads it."},
        {"NSGA2", &user, with(nsga, "seed", "s.txt"),
         "Error, seed is not a key of kiv::run (the seeds are its argument, and it writes no file)."},
        {"NSGA2", &user, with(nsga, "trace", "5"),
         "Error, trace is not a key of kiv::run (the seeds are its argument, and it writes no file)."},
        {"NSGA2", &user, with(nsga, "plugin", "./lib.so"),
         "Error, plugin is not a key of kiv::run: its problem is a kiv::Problem."},
        {"NSGA2",
         &user,
         {{"psize", "20"}, {"pc", "0.9"}, {"pm", "-1"}, {"nc", "20"}, {"nm", "20"}},
         "Error, missing stopping condition in configuration file"},
        {"NSGA2", &user, with(nsga, "feval", "-1"),
         "Error, no stopping condition can end a run: feval is missing or negative, time is missing or 0, and NSGA2 "
         "does not compute the fitness."},
        {"NSGA2", &user, without(nsga, "pc"), "Error, pc is not defined in the configuration file."},
        {"SPEA2", &user, nsga, "Error, unknown MOEA SPEA2.\n"},
        {"NSGA2", &unbounded, nsga, "Error, problem my_zdt1 needs 6 lower and upper bounds (got 6 and 5)."},
        {"NSGA2", &unsafe, with(nsga, "threads", "2"),
         "Error, the problem MY_ZDT1 is not declared thread-safe: threads must be 1."},
    };
    for (const Case& c : cases) {
        try {
            kiv::run(c.alg, *c.problem, c.keys, {1});
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const kiv::FatalError& e) {
            // The whole text is compared, including the newline that ends the SPEA2 message and is
            // absent from the others.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A callable's own exception reaches the caller as it was thrown, from any thread.
    for (const char* threads : {"1", "3"}) {
        kiv::Problem failing = zdt1();
        failing.thread_safe = true;
        failing.evaluate = [](const double* x, double*, double*) {
            // The exception depends on a sampled x[0] above 0.9. The larger budget of 2000
            // evaluations gives it many chances, where a first population of 20 could miss it.
            if (x[0] > 0.9) throw std::domain_error("simulator failed");
        };
        // An exception that leaves a std::thread function ends the program, so with 3 threads the
        // library has to carry it over to the caller with its type intact.
        EXPECT_THROW(kiv::run("NSGA2", failing, with(with(nsga, "threads", threads), "feval", "2000"), {1}),
                     std::domain_error);
    }
}

}  // namespace
