// Plug-ins: the example's problem and algorithm through optirun, mopeval,
// refront and a study, and the plug-ins the loader refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/plugin.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/sha256.h>
#include <kiv/version.h>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using kiv_test::run_program;
using kiv_test::TempDir;

std::string plugin(const std::string& name) { return std::string(KIV_BUILD_DIR) + "/plugins/lib" + name + ".so"; }

// The example plug-in copied into the directory, and a parameter file naming
// it without a slash (so it is found beside the file, not on a search path).
void populate(const TempDir& dir, const std::string& extra = "") {
    fs::copy_file(plugin("kiv_example_plugin"), dir.path() / "libexample.so");
    fs::create_directories(dir.path() / "res");
    dir.write("seeds.txt", "11\n22\n");
    dir.write("rs.txt", "plugin = libexample.so\noutput = res\nseed = seeds.txt\nfeval = 400\npsize = 20\nplot = 0\n"
                        "term = dumb\ndebug = 0\nnvar = 0\nnobj = 2\nnpos = 0\n" +
                            extra);
}

std::vector<double> matrix(const std::string& path, int* rows, int* cols) {
    std::vector<double> m;
    *rows = 0;
    *cols = 0;
    KIV_File_read(&m, rows, cols, path.c_str(), 0);
    return m;
}

// The cantilever's objectives, from its formulas (mm, N, kg).
double weight(double d, double l) { return 7800e-9 * M_PI * d * d * l / 4; }
double deflection(double d, double l) { return 64 * 1000 * l * l * l / (3 * 207e3 * M_PI * std::pow(d, 4)); }

TEST(Plugin, OptirunRunsThePluginsAlgorithmOnItsConstrainedProblem) {
    TempDir one, three;
    populate(one);
    populate(three, "threads = 3\n");
    const auto r = run_program("optirun", {"RANDOMSEARCH", "rs.txt", "cantilever", "2"}, one.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto t = run_program("optirun", {"randomsearch", "rs.txt", "CANTILEVER", "2"}, three.path());
    ASSERT_EQ(t.status, 0) << t.out << t.err;
    for (const char* run : {"R01", "R02"}) {
        const std::string base = std::string("res/RANDOMSEARCH_CANTILEVER_02D_") + run;
        // Evaluations spread over threads give the same files.
        for (const char* ext : {".pof", ".pos", ".pcv"})
            EXPECT_EQ(one.read(base + ext), three.read(base + ext)) << base << ext;
        int rows = 0, cols = 0;
        const std::vector<double> g = matrix(one.file(base + ".pcv"), &rows, &cols);
        ASSERT_EQ(rows, 20);
        ASSERT_EQ(cols, 2);
        for (double v : g) EXPECT_LE(v, 0) << "an infeasible survivor in " << base;
        // The archive's non-dominated points come first, the least dominated fill up behind them.
        const std::vector<double> f = matrix(one.file(base + ".pof"), &rows, &cols);
        std::vector<bool> dominated(static_cast<std::size_t>(rows));
        for (int a = 0; a < rows; ++a)
            for (int b = 0; b < rows; ++b)
                if (f[2 * a] <= f[2 * b] && f[2 * a + 1] <= f[2 * b + 1] &&
                    (f[2 * a] < f[2 * b] || f[2 * a + 1] < f[2 * b + 1]))
                    dominated[b] = true;
        EXPECT_FALSE(dominated[0]) << base;
        for (int b = 1; b < rows; ++b) EXPECT_TRUE(dominated[b] || !dominated[b - 1]) << "row " << b + 1 << " of " << base;
    }
}

TEST(Plugin, MopevalAndRefrontUseThePluginsProblemAndFront) {
    TempDir dir;
    populate(dir);
    dir.write("x.txt", "# 2 2\n20 200\n10 1000\n");
    const auto e = run_program("mopeval", {"rs.txt", "Cantilever", "x.txt", "f.txt"}, dir.path());
    ASSERT_EQ(e.status, 0) << e.out << e.err;
    int rows = 0, cols = 0;
    const std::vector<double> f = matrix(dir.file("f.txt"), &rows, &cols);
    ASSERT_EQ(rows, 2);
    ASSERT_EQ(cols, 4);  // two objectives, then the stress and the deflection constraints
    const double x[2][2] = {{20, 200}, {10, 1000}};
    for (int i = 0; i < 2; ++i) {
        const double d = x[i][0], l = x[i][1];
        EXPECT_NEAR(f[4 * i], weight(d, l), 1e-12);
        EXPECT_NEAR(f[4 * i + 1], deflection(d, l), 1e-9 * deflection(d, l));
        EXPECT_NEAR(f[4 * i + 2], 32 * 1000 * l / (M_PI * d * d * d) - 300, 1e-9);
        EXPECT_NEAR(f[4 * i + 3], deflection(d, l) - 5, 1e-9 * deflection(d, l));
    }

    const auto r = run_program("refront", {"CANTILEVER", "2", "5", "front.txt", "rs.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "CANTILEVER: 5 points of the Pareto front written to front.txt\n");
    const std::vector<double> p = matrix(dir.file("front.txt"), &rows, &cols);
    ASSERT_EQ(rows, 5);
    // From the thinnest beam the stress allows at the shortest length to the thickest.
    const double least = std::cbrt(32 * 1000 * 200 / (M_PI * 300));
    EXPECT_NEAR(p[0], weight(least, 200), 1e-12);
    EXPECT_NEAR(p[1], deflection(least, 200), 1e-12);
    EXPECT_NEAR(p[8], weight(50, 200), 1e-12);
    // A front the plug-in does not supply is refused as a built-in's is.
    dir.write("zdt.txt", "nvar = 0\nnpos = 0\n");
    const auto none = run_program("refront", {"KUR", "2", "5", "k.txt", "zdt.txt"}, dir.path());
    EXPECT_EQ(none.status, 1);
}

// Refused plug-ins: the message says why, and optirun stops before any file.
TEST(Plugin, TheLoaderRefusesForeignVersionsTakenNamesAndOtherFiles) {
    struct Case {
        std::string value, message;
    };
    const std::string theirs = std::to_string(KIV_VERSION_MAJOR + 1);
    const std::string ours = std::to_string(KIV_VERSION_MAJOR);
    const std::vector<Case> cases = {
        {plugin("kiv_fixture_version"), "was built for kiv " + theirs + ", and this is kiv " + ours + " (" KIV_VERSION ")"},
        {plugin("kiv_fixture_problem"), "adds the name DTLZ2, which is taken"},
        {plugin("kiv_fixture_algorithm"), "adds the name NSGA2, which is taken"},
        {plugin("kiv_fixture_twice"), "adds the name FIXTURE_FRESH, which is taken"},
        {plugin("kiv_fixture_entry"), "is not a kiv plugin (it lacks kiv_plugin_abi_version or kiv_plugin_register)"},
        // A name without a slash is a file of the working directory, never a library of the search path.
        {"libc.so.6", "Error, cannot open the plugin libc.so.6."},
        {"seeds.txt", "Error, cannot load the plugin seeds.txt: "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        populate(dir);
        dir.write("bad.txt", "plugin = " + c.value + "\n" + dir.read("rs.txt").substr(dir.read("rs.txt").find('\n') + 1));
        const auto r = run_program("optirun", {"NSGA2", "bad.txt", "DTLZ2", "1"}, dir.path());
        EXPECT_EQ(r.status, 1) << c.value;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.value << ": " << r.out;
        EXPECT_TRUE(fs::is_empty(dir.path() / "res")) << c.value;
    }
}

// In one process: a refused plug-in registers nothing, the same file twice is
// loaded once, and a copy of a loaded plug-in collides with it.
TEST(Plugin, ARefusedPluginLeavesNoNameAndACopyCollides) {
    EXPECT_THROW(KIV_Plugin_load(plugin("kiv_fixture_problem"), KIV_Benchmark_has), kiv::FatalError);
    EXPECT_EQ(KIV_Plugin_problem("FIXTURE_FRESH"), nullptr);
    KIV_Plugin_load(plugin("kiv_example_plugin"), KIV_Benchmark_has);
    KIV_Plugin_load(plugin("kiv_example_plugin"), KIV_Benchmark_has);
    ASSERT_NE(KIV_Plugin_problem("cantilever"), nullptr);
    ASSERT_NE(KIV_Plugin_algorithm("RandomSearch"), nullptr);
    TempDir dir;
    fs::copy_file(plugin("kiv_example_plugin"), dir.path() / "copy.so");
    try {
        KIV_Plugin_load(dir.file("copy.so"), KIV_Benchmark_has);
        ADD_FAILURE() << "a second CANTILEVER was accepted";
    } catch (const kiv::FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("adds the name CANTILEVER, which is taken"), std::string::npos)
            << e.what();
    }
}

// A study of the plug-in's names, its front as the reference; the manifest
// holds the plug-in's digest, and a changed plug-in refuses the finished
// experiments as any changed input does.
TEST(Plugin, AStudyRunsThePluginsNamesAndRecordsItsDigest) {
    TempDir dir;
    populate(dir);
    // The study's own key reaches the experiments whose files name no plug-in.
    std::string params = dir.read("rs.txt");
    dir.write("rs.txt", params.substr(params.find('\n') + 1));
    dir.write("s.study", "output = out\nruns = 2\nseed = seeds.txt\nplugin = libexample.so\n"
                         "entry = rs RANDOMSEARCH rs.txt\nproblems = CANTILEVER\nobjectives = 2\n"
                         "indicators = HV IGD+\nhv_reference = point 20 10\nreference = refront\nfigures = no\n");
    const auto r = run_program("optistudy", {"-j", "2", "s.study"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string manifest = dir.read("out/experiments/rs/CANTILEVER_02D/manifest.txt");
    std::string digest;
    ASSERT_TRUE(KIV_Sha256_file(dir.file("libexample.so").c_str(), &digest));
    EXPECT_NE(manifest.find("input\tplugin file\t../../../../libexample.so\t" + digest + "\n"), std::string::npos)
        << manifest;
    EXPECT_TRUE(dir.exists("out/experiments/rs/CANTILEVER_02D/RANDOMSEARCH_CANTILEVER_02D_R02.pof"));

    // Trailing bytes change the digest, not what loads.
    dir.write("libexample.so", dir.read("libexample.so") + "changed");
    const auto again = run_program("optistudy", {"s.study"}, dir.path());
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("finished experiments whose inputs changed"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("plugin file ../../../../libexample.so"), std::string::npos) << again.out;
}

}  // namespace
