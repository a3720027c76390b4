#include <kiv/benchmark/benchmark.h>
#include <kiv/benchmark/wfg_toolkit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>
#include "tests/support/support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Keys = std::vector<std::pair<std::string, std::string>>;

// A parameter block holding only a parser filled with `keys` and a log file.
class Registry {
public:
    // The debug object is set up before the parser because the parser is handed a pointer to it.
    // The parser gets room for one entry more than there are keys.
    explicit Registry(const Keys& keys) {
        param_.dbg = std::make_unique<KIV_Debug>();
        KIV_Debug_alloc(param_.dbg.get(), 1, 0, dir_.file("log.txt").c_str());
        param_.parser = std::make_unique<KIV_Parser>();
        KIV_Parser_alloc(param_.parser.get(), param_.dbg.get(), static_cast<int>(keys.size()) + 1);
        for (const auto& [k, v] : keys) KIV_Parser_set(param_.parser.get(), k.c_str(), v.c_str());
    }
    // Releases in the reverse order of set-up, so the debug object outlives the parser that was
    // given its pointer. This also runs after a refused alloc, so KIV_Benchmark_free has to accept
    // a record that was never filled.
    ~Registry() {
        KIV_Benchmark_free(&mop);
        KIV_Parser_free(param_.parser.get());
        KIV_Debug_free(param_.dbg.get());
    }

    // Configures `name`; returns standard output, and the error text in `error` when refused.
    std::string alloc(const char* name, std::string* error = nullptr) {
        // The capture has to be closed on both paths. A kiv::FatalError is caught below, so a
        // refusal still reaches GetCapturedStdout and its printed text is returned.
        testing::internal::CaptureStdout();
        try {
            KIV_Benchmark_alloc(&mop, &param_, name);
        } catch (const kiv::FatalError& e) {
            // Without an error pointer a refusal marks the test as failed but does not stop it, so
            // callers that expect success can ignore the issue of refusal.
            if (error != nullptr) *error = e.what();
            else ADD_FAILURE() << "refused: " << e.what();
        }
        return testing::internal::GetCapturedStdout();
    }

    // The log's messages, without line numbers and stamps.
    std::vector<std::string> log() const {
        // The file is read back while the debug object still has it in use, so the result holds
        // what has reached the file by now. Each call reads it afresh.
        std::vector<std::string> lines;
        std::istringstream in(dir_.read("log.txt"));
        for (std::string line; std::getline(in, line);) {
            // Cuts after the first separator, which is four characters long: "a => b" becomes "b".
            // A line without it is kept whole.
            const auto at = line.find(" => ");
            lines.push_back(at == std::string::npos ? line : line.substr(at + 4));
        }
        return lines;
    }
    // Compares whole messages, not substrings, so a change in wording or punctuation makes the
    // lookup fail.
    bool logged(const std::string& message) const {
        for (const auto& l : log())
            if (l == message) return true;
        return false;
    }

    KIV_MOP mop;

private:
    // Declared before param_, so the directory exists before the log is opened in it and is
    // removed only after param_ is gone.
    kiv_test::TempDir dir_;
    KIV_Param param_;
};

// Zero for a count asks for the problem's default. The key name is a parameter because upper-case
// WFG names look up nvar_wfg instead of nvar.
Keys keys(int nvar, int nobj, int npos, const char* nvar_key = "nvar") {
    return {{nvar_key, std::to_string(nvar)}, {"nobj", std::to_string(nobj)}, {"npos", std::to_string(npos)}};
}

// The tolerance is relative for expected values above 1 in magnitude and absolute below. With tol
// 1e-14, a wanted 25 allows 2.5e-13, while a wanted 0.5 allows 1e-14. A NaN result compares false
// and so fails.
bool close(double got, double want, double tol = 1e-12) {
    return std::fabs(got - want) <= tol * std::max(1.0, std::fabs(want));
}

// ---------------------------------------------------------------------------
// Reference values of the public implementations

struct OracleFile {
    // One reference file in memory: x[i] and f[i] are the variables and objectives of the same
    // row, and the counts come from the file name.
    std::string problem;
    int nobj = 0;
    int nvar = 0;
    std::vector<std::vector<double>> x, f;
};

// For the stem ZDT1_2obj_30var the underscores are at 4 and 9, which gives the pieces "ZDT1",
// "2obj" and "30var". std::stoi stops at the first non-digit, so the counts become 2 and 30.
OracleFile read_oracle(const std::filesystem::path& path) {
    OracleFile o;
    const std::string stem = path.stem().string();  // PROBLEM_Mobj_Nvar
    const auto a = stem.find('_');
    const auto b = stem.find('_', a + 1);
    o.problem = stem.substr(0, a);
    o.nobj = std::stoi(stem.substr(a + 1, b - a - 1));
    o.nvar = std::stoi(stem.substr(b + 1));
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Variables stand before the bar and objectives after it; each side is read until no
        // further number can be extracted.
        const auto bar = line.find('|');
        std::istringstream xs(line.substr(0, bar)), fs(line.substr(bar + 1));
        std::vector<double> x, f;
        for (double v; xs >> v;) x.push_back(v);
        for (double v; fs >> v;) f.push_back(v);
        o.x.push_back(x);
        o.f.push_back(f);
    }
    return o;
}

TEST(Oracles, EveryProblemMatchesThePublishedImplementations) {
    int files = 0;
    // Directory order is unspecified, so each file gets its own Registry and nothing carries over
    // from one to the next.
    for (const auto& entry : std::filesystem::directory_iterator(kiv_test::source_path("tests/data/oracles"))) {
        if (entry.path().extension() != ".txt") continue;
        const OracleFile o = read_oracle(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const bool wfg = o.problem.rfind("WFG", 0) == 0;
        // npos 0: the WFG defaults are the settings the references were made with.
        Registry r(keys(o.nvar, o.nobj, 0, wfg ? "nvar_wfg" : "nvar"));
        r.alloc(o.problem.c_str());
        // These two checks stop the test before evaluation, since f is sized from the file's nobj
        // and each row has the file's nvar values, while mop.f works with the counts in the
        // record.
        ASSERT_EQ(r.mop.nobj, o.nobj);
        ASSERT_EQ(r.mop.nvar, o.nvar);
        // Pins the row count, so a truncated file fails here instead of quietly checking fewer
        // points.
        ASSERT_EQ(o.x.size(), 40u);
        std::vector<double> f(o.nobj);
        for (std::size_t row = 0; row < o.x.size(); ++row) {
            ASSERT_EQ(o.x[row].size(), static_cast<std::size_t>(o.nvar));
            // feval is compared with its value before the call because the same record serves all
            // rows and the counter keeps growing.
            const auto before = r.mop.feval;
            r.mop.f(&r.mop, f.data(), o.x[row].data());
            EXPECT_EQ(r.mop.feval, before + 1);
            for (int m = 0; m < o.nobj; ++m)
                EXPECT_TRUE(close(f[m], o.f[row][m])) << "row " << row << " f" << m + 1 << ": " << f[m] << " vs "
                                                      << o.f[row][m];
        }
    }
    // Without this, a directory holding no .txt file would let the test pass having compared
    // nothing.
    EXPECT_GT(files, 0);
}

// The constrained problems' reference values stay outside the repository
// (KIV_CONSTRAINED_ORACLES, else the shared oracle folder beside the checkout);
// without them the test is skipped.
std::filesystem::path constrained_oracles() {
    if (const char* env = std::getenv("KIV_CONSTRAINED_ORACLES"); env != nullptr && *env != '\0') return env;
    for (const char* rel : {"../shared/oracles/constrained", "../../shared/oracles/constrained"}) {
        const std::filesystem::path p = kiv_test::source_path(rel);
        if (std::filesystem::is_directory(p)) return p;
    }
    return {};
}

// One row "x | f | g | kind" of a constrained reference file.
struct ConstrainedRow {
    std::vector<double> x, f, g;
    std::string kind;
};

struct ConstrainedFile {
    std::string problem;
    int nobj = 0, nvar = 0, ncon = 0;
    std::vector<ConstrainedRow> rows;
};

ConstrainedFile read_constrained(const std::filesystem::path& path) {
    ConstrainedFile o;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream ls(line);
        if (line[0] == '#') {
            std::string hash, key;
            ls >> hash >> key;
            if (key == "problem") ls >> o.problem;
            if (key == "nobj") ls >> o.nobj;
            if (key == "nvar") ls >> o.nvar;
            if (key == "ncon") ls >> o.ncon;
            continue;
        }
        ConstrainedRow r;
        std::vector<double>* parts[] = {&r.x, &r.f, &r.g};
        int part = 0;
        for (std::string tok; ls >> tok;) {
            if (tok == "|") {
                ++part;
            } else if (part < 3) {
                parts[part]->push_back(std::stod(tok));
            } else {
                r.kind = tok;
            }
        }
        o.rows.push_back(r);
    }
    return o;
}

// Reference implementations round differently; values near zero (a point of
// the optimal set on a constraint boundary) are compared absolutely.
bool near_ref(double got, double want) { return std::fabs(got - want) <= 1e-10 * std::max(1.0, std::fabs(want)); }

TEST(Oracles, ConstrainedProblemsMatchThePublicImplementations) {
    const std::filesystem::path dir = constrained_oracles();
    if (dir.empty()) GTEST_SKIP() << "no shared oracle folder beside the source tree";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".txt" || entry.path().stem() == "README") continue;
        const ConstrainedFile o = read_constrained(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        Registry r(keys(o.nvar, o.nobj, 0));
        r.alloc(o.problem.c_str());
        ASSERT_EQ(r.mop.nobj, o.nobj);
        ASSERT_EQ(r.mop.nvar, o.nvar);
        ASSERT_EQ(r.mop.ncon, o.ncon);
        ASSERT_FALSE(o.rows.empty());
        std::vector<double> f(o.nobj), g(o.ncon);
        for (std::size_t row = 0; row < o.rows.size(); ++row) {
            const ConstrainedRow& w = o.rows[row];
            ASSERT_EQ(w.x.size(), static_cast<std::size_t>(o.nvar));
            if (w.kind == "L" || w.kind == "U") {
                for (int i = 0; i < o.nvar; ++i)
                    EXPECT_EQ(w.x[i], w.kind == "L" ? r.mop.xmin[i] : r.mop.xmax[i]) << "bound " << i;
            }
            KIV_MOP_eval(&r.mop, f.data(), g.data(), w.x.data());
            for (int m = 0; m < o.nobj; ++m)
                EXPECT_TRUE(near_ref(f[m], w.f[m])) << "row " << row << " (" << w.kind << ") f" << m + 1 << ": "
                                                    << f[m] << " vs " << w.f[m];
            for (int j = 0; j < o.ncon; ++j)
                EXPECT_TRUE(near_ref(g[j], w.g[j])) << "row " << row << " (" << w.kind << ") g" << j + 1 << ": "
                                                    << g[j] << " vs " << w.g[j];
        }
    }
    EXPECT_GT(files, 0);
}

// ---------------------------------------------------------------------------
// Registry

TEST(Registry, NameIsUpperCasedAndSelectsTheRow) {
    // Zero counts take the defaults, which for this problem are the 30 variables and 2 objectives
    // checked below.
    Registry r(keys(0, 0, 0));
    const std::string out = r.alloc("zdt1");
    EXPECT_EQ(out, "");
    EXPECT_EQ(r.mop.name, "ZDT1");
    EXPECT_EQ(r.mop.f, &zdt1);
    EXPECT_EQ(r.mop.nvar, 30);
    EXPECT_EQ(r.mop.nobj, 2);
    EXPECT_EQ(r.mop.coding, 1);
    EXPECT_EQ(r.mop.ncon, 0);
    EXPECT_EQ(r.mop.feval, 0);
}

// The keys are the input; nvar, nobj and npos are what the record must hold afterwards. Each
// listed warning must be in the log, but others may be there too, so an empty list does not demand
// silence.
struct CountCase {
    const char* name;
    Keys keys;
    int nvar, nobj, npos;
    std::vector<std::string> warnings;
};

TEST(Registry, CountsAndWarnings) {
    const std::string obj_warn = "is not scalable with respect to the number of objectives, using the default value.";
    const std::vector<CountCase> cases = {
        {"ZDT1", keys(0, 5, 0), 30, 2, 0, {"Benchmark: warning, function ZDT1 " + obj_warn}},
        // The warning is logged even when the file gives the fixed count.
        {"ZDT1", keys(12, 2, 0), 12, 2, 0, {"Benchmark: warning, function ZDT1 " + obj_warn}},
        {"KUR",
         keys(30, 2, 7),
         3,
         2,
         7,
         {"Benchmark: warning, function KUR is not scalable with respect to the number of variables, using the "
          "default value: 3."}},
        {"SDD", keys(0, 0, 0), 10, 3, 0, {}},
        {"QUA", keys(0, 0, 0), 16, 2, 0, {}},
        {"DTLZ2", keys(7, 5, 0), 14, 5, 0, {"Benchmark: warning, fixed number of variables (14) in DTLZ2 test problem."}},
        {"DTLZ1", keys(0, 0, 0), 7, 3, 0, {"Benchmark: warning, fixed number of variables (7) in DTLZ1 test problem."}},
        {"DTLZ7", keys(100, 3, 0), 22, 3, 0, {"Benchmark: warning, fixed number of variables (22) in DTLZ7 test problem."}},
        {"WFG1",
         keys(0, 2, 0, "nvar_wfg"),
         24,
         2,
         4,
         {"Benchmark: warning, number of position parameters in WFG1 is not specified, using the default value 4."}},
        {"WFG1", keys(0, 3, 0, "nvar_wfg"), 24, 3, 4, {}},
        {"WFG1", keys(0, 5, 0, "nvar_wfg"), 24, 5, 8, {}},
        {"WFG2", keys(0, 0, 0, "nvar_wfg"), 24, 3, 4, {}},
        {"WFG4", keys(30, 10, 0, "nvar_wfg"), 30, 10, 18, {}},
        {"WFG4", keys(30, 3, 6, "nvar_wfg"), 30, 3, 6, {}},
        // Lower case reads nvar and still selects the row.
        {"wfg1", keys(0, 13, 0), 24, 13, 24, {}},
        {"SCH2", keys(5, 2, 0), 1, 2, 0, {}},
        // The constrained rows: C-DTLZ takes nvar as given, else k + nobj - 1.
        {"C1-DTLZ1", keys(0, 0, 0), 7, 3, 0, {}},
        {"c3-dtlz4", keys(0, 5, 0), 14, 5, 0, {}},
        {"C2-convex-DTLZ2", keys(12, 3, 0), 12, 3, 0, {}},
        {"CF1", keys(0, 0, 0), 10, 2, 0, {"Benchmark: warning, function CF1 " + obj_warn}},
        {"MW8", keys(0, 4, 0), 15, 4, 0, {}},
        {"CRE51", keys(0, 0, 0), 3, 5, 0, {"Benchmark: warning, function CRE51 " + obj_warn,
                                           "Benchmark: warning, function CRE51 is not scalable with respect to the "
                                           "number of variables, using the default value: 3."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registry r(c.keys);
        r.alloc(c.name);
        EXPECT_EQ(r.mop.nvar, c.nvar);
        EXPECT_EQ(r.mop.nobj, c.nobj);
        EXPECT_EQ(r.mop.npos, c.npos);
        EXPECT_EQ(r.mop.xmin.size(), static_cast<std::size_t>(c.nvar));
        for (const auto& w : c.warnings) EXPECT_TRUE(r.logged(w)) << w;
    }
}

TEST(Registry, SummaryFollowsTheParameterLookups) {
    Registry r(keys(0, 0, 0));
    r.alloc("OKA2");
    // The whole log is compared in order: the three lookups, then the warnings, then the summary.
    // An added, missing or moved line fails the test, even when its text is right.
    const std::vector<std::string> want = {
        "Start of the debug",
        "Parser:get_int:nvar=0",
        "Parser:get_int:nobj=0",
        "Parser:get_int:npos=0",
        "Benchmark: warning, function OKA2 is not scalable with respect to the number of objectives, using the "
        "default value.",
        "Benchmark: warning, function OKA2 is not scalable with respect to the number of variables, using the default "
        "value: 3.",
        "Benchmark:test function OKA2",
        "Benchmark:variables: 3",
        "Benchmark:objective functions: 2",
        "Benchmark:constraints: 0",
        "Benchmark:position parameters: 0",
        "Benchmark:encoding: 1",
        "Benchmark:lower bound ( -3.141593 -5.000000 -5.000000)",
        "Benchmark:upper bound ( 3.141593 5.000000 5.000000)",
    };
    EXPECT_EQ(r.log(), want);
}

TEST(Registry, BoundsOfTheRangeFunctions) {
    struct Case {
        const char* name;
        int nvar;  // the key's value
        std::vector<double> lo, hi;
    };
    // The lists also fix the number of variables, since a key of 0 selects the default. In the UF
    // rows the leading position variables keep [0, 1] while the others may differ: UF1 has one
    // such variable, UF8 has two.
    const std::vector<Case> cases = {
        {"SCH1", 0, {-10}, {10}},
        {"SCH2", 0, {-5}, {10}},
        {"MUR", 0, {1, 1}, {4, 2}},
        {"OKA1", 0, {1.5529142706151244, -1.626208021406409}, {7.6220052301799, 5.79555495773441}},
        {"OKA2", 0, {-kPi, -5, -5}, {kPi, 5, 5}},
        {"BNH3", 0, {0.000001, 0.000001}, {1000000, 1000000}},
        {"POL", 0, {-kPi, -kPi}, {kPi, kPi}},
        {"QUA", 0, std::vector<double>(16, -5.12), std::vector<double>(16, 5.12)},
        {"UF1", 4, {0, -1, -1, -1}, {1, 1, 1, 1}},
        {"UF3", 4, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"UF4", 4, {0, -2, -2, -2}, {1, 2, 2, 2}},
        {"UF8", 5, {0, 0, -2, -2, -2}, {1, 1, 2, 2, 2}},
        {"ZDT4", 3, {0, -5, -5}, {1, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registry r(keys(c.nvar, 0, 0));
        r.alloc(c.name);
        // Has to stop the test on a mismatch, because the loop indexes the record's bounds by the
        // expected length.
        ASSERT_EQ(r.mop.xmin.size(), c.lo.size());
        for (std::size_t i = 0; i < c.lo.size(); ++i) {
            EXPECT_NEAR(r.mop.xmin[i], c.lo[i], 1e-14) << i;
            EXPECT_NEAR(r.mop.xmax[i], c.hi[i], 1e-14) << i;
        }
    }
}

TEST(Registry, SetUpLinesOnStandardOutput) {
    {
        Registry r(keys(0, 0, 0));
        EXPECT_EQ(r.alloc("ZDT4"), "zdt4Range\n");
    }
    {
        Registry r(keys(0, 2, 0, "nvar_wfg"));
        EXPECT_EQ(r.alloc("WFG3"), "degenerate wfg3, v 0.000000\n");
        EXPECT_EQ(r.mop.A, std::vector<double>{1.0});
    }
    {
        Registry r(keys(0, 4, 0, "nvar_wfg"));
        r.alloc("WFG3");
        // A holds nobj - 1 entries. Only the first is 1 for WFG3, which collapses the front to a
        // degenerate one, whereas WFG4 below has ones throughout. S holds 2m for objective m, here
        // 2, 4, 6 and 8.
        EXPECT_EQ(r.mop.A, (std::vector<double>{1.0, 0.0, 0.0}));
        EXPECT_EQ(r.mop.S, (std::vector<double>{2.0, 4.0, 6.0, 8.0}));
    }
    {
        Registry r(keys(0, 4, 0, "nvar_wfg"));
        EXPECT_EQ(r.alloc("WFG4"), "");
        EXPECT_EQ(r.mop.A, (std::vector<double>{1.0, 1.0, 1.0}));
    }
}

TEST(Registry, RefusalsInTheirOrder) {
    struct Case {
        const char* name;
        Keys keys;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"ZDT1", {{"nobj", "2"}, {"npos", "0"}}, "Error, nvar is not defined in the configuration file.\n"},
        {"WFG1", keys(24, 3, 4), "Error, nvar_wfg is not defined in the configuration file.\n"},
        {"wfg1", keys(24, 3, 4, "nvar_wfg"), "Error, nvar is not defined in the configuration file.\n"},
        {"ZDT1", {{"nvar", "30"}, {"npos", "0"}}, "Error, nobj is not defined in the configuration file.\n"},
        {"ZDT1", {{"nvar", "30"}, {"nobj", "2"}}, "Error, npos is not defined in the configuration file.\n"},
        // All three keys are read before the counts are checked.
        {"ZDT1", {{"nvar", "-1"}, {"nobj", "2"}}, "Error, npos is not defined in the configuration file.\n"},
        {"ZDT1", keys(-1, 2, 0), "Error, invalid reference to the number of variables or objectives.\n"},
        {"FOO", keys(-1, 2, 0), "Error, invalid reference to the number of variables or objectives.\n"},
        {"ZDT1", keys(3, -2, 0), "Error, invalid reference to the number of variables or objectives.\n"},
        {"foo", keys(0, 0, 0), "Error, unknown function FOO.\n"},
        {"DTLZ8", keys(0, 0, 0), "Error, unknown function DTLZ8.\n"},
        {"WFG1", keys(0, 1, 0, "nvar_wfg"), "Error, nobj must be greather than 2 in wfg\n"},
        {"WFG1", keys(0, 3, -2, "nvar_wfg"), "Error, npos must be greather than 1 in wfg\n"},
        {"WFG1", keys(0, 14, 0, "nvar_wfg"), "Error, npos must be less than nvar in wfg\n"},
        {"WFG1", keys(0, 3, 5, "nvar_wfg"), "Error, npos must be in {nobj-1, 2(nobj-1), 3(nobj-1),...} in wfg\n"},
        // Counts that would divide by zero or read past the decision vector.
        {"UF1", keys(2, 0, 0), "Error, UF1 needs at least 3 variables (nvar = 2).\n"},
        {"UF10", keys(4, 0, 0), "Error, UF10 needs at least 5 variables (nvar = 4).\n"},
        {"ZDT1", keys(1, 0, 0), "Error, ZDT1 needs at least 2 variables (nvar = 1).\n"},
        {"ZDT6", keys(1, 0, 0), "Error, ZDT6 needs at least 2 variables (nvar = 1).\n"},
        {"SDD", keys(3, 5, 0), "Error, SDD needs at least as many variables as objectives (nvar = 3, nobj = 5).\n"},
        {"CF6", keys(3, 0, 0), "Error, CF6 needs at least 4 variables (nvar = 3).\n"},
        {"CF8", keys(4, 0, 0), "Error, CF8 needs at least 5 variables (nvar = 4).\n"},
        {"MW3", keys(1, 0, 0), "Error, MW3 needs at least 2 variables (nvar = 1).\n"},
        {"MW14", keys(15, 1, 0), "Error, MW14 needs at least 2 objectives (nobj = 1).\n"},
        {"MW4", keys(2, 3, 0), "Error, MW4 needs at least as many variables as objectives (nvar = 2, nobj = 3).\n"},
        {"C1-DTLZ3", keys(4, 5, 0),
         "Error, C1-DTLZ3 needs at least as many variables as objectives (nvar = 4, nobj = 5).\n"},
        {"C3-DTLZ1", keys(0, 1, 0), "Error, C3-DTLZ1 needs at least 2 objectives (nobj = 1).\n"},
        // Derived counts beyond an int: k + nobj - 1 variables, 2 nobj - 2 position parameters.
        {"DTLZ2", keys(0, 2147483647, 0), "Error, invalid reference to the number of variables or objectives.\n"},
        {"WFG1", keys(0, 1500000000, 0, "nvar_wfg"),
         "Error, invalid reference to the number of variables or objectives.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.message);
        Registry r(c.keys);
        std::string error;
        const std::string out = r.alloc(c.name, &error);
        // WFG refusals are printed by the set-up; the registry then ends with an empty message.
        std::string got = error.empty() ? out : error;
        if (!got.empty() && got.back() != '\n') got += '\n';  // as run_main prints it
        EXPECT_EQ(got, c.message);
        EXPECT_TRUE(r.mop.name.empty());
        EXPECT_TRUE(r.mop.xmin.empty());
        EXPECT_TRUE(r.mop.t.empty());
    }
}

// The accepting side of the limits refused above: UF1 passes with 3 variables and fails with 2,
// and SDD passes with as many variables as objectives. Here alloc itself reports a failure if one
// is refused.
TEST(Registry, AcceptedLimits) {
    Registry a(keys(1, 0, 0));
    a.alloc("ZDT4");  // ZDT4 divides by no count
    EXPECT_EQ(a.mop.nvar, 1);
    Registry b(keys(3, 0, 0));
    b.alloc("UF1");
    Registry c(keys(5, 0, 0));
    c.alloc("UF9");
    Registry d(keys(3, 3, 0));
    d.alloc("SDD");
    Registry e(keys(4, 2, 1, "nvar_wfg"));
    e.alloc("WFG1");  // M = 2 and k = 1 accepted
    Registry g(keys(4, 3, 4, "nvar_wfg"));
    g.alloc("WFG9");  // k = n accepted
    EXPECT_EQ(g.mop.t.size(), 4u);
}

TEST(Registry, FreeReleasesEverythingAndIsSafeTwice) {
    Registry r(keys(0, 5, 0, "nvar_wfg"));
    r.alloc("WFG2");
    // For WFG, t has one entry per variable (24), xs one per objective (5) and A one fewer than
    // the objectives (4).
    EXPECT_EQ(r.mop.t.size(), 24u);
    EXPECT_EQ(r.mop.xs.size(), 5u);
    EXPECT_EQ(r.mop.A.size(), 4u);
    // Two calls in a row, and a third from the destructor, show that freeing an already empty
    // record is allowed.
    KIV_Benchmark_free(&r.mop);
    KIV_Benchmark_free(&r.mop);
    EXPECT_TRUE(r.mop.name.empty());
    EXPECT_TRUE(r.mop.xmin.empty() && r.mop.xmax.empty());
    EXPECT_TRUE(r.mop.t.empty() && r.mop.xs.empty() && r.mop.h.empty() && r.mop.S.empty() && r.mop.A.empty() &&
                r.mop.ytmp.empty() && r.mop.wtmp.empty());

    Registry d(keys(0, 4, 0));
    d.alloc("DTLZ5");
    // DTLZ5 uses t for its nobj - 1 angles, so its size follows the objectives here and not the
    // variables.
    EXPECT_EQ(d.mop.t.size(), 3u);
}

// Every row: one evaluation at the middle of the bounds writes finite
// objectives and constraint values, adds exactly 1 to feval and allocates nothing.
TEST(Registry, EveryRowEvaluatesOnceWithoutAllocating) {
    const char* names[] = {"FON1", "FON2", "KUR",  "LAU",   "LIS",   "MUR",   "POL",   "QUA",   "REN1",  "REN2",
                           "SCH1", "SCH2", "VIE1", "VIE2",  "VIE3",  "DEB1",  "DEB2",  "DEB3",  "OKA1",  "OKA2",
                           "BNH1", "BNH3", "SDD",  "STZ1",  "STZ2",  "STZ3",  "ZDT1",  "ZDT2",  "ZDT3",  "ZDT4",
                           "ZDT5", "ZDT6", "UF1",  "UF2",   "UF3",   "UF4",   "UF5",   "UF6",   "UF7",   "UF8",
                           "UF9",  "UF10", "DTLZ1", "DTLZ2", "DTLZ3", "DTLZ4", "DTLZ5", "DTLZ6", "DTLZ7", "WFG1",
                           "WFG2", "WFG3", "WFG4", "WFG5", "WFG6", "WFG7", "WFG8", "WFG9", "KNAPSACK",
                           "CF1",  "CF2",  "CF3",  "CF4",   "CF5",   "CF6",   "CF7",   "CF8",   "CF9",   "CF10",
                           "C1-DTLZ1", "C1-DTLZ3", "C2-DTLZ2", "C2-CONVEX-DTLZ2", "C3-DTLZ1", "C3-DTLZ4",
                           "MW1",  "MW2",  "MW3",  "MW4",   "MW5",   "MW6",   "MW7",   "MW8",   "MW9",   "MW10",
                           "MW11", "MW12", "MW13", "MW14",  "RE21",  "RE22",  "RE23",  "RE24",  "RE25",  "RE31",
                           "RE32", "RE33", "RE34", "RE35",  "RE36",  "RE37",  "RE41",  "RE42",  "RE61",  "RE91",
                           "CRE21", "CRE22", "CRE23", "CRE24", "CRE25", "CRE31", "CRE32", "CRE51"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const bool wfg = std::string(name).rfind("WFG", 0) == 0;
        Registry r(keys(0, wfg ? 10 : 0, 0, wfg ? "nvar_wfg" : "nvar"));
        r.alloc(name);
        std::vector<double> x(r.mop.nvar), f(r.mop.nobj, std::nan("")), g(r.mop.ncon, std::nan(""));
        for (int i = 0; i < r.mop.nvar; ++i) x[i] = 0.5 * (r.mop.xmin[i] + r.mop.xmax[i]);
        if (r.mop.coding == 0) x.assign(r.mop.nvar, 1.0);
        EXPECT_EQ(r.mop.ncon > 0, r.mop.con != nullptr);
        std::size_t allocations = 0;
        {
            kiv_test::AllocationCounter counter;
            KIV_MOP_eval(&r.mop, f.data(), g.data(), x.data());
            allocations = counter.count();
        }
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(r.mop.feval, 1);
        for (double v : g) EXPECT_TRUE(std::isfinite(v));
        for (double v : f) EXPECT_TRUE(std::isfinite(v));
    }
}

// ---------------------------------------------------------------------------
// Evaluations at hand-checked points

// A configured record for direct evaluation.
struct Problem {
    Problem(const char* name, int nvar, int nobj, int npos = 0)
        : reg(keys(nvar, nobj, npos, std::string(name).rfind("WFG", 0) == 0 ? "nvar_wfg" : "nvar")) {
        reg.alloc(name);
    }
    // Returns a fresh vector per call, but the record is reused, so feval and the work arrays
    // carry over. The length check is not fatal and the evaluation still follows, so x must hold
    // nvar values.
    std::vector<double> eval(const std::vector<double>& x) {
        EXPECT_EQ(x.size(), static_cast<std::size_t>(reg.mop.nvar));
        std::vector<double> f(reg.mop.nobj);
        reg.mop.f(&reg.mop, f.data(), x.data());
        return f;
    }
    // Open to the tests, which look at intermediate results such as mop.t after an evaluation.
    Registry reg;
};

// The constrained families at points worked out from the papers' formulas:
// each row's objectives and constraint values (g <= 0 feasible), feasible,
// infeasible and on a constraint boundary (g = 0 up to rounding).
TEST(Constrained, FormulasAtHandCheckedPoints) {
    struct Case {
        const char* name;
        int nvar, nobj;
        std::vector<double> x, f, g;
        double tol = 1e-12;  // relative, absolute below 1
    };
    const double r2 = std::sqrt(2.0);
    const auto sn = [](double a) { return std::sin(a); };
    // The optimal sets of CF3-CF5 (x_j = sin(6πx1 + jπ/3), or 0.8·x1·cos/sin, n = 3)
    // give f = (x1, 1 − x1²) and (x1, 1 − x1).
    const auto cf_sin = [&](double x1) { return std::vector<double>{x1, sn(6 * kPi * x1 + 2 * kPi / 3), sn(6 * kPi * x1 + kPi)}; };
    const auto cf5_set = [&](double x1) {
        return std::vector<double>{x1, 0.8 * x1 * sn(6 * kPi * x1 + 2 * kPi / 3), 0.8 * x1 * std::cos(6 * kPi * x1 + kPi)};
    };
    // MW distance parts at 1 with three variables: g1 (x_i = 0.5 + i/6), g2 (x_i = i/3).
    const double g1a = 2.0 / 3.0, g1b = 5.0 / 6.0, g2a = 1.0 / 3.0, g2b = 2.0 / 3.0;
    const double mw5s = sn(6 * std::pow(kPi / 2, 3));
    const double mw6l = std::pow(std::cos(6 * std::pow(kPi / 2, 4)), 10);
    const double mw9f2 = 1 - std::pow(0.5, 0.6);
    const double mw12a = 1 - 0.85 + 0.08 * sn(2 * kPi * 0.85);
    const double h = std::sqrt(0.5);
    // DTLZ2's sphere at x1 = x2 = 0.5: (1/2, 1/2, √½); convex: (1/16, 1/16, 1/2).
    const double centre = 2 * std::pow(0.5 - 1 / std::sqrt(3.0), 2) + std::pow(h - 1 / std::sqrt(3.0), 2);
    const double convex_mean = (0.0625 + 0.0625 + 0.5) / 3;
    const double convex_d = 2 * std::pow(0.0625 - convex_mean, 2) + std::pow(0.5 - convex_mean, 2);
    const std::vector<Case> cases = {
        // CF1 on its optimal set x_j = x1^(0.5(1 + 3(j−2)/(n−2))): the front f1 + f2 = 1,
        // feasible where the sine vanishes (boundary), infeasible where it is 1.
        {"CF1", 3, 2, {0.5, h, 0.25}, {0.5, 0.5}, {0.0}},
        {"CF1", 3, 2, {0.125, std::sqrt(0.125), 0.125 * 0.125}, {0.125, 0.875}, {1.0}},
        {"CF1", 3, 2, {0.0, 1.0, 1.0}, {2.0, 3.0}, {-4.0}},
        // CF2 at 0: f2 = 1 + 2·(0 − cos(2π/3))² = 1.5; t = 0.5, c = t/(1 + e^{4|t|}).
        {"CF2", 3, 2, {0.0, 0.0, 0.0}, {0.0, 1.5}, {-0.5 / (1 + std::exp(2.0))}},
        // CF6 on its optimal set at x1 = 0.5: the first constraint on its boundary,
        // the second feasible by √(0.25 − 0.25·√½).
        {"CF6", 4, 2, {0.5, -0.4, 0.4 * h, 0.0}, {0.5, 0.25}, {0.0, -std::sqrt(0.25 - 0.25 * h)}},
        // CF7 at the same x1: its y_j drop the 0.8·x1 factor.
        {"CF7", 4, 2, {0.5, -1.0, h, 0.0}, {0.5, 0.25}, {0.0, -std::sqrt(0.25 - 0.25 * h)}},
        // CF8 at 0: f = (1, 0, 0), c = 1 − 4|sin(4π)| − 1 = 0.
        {"CF8", 5, 3, {0, 0, 0, 0, 0}, {1.0, 0.0, 0.0}, {0.0}},
        // C1-DTLZ1 at the optimum (g = 0): f = (1/8, 1/8, 1/4), c = 1 − 0.25/0.6 − 0.25/0.5.
        {"C1-DTLZ1", 7, 3, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {0.125, 0.125, 0.25}, {-(1 - 0.25 / 0.6 - 0.5)}},
        // ... and with every distance variable at 0: g = 100·(5 + 5·(0.25 − 1)) = 125.
        {"C1-DTLZ1", 7, 3, {0.5, 0.5, 0, 0, 0, 0, 0}, {15.75, 15.75, 31.5}, {52.5 + 63.0 - 1}},
        // C1-DTLZ3 on the unit sphere, inside the feasible inner ball: (1 − 16)(1 − 81) > 0.
        {"C1-DTLZ3", 12, 3, {0.5, 0.5, .5, .5, .5, .5, .5, .5, .5, .5, .5, .5}, {0.5, 0.5, h}, {-1200.0}},
        // C2-DTLZ2: the corner f = (1, 0, 0) lies in its sphere (−r² = −0.16), and
        // (1/2, 1/2, √½) in the centre sphere.
        {"C2-DTLZ2", 7, 3, {0, 0, .5, .5, .5, .5, .5}, {1.0, 0.0, 0.0}, {-0.16}},
        {"C2-DTLZ2", 7, 3, {.5, .5, .5, .5, .5, .5, .5}, {0.5, 0.5, h}, {centre - 0.16}},
        // C2-convex-DTLZ2: outside the cylinder of radius 0.225 around the centre line.
        {"C2-convex-DTLZ2", 7, 3, {.5, .5, .5, .5, .5, .5, .5}, {0.0625, 0.0625, 0.5}, {0.225 * 0.225 - convex_d}},
        // C3-DTLZ1 on the DTLZ1 front is infeasible: c_j = Σ f + f_j − 1 < 0.
        {"C3-DTLZ1", 7, 3, {.5, .5, .5, .5, .5, .5, .5}, {0.125, 0.125, 0.25}, {0.375, 0.375, 0.25}},
        // C3-DTLZ4 at the corner (1, 0, 0): c1 = 1/4 − 1, the other two on their boundary.
        {"C3-DTLZ4", 7, 3, {0, 0, .5, .5, .5, .5, .5}, {1.0, 0.0, 0.0}, {0.75, 0.0, 0.0}},
        // MW1 with g1 = 1 (x_i^(n−M) = 0.5 + i/(2n)): f = (1/2, 1 − 0.85/2),
        // l = √2·0.075, infeasible by 0.075 − 0.5·sin(2πl)^8.
        {"MW1", 3, 2, {0.5, 2.0 / 3.0, 5.0 / 6.0}, {0.5, 0.575},
         {0.075 - 0.5 * std::pow(std::sin(2 * kPi * r2 * 0.075), 8)}},
        // MW2 with g2 = 1 (x_i = i/n): the front f1 + f2 = 1, l = 0: on the boundary.
        {"MW2", 3, 2, {0.5, 1.0 / 3.0, 2.0 / 3.0}, {0.5, 0.5}, {0.0}},
        // MW3 with g3 = 1 (x_i = 1 − (x_{i−1} − 1/2)²) on the same front: c1 < 0, c2 = −0.15.
        {"MW3", 3, 2, {0.5, 1.0, 0.75}, {0.5, 0.5}, {-0.05, -0.15}},
        // MW7 at x1 = 0 with g3 = 1: f = (0, 1), l = atan(∞) = π/2, sin(2π) = 0.
        {"MW7", 3, 2, {0.0, 0.75, 0.9375}, {0.0, 1.0}, {1 - 1.44, 1.15 * 1.15 - 1}},
        // MW14, 3 objectives, g3 = 1 at x = (0, 0, 0.75): f3 = 6 − 1 = 5, c = 5 − (6.1 − 1).
        {"MW14", 3, 3, {0.0, 0.0, 0.75}, {0.0, 0.0, 5.0}, {5.0 - 5.1}},
        // CF3 on its optimal set: c = −sin(4π·x1²): boundary at x1 = 1/2, infeasible at
        // x1² = 1/8, feasible at x1² = 3/8.
        {"CF3", 3, 2, cf_sin(0.5), {0.5, 0.75}, {0.0}},
        {"CF3", 3, 2, cf_sin(std::sqrt(0.125)), {std::sqrt(0.125), 0.875}, {1.0}},
        {"CF3", 3, 2, cf_sin(std::sqrt(0.375)), {std::sqrt(0.375), 0.625}, {-1.0}},
        // CF4 on its optimal set: t = 0.25 − x1/2, c = t/(1 + e^{4|t|}).
        {"CF4", 3, 2, cf_sin(0.5), {0.5, 0.5}, {0.0}},
        {"CF4", 3, 2, cf_sin(0.75), {0.75, 0.25}, {0.125 / (1 + std::exp(0.5))}},
        // CF5 on its optimal set: c = 0.25 − x1/2, not smoothed.
        {"CF5", 3, 2, cf5_set(0.25), {0.25, 0.75}, {-0.125}},
        {"CF5", 3, 2, cf5_set(0.75), {0.75, 0.25}, {0.125}},
        // CF9, CF10 at 0: f = (1, 0, 0) on the boundary.
        {"CF9", 5, 3, {0, 0, 0, 0, 0}, {1.0, 0.0, 0.0}, {0.0}},
        {"CF10", 5, 3, {0, 0, 0, 0, 0}, {1.0, 0.0, 0.0}, {0.0}},
        // C1-DTLZ3 with one distance variable 0.2 off: g = 100·0.2² = 4, radius 5, inside
        // the infeasible band between 4 and 9: (25 − 16)(25 − 81) < 0.
        {"C1-DTLZ3", 12, 3, {.5, .5, .7, .5, .5, .5, .5, .5, .5, .5, .5, .5}, {2.5, 2.5, 5 * h}, {504.0}, 1e-10},
        // MW4, g1 = 1 (x_i = 0.5 + i/8 with four variables): f = (0.25, 0.25, 0.5) has
        // l = 0, on the boundary; (0.1, 0.1, 0.8): l = 0.6, sin(1.5π)^8 = 1, feasible.
        {"MW4", 4, 3, {0.5, 0.5, 0.75, 0.875}, {0.25, 0.25, 0.5}, {0.0}},
        {"MW4", 4, 3, {0.8, 0.5, 0.75, 0.875}, {0.1, 0.1, 0.8}, {-0.4}},
        // MW5 at (√½, √½): l1 = π/4, l2 = π/2.
        {"MW5", 3, 2, {h, g1a, g1b}, {h, h},
         {1 - 1.5 * 1.5, std::pow(1 + 0.5 * mw5s, 2) - 1, std::pow(1 - 0.45 * mw5s, 2) - 1}},
        // MW6 at x1 = 0: f = (0, 1.1), atan(∞) = π/2.
        {"MW6", 3, 2, {0.0, g2a, g2b}, {0.0, 1.1}, {std::pow(1.1 / (1 + 0.75 * mw6l), 2) - 1}},
        // MW8 at the corner (1, 0, 0): l = 0, c = 1 − 1.25².
        {"MW8", 4, 3, {0, 0, 0.5, 0.75}, {1.0, 0.0, 0.0}, {1 - 1.5625}},
        // MW9 at x1 = 0 (T1 = 0) on the boundary, at x1 = 1/2 by its formula.
        {"MW9", 3, 2, {0.0, g1a, g1b}, {0.0, 1.0}, {0.0}},
        {"MW9", 3, 2, {0.5, g1a, g1b}, {0.5, mw9f2},
         {std::min((1 - 0.16 - mw9f2) * (1 - 0.09 - mw9f2),
                   (1.35 * 1.35 - 0.85 * 0.85 - mw9f2) * (1.15 * 1.15 - 0.65 * 0.65 - mw9f2))}},
        // MW10 at x1 = 1/2: f1 = 0.5³ (x1 to the power n).
        {"MW10", 3, 2, {0.5, g2a, g2b}, {0.125, 1 - 0.015625},
         {-(2 - 4 * 0.015625 - 0.984375) * (2 - 8 * 0.015625 - 0.984375),
          (2 - 2 * 0.015625 - 0.984375) * (2 - 16 * 0.015625 - 0.984375),
          (1 - 0.015625 - 0.984375) * (1.2 - 1.2 * 0.015625 - 0.984375)}},
        // MW11 with g3 = 1 at x1 = 1: f = (1, 1) lies on two constraint boundaries.
        {"MW11", 3, 2, {1.0, 0.75, 0.9375}, {1.0, 1.0}, {0.0, 1.375 * -5, 0.0, 0.84 * -0.44}},
        // MW12 at x1 = 0: f = (0, 0.85).
        {"MW12", 3, 2, {0.0, g1a, g1b}, {0.0, 0.85},
         {-mw12a * (1.4 - 0.85 + 0.08 * sn(2 * kPi * 0.85 / 1.4)), mw12a * (1.8 - 0.85 + 0.08 * sn(2 * kPi * 0.85 / 1.8))}},
        // MW13 at x1 = 0: f = (0, 4), both constraints on their boundary.
        {"MW13", 3, 2, {0.0, g2a, g2b}, {0.0, 4.0}, {0.0, 0.0}},
        // RE21 at its lower bounds.
        {"RE21", 4, 2, {1, r2, r2, 1}, {200 * (2 + r2 * r2 + std::pow(2.0, 0.25) + 1), 0.01 * (2 + 2 - 2 + 2)}, {}},
        // RE22: 3.095 rounds to the listed 3.10; c2 = 4 − 40/10 on its boundary, c1 violated.
        {"RE22", 3, 2, {3.095, 10, 40}, {29.4 * 3.1 + 240, -(3.1 * 40 - 7.735 * 3.1 * 3.1 / 10 - 180)}, {}},
        // The gear train at equal teeth (12.5 rounds to 12): ratio error 5.931, infeasible;
        // at the known best train (16, 19, 43, 49) feasible.
        {"RE36", 4, 3, {12.5, 12, 12, 12}, {5.931, 12, 5.931 / 6.931 - 0.5}, {}},
        {"CRE25", 4, 2, {12.5, 12, 12, 12}, {5.931, 12}, {5.931 / 6.931 - 0.5}},
        {"CRE25", 4, 2, {16, 19, 43, 49}, {std::fabs(6.931 - 43.0 * 49 / (16 * 19)), 49},
         {std::fabs(6.931 - 43.0 * 49 / (16 * 19)) / 6.931 - 0.5}},
        // The pressure vessel at its lower bounds: thicknesses 1·0.0625, all three
        // constraints violated (c3 = π·1000 + 4/3·π·1000 − 1296000).
        {"RE23", 4, 2, {1, 1, 10, 10},
         {0.6224 * 0.0625 * 100 + 1.7781 * 0.0625 * 100 + 3.1661 * 0.0625 * 0.0625 * 10 + 19.84 * 0.0625 * 0.0625 * 10,
          (0.193 - 0.0625) + (0.0954 - 0.0625) + (1296000 - 7000 * kPi / 3)},
         {}},
        // The hatch cover at (2, 25): every limit met, no violation.
        {"RE24", 2, 2, {2, 25}, {3002, 0}, {}},
        // The disc brake at (60, 80, 1000, 11): c1 = (80 − 60) − 20 on its boundary, the rest met.
        {"CRE23", 4, 2, {60, 80, 1000, 11}, {4.9e-5 * 2800 * 10, 9.82e6 * 2800 / (1000.0 * 11 * 296000)},
         {0.0, -(0.4 - 1000 / (3.14 * 2800)), -(1 - 2.22e-3 * 1000 * 296000 / (2800.0 * 2800)),
          -(2.66e-2 * 1000 * 11 * 296000 / 2800 - 900)}},
        {"RE33", 4, 3, {60, 80, 1000, 11}, {4.9e-5 * 2800 * 10, 9.82e6 * 2800 / (1000.0 * 11 * 296000), 0}, {}},
        // The response surfaces of RE34 at x = 1 and RE37 at x = 0: sums of their coefficients.
        {"RE34", 5, 3, {1, 1, 1, 1, 1},
         {1640.2823 + 2.3573285 + 2.3220035 + 4.5688768 + 7.7213633 + 4.4559504,
          6.5856 + 1.15 - 1.0427 + 0.9738 + 0.8364 - 0.3695 + 0.0861 + 0.3628 - 0.1106 - 0.3437 + 0.1764,
          -0.0551 + 0.0181 + 0.1024 + 0.0421 - 0.0073 + 0.024 - 0.0118 - 0.0204 - 0.008 - 0.0241 + 0.0109},
         {}},
        {"RE37", 4, 3, {0, 0, 0, 0}, {0.692, 0.153, 0.370}, {}},
        // The water plan at (0.1, 0.1, 0.01), x1·x2 = 0.01: every constraint met.
        {"CRE51", 3, 5, {0.1, 0.1, 0.01},
         {106780.37 * 0.11 + 61704.67, 300, 305700.0 * 2289 * 0.1 / std::pow(0.06 * 2289, 0.65),
          250.0 * 2289 * std::exp(-3.975 + 0.099 + 2.74), 25 * (139 + 49.4 - 80)},
         {-(1 - (0.139 + 0.0494 - 0.08)), -(1 - (0.0306 + 0.01082 - 0.0986)), -(50000 - (1230.7 + 494.0824 + 4051.02)),
          -(16000 - (209.8 + 80.4633 - 696.71)), -(10000 - (213.8 + 78.8339 - 705.04)),
          -(2000 - (0.00417 + 17.2126 - 136.54)), -(550 - (16.4 + 6.3113 - 54.48))}},
        // The two-bar truss at x = (1, 1, 1): volume √17 + √2 violates c1 = 0.1 − f1.
        {"CRE21", 3, 2, {1, 1, 1}, {std::sqrt(17.0) + r2, 20 * std::sqrt(17.0)},
         {std::sqrt(17.0) + r2 - 0.1, 20 * std::sqrt(17.0) - 1e5, 80 * r2 - 1e5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at x1 = " + std::to_string(c.x[0]));
        Registry r(keys(c.nvar, c.nobj, 0));
        r.alloc(c.name);
        ASSERT_EQ(r.mop.nvar, c.nvar);
        ASSERT_EQ(r.mop.nobj, c.nobj);
        ASSERT_EQ(r.mop.ncon, static_cast<int>(c.g.size()));
        std::vector<double> f(c.nobj), g(c.g.size());
        KIV_MOP_eval(&r.mop, f.data(), g.data(), c.x.data());
        for (int m = 0; m < c.nobj; ++m) EXPECT_NEAR(f[m], c.f[m], c.tol * std::max(1.0, std::fabs(c.f[m]))) << m;
        for (std::size_t j = 0; j < c.g.size(); ++j)
            EXPECT_NEAR(g[j], c.g[j], c.tol * std::max(1.0, std::fabs(c.g[j]))) << j;
    }
}

// The RE problems' integer and discrete variables: two points that round to the
// same allowed values evaluate alike, a point past the midpoint to the next one.
TEST(Constrained, DiscreteVariablesTakeTheirNearestAllowedValue) {
    struct Case {
        const char* name;
        std::vector<double> x, same, other;
    };
    const std::vector<Case> cases = {
        // RE22 x1 from the list of bar areas: 0.41 is nearest 0.40, 0.43 nearest 0.44.
        {"RE22", {0.40, 10, 30}, {0.41, 10, 30}, {0.43, 10, 30}},
        // RE23 thicknesses in steps of 0.0625: 12.5 rounds half to even, to 12.
        {"RE23", {12, 12, 50, 100}, {12.5, 11.6, 50, 100}, {12.6, 12, 50, 100}},
        // RE25 integer coils and a wire diameter from its list (0.2 nearest 0.207 of 0.192, 0.207).
        {"RE25", {10, 1.5, 0.207}, {10.4, 1.5, 0.2}, {10.6, 1.5, 0.207}},
        // RE35 / CRE24 integer teeth x3.
        {"RE35", {3, 0.75, 20, 8, 8, 3.5, 5.2}, {3, 0.75, 19.6, 8, 8, 3.5, 5.2}, {3, 0.75, 20.6, 8, 8, 3.5, 5.2}},
        {"CRE24", {3, 0.75, 20, 8, 8, 3.5, 5.2}, {3, 0.75, 20.4, 8, 8, 3.5, 5.2}, {3, 0.75, 19.4, 8, 8, 3.5, 5.2}},
        // RE36 / CRE25: every gear an integer.
        {"CRE25", {20, 30, 40, 50}, {19.7, 30.2, 40.4, 49.5}, {20, 30, 40, 50.6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registry r(keys(0, 0, 0));
        r.alloc(c.name);
        const auto eval = [&](const std::vector<double>& x) {
            std::vector<double> fg(r.mop.nobj + r.mop.ncon);
            KIV_MOP_eval(&r.mop, fg.data(), fg.data() + r.mop.nobj, x.data());
            return fg;
        };
        EXPECT_EQ(eval(c.x), eval(c.same));
        EXPECT_NE(eval(c.x), eval(c.other));
    }
}

TEST(Classic, FormulasAtHandCheckedPoints) {
    struct Case {
        const char* name;
        int nvar, nobj;
        std::vector<double> x, f;
    };
    const double s5 = std::sqrt(5.0);
    // Points are chosen so that the arithmetic can be redone by hand. LAU at (1, 2) gives 1 + 4 =
    // 5 and 9 + 4 = 13. The SCH2 rows visit each piece of its first objective, -x, x - 2, 4 - x
    // and x - 4, including the joints at 1, 3 and 4, while the second is (x - 5)²: x = 7 gives 3
    // and 4.
    const std::vector<Case> cases = {
        {"FON1", 0, 0, {1, -1}, {0, 0.9996645373720975}},
        {"FON2", 4, 0, {0.5, 0.5, 0.5, 0.5}, {0, 0.9816843611112658}},
        {"KUR", 0, 0, {0, 0, 0}, {-20, 0}},
        {"KUR", 0, 0, {1, -1, 2}, {-13.930456356056617, 8.687892359709156}},
        {"LAU", 0, 0, {1, 2}, {5, 13}},
        {"LIS", 0, 0, {1, 1}, {1.0905077326652577, 0.8408964152537145}},
        {"MUR", 0, 0, {4, 2}, {4, 1}},
        {"POL", 0, 0, {1, 2}, {1, 25}},
        {"QUA", 2, 0, {0, 0}, {0, 2.1718633856733027}},
        {"REN1", 0, 0, {1, 1}, {1.0 / 3.0, 5}},
        {"REN2", 0, 0, {1, 2}, {4, 4}},
        {"SCH1", 0, 0, {3}, {9, 1}},
        {"SCH2", 0, 0, {1}, {-1, 16}},
        {"SCH2", 0, 0, {2}, {0, 9}},
        {"SCH2", 0, 0, {3}, {1, 4}},
        {"SCH2", 0, 0, {4}, {0, 1}},
        {"SCH2", 0, 0, {5}, {1, 0}},
        {"SCH2", 0, 0, {7}, {3, 4}},
        {"VIE1", 0, 0, {1, 1}, {1, 6, 3}},
        {"VIE2", 0, 0, {2, -1}, {3, -16.76388888888889, -12.05310924369748}},
        {"VIE3", 0, 0, {0, 0}, {0, 17.037037037037038, 1.0 - 1.1}},
        {"DEB1", 0, 0, {0.5, 0}, {0.5, 0.75}},
        {"DEB1", 0, 0, {2, 0.5}, {2, 0}},  // x1 > 1 + x2²
        {"DEB2", 0, 0, {0.5, 0.1}, {0.5, 1.875}},
        {"DEB3", 0, 0, {0.05, 0}, {0.18126924692201818, 0.999999961696249}},
        {"OKA1", 0, 0, {0, 0}, {0, 6.14086946029528}},
        {"OKA2", 0, 0, {0, 5, 0}, {0, 0.75}},
        {"BNH1", 0, 0, {1, 2}, {5, 25}},
        {"BNH3", 0, 0, {2, 3}, {2 - 1000000.0, 3 - 0.000002, 4}},
        {"SDD", 4, 3, {1, 1, 1, 1}, {0, 28, 8}},
        {"SDD", 6, 4, {1, 1, 1, 1, 1, 1}, {0, 36, 12, 20}},
        {"STZ1", 0, 0, {1, 0}, {0, 2}},
        {"STZ2", 3, 0, {2, 0, 1}, {2, 14}},
        {"STZ3", 0, 0, {1, 1}, {0.5 * (1 + s5) + 0.85, 0.5 * (1 + s5) + 0.85}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Problem p(c.name, c.nvar, c.nobj);
        const auto f = p.eval(c.x);
        ASSERT_EQ(f.size(), c.f.size());
        for (std::size_t m = 0; m < f.size(); ++m) EXPECT_TRUE(close(f[m], c.f[m], 1e-14)) << m << ": " << f[m];
    }
}

TEST(Zdt, DistanceAtZeroGivesTheFront) {
    const double x1 = 0.3;
    // With all variables after the first at zero, g is 1 and the second objective reduces to the
    // front's formula in x1.
    std::vector<double> x(30, 0.0);
    x[0] = x1;
    EXPECT_DOUBLE_EQ(Problem("ZDT1", 30, 2).eval(x)[1], 1 - std::sqrt(x1));
    EXPECT_DOUBLE_EQ(Problem("ZDT2", 30, 2).eval(x)[1], 1 - x1 * x1);
    EXPECT_DOUBLE_EQ(Problem("ZDT3", 30, 2).eval(x)[1], 1 - std::sqrt(x1) - x1 * std::sin(10 * kPi * x1));
    std::vector<double> x4(10, 0.0);
    x4[0] = x1;
    EXPECT_DOUBLE_EQ(Problem("ZDT4", 10, 2).eval(x4)[1], 1 - std::sqrt(x1));  // g = 1
    // At x1 = 0 the sine factor vanishes and the first objective is exactly 1. The other variables
    // sit at 0.7 because they must not influence it.
    std::vector<double> x6(10, 0.7);
    x6[0] = 0.0;
    EXPECT_EQ(Problem("ZDT6", 10, 2).eval(x6)[0], 1.0);
}

TEST(Zdt, Zdt5BinaryStrings) {
    struct Case {
        int nvar;
        std::vector<int> ones;  // positions of the one bits
        double f1, f2;
    };
    // f1 is 1 plus the ones in the first string. Every other string adds 1 when complete and 2
    // plus its ones otherwise, and f2 is that sum over f1. In the long 80-bit case, bits 0, 5 and
    // 29 give f1 = 4, bits 30 to 34 complete a string (1), bits 35 and 36 give 2 + 2 = 4, and
    // eight empty strings give 16, so f2 is 21 / 4.
    const std::vector<Case> cases = {
        // Default 11 bits: a 10-bit first string and one 1-bit string.
        {11, {}, 1, 2},
        {11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, 1.0 / 11},
        {11, {10}, 1, 1},
        // 80 bits: the published 30 + 10 x 5 layout.
        {80, {}, 1, 20},
        {80, {0, 5, 29, 30, 31, 32, 33, 34, 35, 36}, 4, (1 + 4 + 8 * 2) / 4.0},
        // A short last string counts as complete when all its bits are one.
        {38, {35, 36, 37}, 1, (2 + 1) / 1.0},
        {38, {35, 36}, 1, (2 + 4) / 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nvar);
        Problem p("ZDT5", c.nvar, 2);
        EXPECT_EQ(p.reg.mop.coding, 0);
        EXPECT_EQ(p.reg.mop.nbits, c.nvar);
        std::vector<double> x(c.nvar, 0.0);
        for (int i : c.ones) x[i] = 1.0;
        const auto f = p.eval(x);
        EXPECT_DOUBLE_EQ(f[0], c.f1);
        EXPECT_DOUBLE_EQ(f[1], c.f2);
    }
    Problem p("ZDT5", 11, 2);
    // 0.4 reads as a zero bit, so only the first bit counts and f1 is 1 + 1 = 2.
    std::vector<double> x(11, 0.4);
    x[0] = 0.5;  // at least 0.5 reads as a one
    EXPECT_DOUBLE_EQ(p.eval(x)[0], 2.0);
}

TEST(Dtlz, DistanceAtTheOptimumGivesTheFront) {
    const std::vector<double> pos = {0.2, 0.7, 0.4, 0.9};
    for (const char* name : {"DTLZ1", "DTLZ2", "DTLZ3", "DTLZ4", "DTLZ5"}) {
        SCOPED_TRACE(name);
        Problem p(name, 0, 5);
        // Distance variables at 0.5 make g zero in these problems. The first four entries are then
        // overwritten with arbitrary positions, as the result must lie on the front wherever they
        // are.
        std::vector<double> x(p.reg.mop.nvar, 0.5);
        std::copy(pos.begin(), pos.end(), x.begin());
        const auto f = p.eval(x);
        double sum = 0, squares = 0;
        for (double v : f) {
            sum += v;
            squares += v * v;
        }
        // DTLZ1 has a flat front on which the objectives sum to 0.5; the others lie on the unit
        // sphere, so their squares sum to 1.
        if (std::string(name) == "DTLZ1")
            EXPECT_NEAR(sum, 0.5, 1e-15);
        else
            EXPECT_NEAR(squares, 1.0, 1e-15);
        if (std::string(name) == "DTLZ5") {
            EXPECT_DOUBLE_EQ(p.reg.mop.t[0], 0.2 * kPi / 2);
            // With g = 0 the later angles no longer depend on their variables: (π / 4)(1 + 2 · 0 ·
            // x) is π / 4 for 0.7, 0.4 and 0.9 alike.
            for (int j = 1; j < 4; ++j) EXPECT_DOUBLE_EQ(p.reg.mop.t[j], kPi / 4) << j;
        }
    }
    Problem d6("DTLZ6", 0, 4);
    // For DTLZ6 the distance term vanishes at 0 and not at 0.5. The evaluation is run for the
    // angles it leaves in t, so its result is dropped.
    std::vector<double> x(d6.reg.mop.nvar, 0.0);
    x[0] = 0.3;
    x[1] = 0.9;
    d6.eval(x);
    EXPECT_DOUBLE_EQ(d6.reg.mop.t[1], kPi / 4);
    EXPECT_DOUBLE_EQ(d6.reg.mop.t[2], kPi / 4);

    Problem d7("DTLZ7", 0, 3);
    std::vector<double> y(22, 0.0);
    y[0] = 0.3;
    y[1] = 0.8;
    const auto f = d7.eval(y);
    // Zero distance variables give g = 1, hence the factor 1 + g = 2 in front and the halved
    // positions 0.3 / 2 = 0.15 and 0.8 / 2 = 0.4 inside.
    EXPECT_DOUBLE_EQ(f[2], 2 * (3 - 0.15 * (1 + std::sin(3 * kPi * 0.3)) - 0.4 * (1 + std::sin(3 * kPi * 0.8))));
}

// ---------------------------------------------------------------------------
// WFG toolkit

TEST(Wfg, CorrectTo01ClampsOnlyRoundingNoise) {
    // Values 5e-11 outside [0, 1] are snapped to the border, while those off by 1e-4 or 1e-3 come
    // back unchanged, so a real range error stays visible.
    const std::vector<std::pair<double, double>> cases = {
        {1.00000000005, 1.0}, {-0.00000000005, 0.0}, {1.0001, 1.0001}, {-0.001, -0.001}, {0.5, 0.5}, {1.0, 1.0}};
    for (const auto& [in, out] : cases) EXPECT_EQ(correct_to_01(in), out) << in;
}

TEST(Wfg, TransformationsAtTheirKnownPoints) {
    EXPECT_EQ(tr_s_linear(0.35, 0.35), 0.0);
    EXPECT_DOUBLE_EQ(tr_s_linear(1.0, 0.35), 1.0);
    EXPECT_DOUBLE_EQ(tr_b_flat(0.8, 0.8, 0.75, 0.85), 0.8);  // inside the flat region
    EXPECT_EQ(tr_b_flat(0.0, 0.8, 0.75, 0.85), 0.0);
    EXPECT_EQ(tr_s_decept(0.35, 0.35, 0.001, 0.05), 0.0);
    EXPECT_NEAR(tr_s_multi(0.35, 30, 10, 0.35), 0.0, 1e-15);
    const double y[2] = {0.2, 0.9};
    // For two values and degree 2, the gap |0.2 - 0.9| = 0.7 is counted once from each side, and
    // the normalising divisor is 3, giving 2.5 / 3.
    EXPECT_DOUBLE_EQ(tr_r_nonsep(y, 2, 2), (0.2 + 0.9 + 2 * 0.7) / 3);
    const double w[2] = {1, 3};
    EXPECT_DOUBLE_EQ(tr_r_sum(y, w, 2), (0.2 + 2.7) / 4);
    // An empty group must reduce to 0, where dividing by a zero total would give NaN. Problems
    // with npos equal to nvar depend on this.
    EXPECT_EQ(tr_r_sum(y, w, 0), 0.0);
    EXPECT_EQ(tr_r_nonsep(y, 0, 3), 0.0);
}

TEST(Wfg, ShapeFillsAgreeWithTheSingleValueShapes) {
    Problem p("WFG4", 0, 5);
    KIV_MOP& mop = p.reg.mop;
    // The fills take their input from mop.xs and write mop.h, so known values are planted here.
    // The pointer is taken after the assignment, since assigning to a vector can move its storage.
    mop.xs = {0.1, 0.35, 0.6, 0.95, 0.4};
    const double* x = mop.xs.data();
    struct Shape {
        void (*fill)(KIV_MOP*);
        double (*first)(const double*, int);
        double (*middle)(const double*, int, int);
        double (*last)(const double*, int);
    };
    const Shape shapes[] = {{sh_linear, sh_linear_1, sh_linear_m, sh_linear_M},
                            {sh_convex, sh_convex_1, sh_convex_m, sh_convex_M},
                            {sh_concave, sh_concave_1, sh_concave_m, sh_concave_M}};
    for (const auto& s : shapes) {
        s.fill(&mop);
        // Exact equality is intended: both routes must yield the same bits, not just close values.
        // Objective m counts from 1 and is stored at h[m - 1].
        EXPECT_EQ(mop.h[0], s.first(x, 5));
        for (int m = 2; m <= 4; ++m) EXPECT_EQ(mop.h[m - 1], s.middle(x, 5, m)) << m;
        EXPECT_EQ(mop.h[4], s.last(x, 5));
    }
    // Middle objective m of 5 multiplies the terms of the first 5 - m positions and closes with
    // the next one: m = 2 uses three sines and then the cosine of x[3].
    EXPECT_DOUBLE_EQ(sh_concave_m(x, 5, 2), std::sin(0.1 * kPi / 2) * std::sin(0.35 * kPi / 2) *
                                                 std::sin(0.6 * kPi / 2) * std::cos(0.95 * kPi / 2));
    EXPECT_DOUBLE_EQ(sh_linear_m(x, 5, 4), 0.1 * (1 - 0.35));
    EXPECT_DOUBLE_EQ(sh_convex_M(x, 5), 1 - std::sin(0.1 * kPi / 2));
}

TEST(Wfg, DistanceAtTheOptimumReachesTheFront) {
    for (const char* name : {"WFG1", "WFG4"}) {
        SCOPED_TRACE(name);
        Problem p(name, 0, 3);
        // Four position parameters are the default for 3 objectives, so entries 4 to 23 are
        // distance variables and stay at 0.35, the optimum.
        std::vector<double> x(24, 0.35);
        x[0] = 0.1;
        x[1] = 0.6;
        x[2] = 0.3;
        x[3] = 0.8;
        const auto f = p.eval(x);
        // t[nobj - 1] is the reduced distance, and it must be exactly zero here, not merely small.
        EXPECT_EQ(p.reg.mop.t[2], 0.0);
        if (std::string(name) == "WFG4") {
            double squares = 0;
            // The front is an ellipsoid with half-axes 2, 4 and 6; dividing each objective by its
            // own maps it to the unit sphere.
            for (int m = 0; m < 3; ++m) squares += (f[m] / (2 * (m + 1))) * (f[m] / (2 * (m + 1)));
            EXPECT_NEAR(squares, 1.0, 1e-15);
        }
    }
}

TEST(Wfg, OddDistanceCountLeavesTheLastVariableUnused) {
    for (const char* name : {"WFG2", "WFG3"}) {
        SCOPED_TRACE(name);
        Problem p(name, 25, 3, 4);  // l = 21: ten pairs
        std::vector<double> x(25, 0.3);
        // The ten pairs cover x[4] to x[23], so x[24] has no partner. Changing it must leave the
        // objectives bit for bit the same, while changing x[23] must show.
        const auto a = p.eval(x);
        x[24] = 0.95;
        EXPECT_EQ(p.eval(x), a);
        x[23] = 0.95;
        EXPECT_NE(p.eval(x), a);
    }
}

TEST(Wfg, EmptyDistanceGroupReducesToZero) {
    for (const char* name : {"WFG1", "WFG2", "WFG3", "WFG4", "WFG5", "WFG6", "WFG7", "WFG8", "WFG9"}) {
        SCOPED_TRACE(name);
        // All four variables are position parameters, so the distance group is empty and its
        // reduction must give 0 while the objectives stay finite.
        Problem p(name, 4, 3, 4);
        const auto f = p.eval({0.2, 0.4, 0.6, 0.8});
        EXPECT_EQ(p.reg.mop.t[2], 0.0);
        for (double v : f) EXPECT_TRUE(std::isfinite(v));
    }
}

}  // namespace
