// optirun end to end: the real binary, its standard output, exit status and files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <kiv/lib/indicator.h>
#include <kiv/lib/sha256.h>
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Every key optirun reads, in the order it reads them.
Keys all_keys(const std::string& wfile = "w2.txt") {
    // The position of a key matters as much as its value. expect_first_missing_key cuts the list
    // just before a key, and two tests insert stop conditions at index 5, the place of feval (nvar
    // 0, nobj 1, npos 2, output 3, seed 4, feval 5). A key added here must stand where the program
    // reads it, or those tests check another order.
    return {{"nvar", "0"},     {"nobj", "2"},      {"npos", "0"},       {"output", "res"}, {"seed", "seeds.txt"},
            {"feval", "1000"}, {"psize", "20"},    {"plot", "0"},       {"term", "dumb"},  {"debug", "1"},
            {"pc", "0.9"},     {"pm", "-1"},       {"nc", "20"},        {"nm", "20"},      {"wfile", wfile},
            {"max_hist", "5"}, {"epsilon", "0.001"}, {"alpha", "0.05"}};
}

// Changes a value in place and keeps the key's position. A key that is not in the list is not
// added: the list comes back unchanged, which is why tests that introduce a new key use push_back
// or emplace_back. The list is taken by value, so calls can be nested and the caller's list stays
// as it was.
Keys with(Keys keys, const std::string& key, const std::string& value) {
    for (auto& kv : keys)
        if (kv.first == key) kv.second = value;
    return keys;
}

// Removes each pair with this key and moves the later ones up. After feval is taken out, index 5
// is psize, so an insertion at begin() + 5 lands exactly where feval was.
Keys without(Keys keys, const std::string& key) {
    std::erase_if(keys, [&](const auto& kv) { return kv.first == key; });
    return keys;
}

// A working directory with an output directory, seeds and the shipped weights.
struct Experiment {
    // The programs are started with this directory as their working directory, so the relative
    // names in the parameter file (res, seeds.txt, w2.txt) refer to the entries made by the
    // constructor.
    kiv_test::TempDir dir;
    Experiment() {
        fs::create_directory(dir.path() / "res");
        // Three seeds, one for each run of the longest experiment that uses this file. The test
        // with three runs relies on there being no fourth: the re-seeding after its last run must
        // report that none is left.
        dir.write("seeds.txt", "11\n22\n33\n");
        // The shipped files get short names because wfile values such as w2.txt are repeated in
        // expected messages. The first holds weights of two objectives, the second of three, so
        // choosing the wrong one is a ready-made dimension mismatch.
        fs::copy_file(kiv_test::source_path("examples/weights/W02D_100.txt"), dir.path() / "w2.txt");
        fs::copy_file(kiv_test::source_path("examples/weights/W03D_91.txt"), dir.path() / "w3.txt");
    }
    // Writes one "key = value" line per pair, in list order and with duplicates kept, so a test
    // decides both the order and the repetition of keys. A second call with the same name replaces
    // the file, which lets one experiment be run again with other settings.
    void params(const Keys& keys, const std::string& name = "p.txt") const {
        std::string text = "# test experiment\n";
        for (const auto& [k, v] : keys) text += k + " = " + v + "\n";
        dir.write(name, text);
    }
    kiv_test::RunResult run(const std::vector<std::string>& args) const {
        return kiv_test::run_program("optirun", args, dir.path());
    }
    // The run count stays text so that a test can pass something that is not a number, such as
    // "many". The parameter file is fixed to p.txt, the default name in params; tests that need
    // another name use the other overload.
    kiv_test::RunResult run(const std::string& alg, const std::string& problem, const std::string& runs) const {
        return run({alg, "p.txt", problem, runs});
    }
    std::string read(const std::string& name) const { return dir.read(name); }
    bool exists(const std::string& name) const { return dir.exists(name); }
};

// Splits with getline, so a newline at the end of the text adds no empty last line: "a\nb\n" gives
// two lines and an empty text gives none. The exact line counts in the tests, such as header plus
// three runs making 4, depend on this.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Messages of a log, without number and time stamp.
std::vector<std::string> log_messages(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& line : lines(text)) {
        // Cuts after the first " => ", whose length is the 4 added below. A line without the mark
        // is kept whole rather than dropped, so the number of messages equals the number of log
        // lines and the tests may index or count them.
        const auto p = line.find(" => ");
        out.push_back(p == std::string::npos ? line : line.substr(p + 4));
    }
    return out;
}

// Reads a header of the form "# rows cols" and then rows * cols numbers, row by row: the value in
// row i, column j is v[i * cols + j]. The sizes go back through the pointers. Reading stops after
// the last expected number, so text behind it is not noticed, and missing numbers leave zeros.
std::vector<double> matrix(const std::string& text, int* rows, int* cols) {
    std::istringstream in(text);
    char hash = 0;
    in >> hash >> *rows >> *cols;
    std::vector<double> v(static_cast<std::size_t>(*rows) * *cols);
    for (double& x : v) in >> x;
    return v;
}

// What one run prints while its initial population is made, for psize 20 and two objectives. An
// experiment with three runs is expected to print it three times.
const std::string kInit = "Random inicialization of population.\nmu 20, var 2, obj 2\nCodificacion real\n";

// Tries none, three and five arguments around the accepted four. No parameter file is written, so
// the usage text has to appear without one being read, and the lack of a "log tmp" line shows that
// the count is checked before the log is named.
TEST(Optirun, WrongArgumentCountPrintsUsage) {
    Experiment ex;
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"TARKU2", "p.txt", "DEFAULT"},
                             std::vector<std::string>{"TARKU2", "p.txt", "DEFAULT", "1", "x"}}) {
        const auto r = ex.run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Syntax: " + kiv_test::bin_path("optirun") +
                             " MOEA parameter_file test_problem runs\nMOEA = {TARKU2, NSGA2, NSGA3, MOEAD, SMSEMOA}\n");
    }
}

TEST(Optirun, ZeroRunsPerformsTheWholeSetUp) {
    Experiment ex;
    ex.params(all_keys());
    // The algorithm is given in lower case on purpose: the log line and the output names below
    // must show it in upper case.
    const auto r = ex.run("tarku2", "DEFAULT", "0");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "log tmp TARKU2_DEFAULT_0.log\n");
    // The temporary log must be gone from the working directory: it has been moved to the output
    // directory under its final name, which contains the problem's own name and the number of
    // objectives instead of DEFAULT and 0.
    EXPECT_FALSE(ex.exists("TARKU2_DEFAULT_0.log"));
    EXPECT_EQ(ex.read("res/TARKU2_WING_DESIGN_02D.sum"), "#Run|Feval|Fitness|Time (s)\n");
    EXPECT_FALSE(ex.exists("res/TARKU2_WING_DESIGN_02D_R01.pof"));

    const auto log = log_messages(ex.read("res/TARKU2_WING_DESIGN_02D.log"));
    const std::vector<std::string> head = {"Start of the debug",
                                           "Reading parameter file p.txt",
                                           "Parser:get_char:output=res",
                                           "Parser:get_char:seed=seeds.txt",
                                           "KIV_Rand:skipping 0 seeds",
                                           "KIV_Rand:Setting the seed                   11",
                                           "Parser:get_int:feval=1000",
                                           "Parser:get_int:psize=20",
                                           "Parser:get_int:plot=0",
                                           "Parser:get_char:term=dumb",
                                           "Parser:get_int:debug=1",
                                           "Parser:get_int:psize=20"};
    // This has to be an ASSERT: with a shorter log, begin() + head.size() in the next check would
    // point past the end of the vector.
    ASSERT_GE(log.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(log.back(), "End of the debug");
    // Non-numeric run counts are zero runs.
    EXPECT_EQ(ex.run("TARKU2", "DEFAULT", "many").status, 0);
}

// Follows three runs through everything they leave behind: standard output, one summary line each,
// the .pos and .pof files, and the log. The seeds file has exactly three entries, so the log also
// shows which seed each run took.
TEST(Optirun, RunsWriteFilesSummaryAndOneSeedPerRun) {
    Experiment ex;
    ex.params(all_keys());
    const auto r = ex.run("TARKU2", "DEFAULT", "3");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "log tmp TARKU2_DEFAULT_0.log\n" + kInit + kInit + kInit);

    const auto sum = lines(ex.read("res/TARKU2_WING_DESIGN_02D.sum"));
    ASSERT_EQ(sum.size(), 4u);
    EXPECT_EQ(sum[0], "#Run|Feval|Fitness|Time (s)");
    for (int run = 1; run <= 3; ++run) {
        // feval 1000 is reached exactly: 20 initial evaluations, then 20 per generation.
        const std::string head = std::to_string(run) + " 1000 0.000000e+00 0.";
        // The head ends in "0.", so the time of each run must stay below one second. The size
        // check then leaves exactly six characters for the decimals: for run 1 the line is "1 1000
        // 0.000000e+00 0." plus six more.
        EXPECT_EQ(sum[run].substr(0, head.size()), head) << sum[run];
        EXPECT_EQ(sum[run].size(), head.size() + 6);
        const std::string stem = "res/TARKU2_WING_DESIGN_02D_R0" + std::to_string(run);
        int rows = 0, cols = 0;
        matrix(ex.read(stem + ".pos"), &rows, &cols);
        EXPECT_EQ(rows, 20);
        EXPECT_EQ(cols, 2);
        const auto F = matrix(ex.read(stem + ".pof"), &rows, &cols);
        // Each .pof row holds two values, so F[2 * i] is f1 and F[2 * i + 1] is f2 of member i.
        // With f1 = 0.25 the front gives f2 = (0.5 - 1)^2 = 0.25. The tolerance leaves room for
        // the rounding of the numbers in the file.
        EXPECT_EQ(rows, 20);
        // The built-in problem's front: f2 = (sqrt(f1) - 1)^2 for x1 in [0, 1].
        for (int i = 0; i < rows; ++i) EXPECT_NEAR(F[2 * i + 1], std::pow(std::sqrt(F[2 * i]) - 1, 2), 1e-5);
    }

    const auto log = log_messages(ex.read("res/TARKU2_WING_DESIGN_02D.log"));
    std::vector<std::string> seeds, reports;
    for (const auto& m : log) {
        // The messages about skipped seeds are filtered out, so the list keeps the seeds that were
        // set and the final warning, in the order they were logged.
        if (m.rfind("KIV_Rand:", 0) == 0 && m.find("skipping") == std::string::npos) seeds.push_back(m);
        if (m.rfind("Number of objective function evaluations", 0) == 0) reports.push_back(m);
    }
    // Runs 1-3 take seeds 11, 22, 33; the re-seeding after the last run finds no more.
    EXPECT_EQ(seeds, (std::vector<std::string>{"KIV_Rand:Setting the seed                   11",
                                               "KIV_Rand:Setting the seed                   22",
                                               "KIV_Rand:Setting the seed                   33",
                                               "KIV_Rand:warning, no more available seeds from file"}));
    EXPECT_EQ(reports, std::vector<std::string>(3, "Number of objective function evaluations: 1000"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "run TARKU2"), 3);
}

TEST(Optirun, SameSeedsGiveIdenticalRunsAndOtherSeedsDiffer) {
    Experiment ex;
    ex.params(all_keys());
    ASSERT_EQ(ex.run("TARKU2", "DEFAULT", "2").status, 0);
    // The files are read into strings now because the next call uses the same output directory and
    // overwrites them.
    const std::string r1 = ex.read("res/TARKU2_WING_DESIGN_02D_R01.pof");
    const std::string r2 = ex.read("res/TARKU2_WING_DESIGN_02D_R02.pof");
    const std::string p1 = ex.read("res/TARKU2_WING_DESIGN_02D_R01.pos");
    // The two runs of one experiment must differ, since each starts from its own seed. Without
    // this check, a program that ignored the seed file would pass the comparisons that follow.
    EXPECT_NE(r1, r2);
    ASSERT_EQ(ex.run("TARKU2", "DEFAULT", "2").status, 0);
    EXPECT_EQ(ex.read("res/TARKU2_WING_DESIGN_02D_R01.pof"), r1);
    EXPECT_EQ(ex.read("res/TARKU2_WING_DESIGN_02D_R02.pof"), r2);
    EXPECT_EQ(ex.read("res/TARKU2_WING_DESIGN_02D_R01.pos"), p1);

    // Another first seed gives another first run.
    ex.dir.write("seeds.txt", "12\n22\n");
    ASSERT_EQ(ex.run("TARKU2", "DEFAULT", "1").status, 0);
    EXPECT_NE(ex.read("res/TARKU2_WING_DESIGN_02D_R01.pof"), r1);
}

TEST(Optirun, DebugZeroKeepsOnlyTheReports) {
    Experiment ex;
    ex.params(with(all_keys(), "debug", "0"));
    ASSERT_EQ(ex.run("TARKU2", "DEFAULT", "2").status, 0);
    const auto log = log_messages(ex.read("res/TARKU2_WING_DESIGN_02D.log"));
    // Eleven set-up lines, up to and including the one for debug, plus three reports for each of
    // two runs. Run 1 fills indices 11 to 13 and run 2 indices 14 to 16. The count is exact, so
    // even the closing "End of the debug" line must be absent with debug = 0.
    ASSERT_EQ(log.size(), 11u + 6u);
    EXPECT_EQ(log[10], "Parser:get_int:debug=0");
    EXPECT_EQ(log[11].rfind("Total execution time: 0s.", 0), 0u);
    EXPECT_EQ(log[12], "Number of objective function evaluations: 1000");
    EXPECT_EQ(log[13], "Performance indicator of the Pareto front: 0.000000");
    EXPECT_EQ(log[16], "Performance indicator of the Pareto front: 0.000000");
}

TEST(Optirun, ZeroEvaluationLimitStopsAfterTheInitialPopulation) {
    Experiment ex;
    ex.params(with(all_keys(), "feval", "0"));
    ASSERT_EQ(ex.run("TARKU2", "DEFAULT", "1").status, 0);
    const auto sum = lines(ex.read("res/TARKU2_WING_DESIGN_02D.sum"));
    ASSERT_EQ(sum.size(), 2u);
    // The 18 characters compared are the run number, the evaluations, the fitness and the blank
    // before the time, which varies. The 20 evaluations are those of the initial population, which
    // is evaluated whole even though the limit is 0.
    EXPECT_EQ(sum[1].substr(0, 18), "1 20 0.000000e+00 ");
}

// With every later key missing too, each key reports its own message: the
// first missing key wins, in the order the keys are read.
// For each key of `order`, a parameter file holding only the keys that come
// before it in `all` must end with that key's message, and nothing else.
void expect_first_missing_key(const Keys& all, const std::string& problem, const Keys& order) {
    // Here the pairs of a Keys list are used as key and expected message, not as key and value.
    for (const auto& [key, message] : order) {
        Experiment ex;
        Keys keys;
        // Copies the keys that stand before the one under test. For seed the file holds nvar,
        // nobj, npos and output, so seed and all that follow it are missing, and the message shows
        // which one was looked for first. A key that is not in the list would leave the file
        // complete and the experiment without the expected failure.
        for (const auto& kv : all) {
            if (kv.first == key) break;
            keys.push_back(kv);
        }
        ex.params(keys);
        const auto r = ex.run("TARKU2", problem, "1");
        EXPECT_EQ(r.status, 1) << key;
        EXPECT_EQ(r.out, "log tmp TARKU2_" + problem + "_0.log\n" + message + "\n") << key;
    }
}

TEST(Optirun, MissingKeysInReadingOrder) {
    // Follows the order of all_keys from output on; nvar, nobj and npos are tested with DTLZ2 in
    // BenchmarkKeysComeBeforeOutput. Two messages do not name their key: without feval there is no
    // stop key at all, and a missing psize is reported as mu.
    const std::vector<std::pair<std::string, std::string>> order = {
        {"output", "Error, output is not defined in the configuration file."},
        {"seed", "Error, seed is not defined in the configuration file."},
        {"feval", "Error, missing stopping condition in configuration file"},
        {"psize", "Error, mu is not defined in the configuration file."},
        {"plot", "Error, plot is not defined in the configuration file."},
        {"term", "Error, term is not defined in the configuration file."},
        {"debug", "Error, debug is not defined in the configuration file."},
        {"pc", "Error, pc is not defined in the configuration file."},
        {"pm", "Error, pm is not defined in the configuration file."},
        {"nc", "Error, nc is not defined in the configuration file."},
        {"nm", "Error, nm is not defined in the configuration file."},
        {"wfile", "Error, wfile is not defined in the configuration file."},
        {"max_hist", "Error, max_hist is not defined in the configuration file."},
        {"epsilon", "Error, epsilon is not defined in the configuration file."},
        {"alpha", "Error, alpha is not defined in the configuration file."},
    };
    expect_first_missing_key(all_keys(), "DEFAULT", order);
}

TEST(Optirun, FitnessAloneIsAStoppingCondition) {
    Experiment ex;
    // Any present stop key counts; a target of 0 is met by the initial population.
    Keys fitness = without(all_keys(), "feval");
    // Puts fitness where feval stood, so that the order of the remaining keys does not change.
    fitness.insert(fitness.begin() + 5, {"fitness", "0"});
    ex.params(fitness);
    EXPECT_EQ(ex.run("TARKU2", "DEFAULT", "1").status, 0);
    const auto sum = lines(ex.read("res/TARKU2_WING_DESIGN_02D.sum"));
    EXPECT_EQ(sum[1].substr(0, 5), "1 20 ");
}

TEST(Optirun, BadValuesAndFiles) {
    struct Case {
        const char* what;
        Keys keys;
        std::string alg;
        std::string message;  // after the "log tmp" line
    };
    // Each case changes one key and leaves the rest valid, so the message can come from that key
    // alone. The size 2000000000 is even and fits an int (at most 2147483647), so it passes the
    // checks of the first two cases; with as many offspring again there would be 4000000000 rows,
    // which does not fit.
    const Case cases[] = {
        {"odd psize", with(all_keys(), "psize", "21"), "TARKU2", "Error, population size must be even.\n"},
        {"psize 0", with(all_keys(), "psize", "0"), "TARKU2", "Error, population size must be at least 2.\n"},
        {"max_hist 0", with(all_keys(), "max_hist", "0"), "TARKU2", "Error, max_hist must be at least 1.\n"},
        {"more rows than an int counts", with(all_keys(), "psize", "2000000000"), "TARKU2",
         "Error, not enough memory.\n"},
        {"weights of 3 objectives", with(all_keys(), "wfile", "w3.txt"), "TARKU2",
         "Error, dimension mismatch w3.txt (2 vs 3).\n"},
        {"missing weight file", with(all_keys(), "wfile", "none.txt"), "TARKU2", "Error to open file none.txt\n"},
        {"missing output directory", with(all_keys(), "output", "nodir"), "TARKU2",
         "Error in renaming the file TARKU2_DEFAULT_0.log by nodir/TARKU2_WING_DESIGN_02D.log\n"},
    };
    for (const Case& c : cases) {
        Experiment ex;
        ex.params(c.keys);
        const auto r = ex.run(c.alg, "DEFAULT", "1");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "log tmp " + c.alg + "_DEFAULT_0.log\n" + c.message) << c.what;
    }
}

// The names in the working directory (the output directory's own entries apart).
std::set<std::string> entries(const Experiment& ex) {
    std::set<std::string> out;
    // The iterator does not go into subdirectories, so files inside res do not show up here. Its
    // order is unspecified; the set makes two listings comparable.
    for (const auto& e : fs::directory_iterator(ex.dir.path())) out.insert(e.path().filename().string());
    return out;
}

// An experiment that fails before its output directory is known leaves no
// temporary log behind; its message is still printed.
TEST(Optirun, FailureBeforeTheOutputDirectoryRemovesTheTemporaryLog) {
    struct Case {
        const char* what;
        Keys keys;
        std::vector<std::string> args;
        std::string out;
    };
    // In the first case -h is one of four arguments, so the count is accepted and the words are
    // taken by position: -H as the algorithm, x as the parameter file, y as the problem. The last
    // case fails at the move itself, when the log still has its temporary name and must be removed
    // under it.
    const Case cases[] = {
        {"options in place of the arguments", all_keys(), {"-h", "x", "y", "z"},
         "log tmp -H_y_0.log\nError al abrir archivo de configuracion: x\n"},
        {"missing output key", without(all_keys(), "output"), {"TARKU2", "p.txt", "ZDT1", "1"},
         "log tmp TARKU2_ZDT1_0.log\nError, output is not defined in the configuration file.\n"},
        {"bad problem value", with(all_keys(), "nobj", "2x"), {"TARKU2", "p.txt", "ZDT1", "1"},
         "log tmp TARKU2_ZDT1_0.log\nError, invalid value 2x for nobj (a whole number is expected).\n"},
        {"unknown problem", all_keys(), {"TARKU2", "p.txt", "ZDT9", "1"},
         "log tmp TARKU2_ZDT9_0.log\nError, unknown function ZDT9.\n"},
        {"missing output directory", with(all_keys(), "output", "nodir"), {"TARKU2", "p.txt", "DEFAULT", "1"},
         "log tmp TARKU2_DEFAULT_0.log\nError in renaming the file TARKU2_DEFAULT_0.log by "
         "nodir/TARKU2_WING_DESIGN_02D.log\n"},
    };
    for (const Case& c : cases) {
        Experiment ex;
        ex.params(c.keys);
        // Taken after params has written p.txt and before the program starts, so any difference
        // afterwards was caused by the program.
        const auto before = entries(ex);
        const auto r = ex.run(c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(entries(ex), before) << c.what;
        EXPECT_TRUE(fs::is_empty(ex.dir.path() / "res")) << c.what;
    }
    // A temporary log that could not be created is not removed: the name is
    // another's (here an empty directory).
    {
        Experiment ex;
        ex.params(all_keys());
        // A directory with the log's name makes the creation fail. It is left empty because the
        // usual remove functions also delete an empty directory on POSIX: a clean-up that did not
        // ask whether the log had been created would make it vanish, and the last check of this
        // block would show it.
        fs::create_directory(ex.dir.path() / "TARKU2_DEFAULT_0.log");
        const auto r = ex.run("TARKU2", "DEFAULT", "1");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "log tmp TARKU2_DEFAULT_0.log\nError to create the file TARKU2_DEFAULT_0.log\n");
        EXPECT_TRUE(fs::is_directory(ex.dir.path() / "TARKU2_DEFAULT_0.log"));
    }
    // Once the log has moved, a failure keeps it with the other output files.
    Experiment ex;
    // pc is read after the log has moved to res, unlike the keys in the table above, so this
    // failure is one that a user can look up in the log.
    ex.params(with(all_keys(), "pc", "high"));
    EXPECT_EQ(ex.run("TARKU2", "DEFAULT", "1").status, 1);
    EXPECT_TRUE(ex.exists("res/TARKU2_WING_DESIGN_02D.log"));
}

// After the parser's removal of blanks a number key's value must be wholly
// one number: the leading part of "0,9" or "9 2x" is never used.
TEST(Optirun, ValuesThatAreNotWhollyOneNumberAreRefused) {
    struct Case {
        std::string key, value, problem, message;
    };
    // The value 4294968296 is 2^32 + 1000: a conversion that kept the low 32 bits would take it
    // for a valid limit of 1000. 1e5 and 1000.0 are whole in value but not in form, and feval
    // accepts the form of a whole number alone. nvar is tested with ZDT1, a benchmark problem that
    // reads it.
    const Case cases[] = {
        {"pc", "0,9", "DEFAULT", "Error, invalid value 0,9 for pc (a number is expected)."},
        {"epsilon", "1e-3x", "DEFAULT", "Error, invalid value 1e-3x for epsilon (a number is expected)."},
        {"psize", "9 2x", "DEFAULT", "Error, invalid value 92x for psize (a whole number is expected)."},
        {"feval", "1e5", "DEFAULT", "Error, invalid value 1e5 for feval (a whole number is expected)."},
        {"feval", "1000.0", "DEFAULT", "Error, invalid value 1000.0 for feval (a whole number is expected)."},
        {"feval", "4294968296", "DEFAULT", "Error, invalid value 4294968296 for feval (a whole number is expected)."},
        {"max_hist", "", "DEFAULT", "Error, invalid value  for max_hist (a whole number is expected)."},
        {"nvar", "10,5", "ZDT1", "Error, invalid value 10,5 for nvar (a whole number is expected)."},
    };
    for (const Case& c : cases) {
        Experiment ex;
        ex.params(with(all_keys(), c.key, c.value));
        const auto r = ex.run("TARKU2", c.problem, "1");
        EXPECT_EQ(r.status, 1) << c.key << " = " << c.value;
        EXPECT_EQ(r.out, "log tmp TARKU2_" + c.problem + "_0.log\n" + c.message + "\n") << c.key << " = " << c.value;
    }
    // Blanks inside a value still vanish before it is read: "9 2" is 92.
    Experiment ex;
    // "+1 84" becomes +184 once the blank is gone, so a leading plus sign must be accepted. With
    // 92 members, 184 evaluations are the initial population and one generation, hence "1 184 " in
    // the summary.
    ex.params(with(with(all_keys(), "psize", "9 2"), "feval", "+1 84"));
    const auto r = ex.run("TARKU2", "DEFAULT", "1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("mu 92, var 2, obj 2\n"), std::string::npos) << r.out;
    EXPECT_EQ(lines(ex.read("res/TARKU2_WING_DESIGN_02D.sum"))[1].substr(0, 6), "1 184 ");
}

// Keys that no part of the experiment reads are warned about, once each, on
// standard error and in the log (even with debug = 0), naming the parameter
// file as it was given.
TEST(Optirun, UnknownKeysAreWarnedAbout) {
    Experiment ex;
    Keys keys = with(all_keys(), "debug", "0");
    // fevals is added twice with different values and must be reported once. The warnings are
    // expected in the order in which the keys first appear in the file.
    keys.push_back({"fevals", "100"});
    keys.push_back({"knapsack_seeed", "3"});
    keys.push_back({"fevals", "200"});
    ex.params(keys);
    // The name is written as ./p.txt so that the warnings show whether they repeat the argument as
    // typed or a shortened form of it.
    const auto r = ex.run({"TARKU2", "./p.txt", "DEFAULT", "1"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string warnings = "Warning, unknown key fevals in ./p.txt.\nWarning, unknown key knapsack_seeed in ./p.txt.\n";
    EXPECT_EQ(r.err, warnings);
    const auto log = log_messages(ex.read("res/TARKU2_WING_DESIGN_02D.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Warning, unknown key fevals in ./p.txt."), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Warning, unknown key knapsack_seeed in ./p.txt."), 1);

    // Every key that the driver, the problem or TARKU2 reads is known; the
    // knapsack keys only to KNAPSACK.
    struct Case {
        std::string problem;
        Keys keys;
        std::string err;
    };
    // The same list with knapsack_seed serves two problems below: KNAPSACK knows the key and gives
    // no warning, while DTLZ2 must warn about it. This shows that the set of known keys depends on
    // the chosen problem.
    Keys knapsack = with(all_keys(), "nvar", "20");
    knapsack.push_back({"knapsack_seed", "4"});
    Keys wfg = with(all_keys("w3.txt"), "nobj", "3");
    wfg.push_back({"nvar_wfg", "8"});
    wfg.push_back({"time", "100"});
    const Case cases[] = {
        {"DEFAULT", all_keys(), ""},
        {"ZDT1", with(all_keys(), "nvar", "5"), ""},
        {"WFG4", wfg, ""},
        {"KNAPSACK", knapsack, ""},
        {"DTLZ2", with(knapsack, "nvar", "0"), "Warning, unknown key knapsack_seed in p.txt.\n"},
    };
    for (const Case& c : cases) {
        Experiment e;
        e.params(c.keys);
        const auto run = e.run("TARKU2", c.problem, "1");
        EXPECT_EQ(run.status, 0) << c.problem << run.out;
        EXPECT_EQ(run.err, c.err) << c.problem;
    }
}

// An experiment refused while its parameter file is read still names the
// unknown keys: a misspelled feval is why there is no stopping condition.
TEST(Optirun, UnknownKeysAreWarnedAboutWhenTheFileIsRefused) {
    struct Case {
        Keys keys;
        std::string message;
    };
    // The unknown key must be the last one in each list, because the loop below takes the key it
    // expects in the warning from keys.back().
    Keys misspelled = without(all_keys(), "feval");
    misspelled.push_back({"fevals", "100"});
    Keys bad_pc = with(all_keys(), "pc", "0,9");
    bad_pc.push_back({"knapsack_seeed", "3"});
    const Case cases[] = {
        {misspelled, "Error, missing stopping condition in configuration file"},
        {bad_pc, "Error, invalid value 0,9 for pc (a number is expected)."},
    };
    for (const Case& c : cases) {
        Experiment ex;
        ex.params(c.keys);
        const auto r = ex.run("TARKU2", "DTLZ2", "1");
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        const std::string key = c.keys.back().first;
        EXPECT_EQ(r.err, "Warning, unknown key " + key + " in p.txt.\n") << c.message;
    }
}

// A run whose stop conditions can never fire is refused before the first
// run; a condition that fires at once (feval 0, a fitness target of at most
// the never-updated fitness 0) still counts.
TEST(Optirun, RunsThatCanNeverEndAreRefused) {
    const std::string refusal =
        "Error, no stopping condition can end a run: feval is missing or negative, time is missing or 0, and TARKU2 "
        "does not compute the fitness.\n";
    struct Case {
        Keys stops;
        bool refused;
    };
    // The fitness stays at 0, and a target counts as met once the fitness is at least as large. A
    // target of 0.5 is therefore out of reach, while -2 is met from the start and saves the
    // experiment although feval is -1. In the last case time = 0 gives no limit, but feval = 40
    // does.
    const Case cases[] = {
        {{{"feval", "-1"}}, true},
        {{{"time", "0"}}, true},
        {{{"fitness", "0.5"}}, true},
        {{{"feval", "-5"}, {"time", "0"}, {"fitness", "1"}}, true},
        {{{"feval", "0"}}, false},
        {{{"feval", "-1"}, {"fitness", "-2"}}, false},
        {{{"time", "0"}, {"feval", "40"}}, false},
    };
    for (const Case& c : cases) {
        Experiment ex;
        Keys keys = without(all_keys(), "feval");
        // The stop keys go in at the place of feval, before psize, so the file keeps the reading
        // order of all_keys.
        keys.insert(keys.begin() + 5, c.stops.begin(), c.stops.end());
        ex.params(keys);
        const auto r = ex.run("TARKU2", "DEFAULT", "1");
        const std::string what = c.stops.front().first + " = " + c.stops.front().second;
        if (c.refused) {
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_EQ(r.out, "log tmp TARKU2_DEFAULT_0.log\n" + refusal) << what;
            // The absent .pof is the evidence that the refusal came before the first run and not
            // after it.
            EXPECT_FALSE(ex.exists("res/TARKU2_WING_DESIGN_02D_R01.pof")) << what;
        } else {
            EXPECT_EQ(r.status, 0) << what << r.out;
            EXPECT_TRUE(ex.exists("res/TARKU2_WING_DESIGN_02D_R01.pof")) << what;
        }
    }
}

TEST(Optirun, UnknownAlgorithmAfterLogAndSummaryExist) {
    Experiment ex;
    ex.params(all_keys());
    // An unknown name is found out late: the log has been moved and the summary has its header
    // line by then, so both files remain and carry the upper-case name. A change that looks the
    // algorithm up earlier would break the last two checks.
    const auto r = ex.run("spea2", "DEFAULT", "1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "log tmp SPEA2_DEFAULT_0.log\nError, unknown MOEA SPEA2.\n");
    EXPECT_EQ(ex.read("res/SPEA2_WING_DESIGN_02D.sum"), "#Run|Feval|Fitness|Time (s)\n");
    EXPECT_TRUE(ex.exists("res/SPEA2_WING_DESIGN_02D.log"));
}

TEST(Optirun, UnreadableInputFiles) {
    Experiment ex;
    auto r = ex.run({"TARKU2", "none.txt", "DEFAULT", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "log tmp TARKU2_DEFAULT_0.log\nError al abrir archivo de configuracion: none.txt\n");

    // The generator reports to the experiment's log, which is already in
    // place, and the same message reaches standard output.
    ex.dir.write("noseedline.txt", "# comments only\n");
    // Two ways to have no seed: a file that does not exist and a file that opens but holds nothing
    // except a comment. Each has its own message.
    for (const auto& [seeds, message] : {std::pair<std::string, std::string>{"noseeds.txt",
                                                                             "KIV_Rand:error to open the file noseeds.txt"},
                                         {"noseedline.txt", "KIV_Rand:error to read seed from file"}}) {
        ex.params(with(all_keys(), "seed", seeds));
        r = ex.run("TARKU2", "DEFAULT", "1");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "log tmp TARKU2_DEFAULT_0.log\n" + message + "\n");
        const auto log = log_messages(ex.read("res/TARKU2_WING_DESIGN_02D.log"));
        // The message must be the very last line, so a failed experiment does not end its log with
        // "End of the debug" as a completed one does.
        EXPECT_EQ(log.back(), message);
    }
}

// An output directory on another filesystem than the working directory: the
// temporary log cannot be renamed there (EXDEV), so it is copied whole, synced
// and removed, and the experiment runs as anywhere else.
TEST(Optirun, OutputDirectoryOnAnotherFilesystem) {
    Experiment ex;
    std::string templ = "/dev/shm/kivtest.XXXXXX";
    // mkdtemp replaces the X characters in the string's own buffer, so from here on templ holds
    // the name of the new directory. It is not called when /dev/shm is missing, as the first
    // condition already decides. GTEST_SKIP returns from the test.
    if (!fs::is_directory("/dev/shm") || mkdtemp(templ.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
    // The directory lies outside the experiment's own, so it needs its own removal. A destructor
    // covers each way out of the test, including a failed ASSERT and the second skip, which both
    // return early. The error_code overload reports failures through ec instead of throwing from
    // the destructor.
    struct Remove {
        fs::path p;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{templ};
    struct stat here {}, there {};
    ASSERT_EQ(stat(ex.dir.path().c_str(), &here), 0);
    ASSERT_EQ(stat(templ.c_str(), &there), 0);
    // Within one filesystem the rename would simply succeed and the copying would not be tested,
    // so the test is skipped rather than passed for nothing.
    if (here.st_dev == there.st_dev) GTEST_SKIP() << "/dev/shm is on the working directory's filesystem";

    ex.params(with(all_keys(), "output", templ));
    const auto r = ex.run("TARKU2", "DEFAULT", "1");
    EXPECT_EQ(r.status, 0) << r.out;
    const fs::path out = templ;
    const std::string log = kiv_test::read_file((out / "TARKU2_WING_DESIGN_02D.log").string());
    const auto messages = log_messages(log);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), "Start of the debug");  // the lines written before the move came along
    const auto numbered = lines(log);
    // Each line starts with its number and a '|', counted from 1: the line at index 3 must begin
    // with "4|". A line lost in the copy would leave a gap and one written twice a repetition, and
    // either shifts the comparison.
    for (std::size_t i = 0; i < numbered.size(); ++i)  // no line lost or doubled at the move
        EXPECT_EQ(numbered[i].substr(0, numbered[i].find('|')), std::to_string(i + 1)) << numbered[i];
    EXPECT_TRUE(fs::exists(out / "TARKU2_WING_DESIGN_02D_R01.pof"));
    EXPECT_TRUE(fs::exists(out / "TARKU2_WING_DESIGN_02D.sum"));
    // Exactly the entries made by Experiment and params: the temporary log was removed after the
    // copy, and res was not used because output names the other directory.
    EXPECT_EQ(entries(ex), (std::set<std::string>{"p.txt", "res", "seeds.txt", "w2.txt", "w3.txt"}));
}

TEST(Optirun, SummaryThatCannotBeCreatedIsAnError) {
    Experiment ex;
    ex.params(all_keys());
    // Opening a directory for writing fails for every user. A file without write permission would
    // not do, since root may write to it.
    fs::create_directory(ex.dir.path() / "res" / "TARKU2_WING_DESIGN_02D.sum");
    const auto r = ex.run("TARKU2", "DEFAULT", "1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "log tmp TARKU2_DEFAULT_0.log\nError to create the file res/TARKU2_WING_DESIGN_02D.sum\n");
    EXPECT_FALSE(ex.exists("res/TARKU2_WING_DESIGN_02D_R01.pof"));
}

TEST(Optirun, LongNamesAreKeptWhole) {
    Experiment ex;
    std::string deep = "res";
    // Each component has 200 characters, below the usual limit of 255 for a single name, so the
    // path is long only as a whole: 3 + 6 * 201 = 1209 characters. A fixed buffer of a thousand
    // characters or so would cut it.
    for (char c : std::string("abcdef")) deep += "/" + std::string(200, c);  // over 1200 characters
    fs::create_directories(ex.dir.path() / deep);
    ex.params(with(all_keys(), "output", deep));
    ASSERT_EQ(ex.run("TARKU2", "DEFAULT", "1").status, 0);
    EXPECT_TRUE(ex.exists(deep + "/TARKU2_WING_DESIGN_02D_R01.pof"));
    EXPECT_TRUE(ex.exists(deep + "/TARKU2_WING_DESIGN_02D.sum"));
}

TEST(Optirun, BenchmarkKeysComeBeforeOutput) {
    const std::vector<std::pair<std::string, std::string>> order = {
        {"nvar", "Error, nvar is not defined in the configuration file."},
        {"nobj", "Error, nobj is not defined in the configuration file."},
        {"npos", "Error, npos is not defined in the configuration file."},
        {"output", "Error, output is not defined in the configuration file."},
    };
    // DTLZ2 stands for the benchmark problems: their size keys are read before the output
    // directory is known. With nvar cut off the file is empty but for its comment line, and nvar
    // must still be the key named.
    expect_first_missing_key(all_keys("w3.txt"), "DTLZ2", order);
}

TEST(Optirun, ProblemNamesAreUpperCasedForTheFinalNames) {
    Experiment ex;
    ex.params(with(with(all_keys("w3.txt"), "nobj", "3"), "feval", "500"));
    auto r = ex.run("TARKU2", "dtlz2", "1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The first 30 characters are the log line, which keeps the problem's name as typed, and the
    // first three letters of the text for the initial population. The upper-case name appears in
    // the final file names instead.
    EXPECT_EQ(r.out.substr(0, 30), "log tmp TARKU2_dtlz2_0.log\nRan");
    EXPECT_TRUE(ex.exists("res/TARKU2_DTLZ2_03D_R01.pof"));
    EXPECT_TRUE(ex.exists("res/TARKU2_DTLZ2_03D.sum"));

    // «Default» is not the built-in problem: the registry refuses it.
    r = ex.run("TARKU2", "Default", "1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "log tmp TARKU2_Default_0.log\nError, unknown function DEFAULT.\n");
    r = ex.run("TARKU2", "foo", "1");
    EXPECT_EQ(r.out, "log tmp TARKU2_foo_0.log\nError, unknown function FOO.\n");
}

TEST(Optirun, PlotsThroughGnuplotInTheWorkingDirectory) {
    struct Case {
        const char* problem;
        const char* nobj;
        const char* wfile;
        const char* mode;
        std::string title;  // of the last plot, the forced one at the end of the run
        bool every_fifth;
    };
    const Case cases[] = {
        {"DEFAULT", "2", "w2.txt", "1", "WING_DESIGN_2D - Generation #50", true},
        {"DTLZ2", "3", "w3.txt", "1", "DTLZ2_3D - Generation #50", true},
        {"DEFAULT", "2", "w2.txt", "2", "WING_DESIGN_2D - Generation #50", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.problem) + " plot " + c.mode);
        Experiment ex;
        // feval stays at 1000 with 20 members, so a run has 1000 / 20 = 50 steps with the initial
        // population as the first. This is where the #50 in the expected titles comes from.
        ex.params(with(with(all_keys(c.wfile), "nobj", c.nobj), "plot", c.mode));
        const auto r = ex.run("TARKU2", c.problem, "1");
        ASSERT_EQ(r.status, 0) << r.out;
        // Only the mu parents are plotted.
        int rows = 0, cols = 0;
        matrix(ex.read("plot.out"), &rows, &cols);
        EXPECT_EQ(rows, 20);
        EXPECT_EQ(cols, std::stoi(c.nobj));
        // One header line and 20 rows. matrix stops after the rows that the header announces, so
        // further rows behind them would go unnoticed without this count.
        EXPECT_EQ(lines(ex.read("plot.out")).size(), 21u);
        // gnuplot reads plot.out while later generations rewrite it, and both
        // processes share gnuplot.out, so only the last, forced plot is sure to
        // be drawn; with mode 2 it is the only one ever asked for.
        const std::string drawn = ex.read("gnuplot.out");
        EXPECT_NE(drawn.find(c.title), std::string::npos) << drawn;
        if (!c.every_fifth) {
            // Collects the number behind each "Generation #" in gnuplot's output. The mark has 12
            // characters and the number ends at the next blank. The set merges repeated titles, so
            // the check asks which generations were drawn and not how often.
            std::set<std::string> generations;
            for (std::size_t p = drawn.find("Generation #"); p != std::string::npos;
                 p = drawn.find("Generation #", p + 1))
                generations.insert(drawn.substr(p + 12, drawn.find(' ', p + 12) - p - 12));
            EXPECT_EQ(generations, std::set<std::string>{"50"});
        }
    }
}

// The shipped example must really optimize: DTLZ2's front is the positive
// octant of the unit sphere.
TEST(Optirun, ShippedExampleConvergesAndSpreadsOnDtlz2) {
    Experiment ex;
    fs::copy(kiv_test::source_path("examples"), ex.dir.path() / "examples", fs::copy_options::recursive);
    const std::vector<std::string> args = {"TARKU2", "examples/tarku2_dtlz2.txt", "DTLZ2", "2"};
    ASSERT_EQ(ex.run(args).status, 0);

    // Reference points for the IGD: all triples of whole numbers i + j + k = 60, scaled to length
    // 1, which makes 61 * 62 / 2 = 1891 points on the octant. (60, 0, 0) becomes (1, 0, 0) and
    // (20, 20, 20) becomes about (0.577, 0.577, 0.577). The coordinates sum to 60, so the length n
    // cannot be 0.
    std::vector<double> R;
    const int H = 60;
    for (int i = 0; i <= H; ++i)
        for (int j = 0; j <= H - i; ++j) {
            const double v[3] = {double(i), double(j), double(H - i - j)};
            const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (double x : v) R.push_back(x / n);
        }
    std::vector<std::string> first;
    for (const char* run : {"01", "02"}) {
        SCOPED_TRACE(run);
        const std::string pof = ex.read(std::string("res/TARKU2_DTLZ2_03D_R") + run + ".pof");
        first.push_back(pof);
        int rows = 0, cols = 0;
        const auto A = matrix(pof, &rows, &cols);
        ASSERT_EQ(rows, 92);
        ASSERT_EQ(cols, 3);
        // The radius alone says nothing about the spread: 92 copies of one point on the sphere
        // would pass.
        for (int i = 0; i < rows; ++i)
            EXPECT_LT(std::sqrt(A[3 * i] * A[3 * i] + A[3 * i + 1] * A[3 * i + 1] + A[3 * i + 2] * A[3 * i + 2]), 1.05);
        // The IGD averages, over the reference points, the distance to the nearest member. A part
        // of the octant without members therefore raises it even if all members lie on the sphere,
        // so it complements the radius check above.
        const double igd = KIV_igd(A.data(), nullptr, rows, R.data(), static_cast<int>(R.size() / 3), 3, 1.0);
        EXPECT_LT(igd, 0.1);
    }
    const auto sum = lines(ex.read("res/TARKU2_DTLZ2_03D.sum"));
    ASSERT_EQ(sum.size(), 3u);
    // 30084 is 327 * 92. The count is a multiple of the population size because a generation is
    // completed before the limit is looked at again.
    EXPECT_EQ(sum[1].substr(0, 21), "1 30084 0.000000e+00 ");

    // The same seeds give byte-identical run files; other seeds other ones.
    const std::string pos = ex.read("res/TARKU2_DTLZ2_03D_R02.pos");
    ASSERT_EQ(ex.run(args).status, 0);
    EXPECT_EQ(ex.read("res/TARKU2_DTLZ2_03D_R01.pof"), first[0]);
    EXPECT_EQ(ex.read("res/TARKU2_DTLZ2_03D_R02.pof"), first[1]);
    EXPECT_EQ(ex.read("res/TARKU2_DTLZ2_03D_R02.pos"), pos);
    // The new seeds replace the file inside the copied examples directory, which is the one this
    // parameter file names; the seeds.txt written by Experiment plays no part here.
    ex.dir.write("examples/seeds.txt", "1\n2\n");
    ASSERT_EQ(ex.run(args).status, 0);
    EXPECT_NE(ex.read("res/TARKU2_DTLZ2_03D_R01.pof"), first[0]);
    EXPECT_NE(ex.read("res/TARKU2_DTLZ2_03D_R02.pof"), first[1]);
}

// Unconstrained problems take none of the constraint paths: one run of every
// shipped example writes the run files it wrote before the algorithms
// learned to handle constraints (their digests recorded then; the
// Tchebycheff example of MOEAD's DE variant since a zero weight counts as 1e-4).
TEST(Optirun, ShippedExamplesKeepTheirRunFiles) {
    // pos and pof are the SHA-256 digests of the two run files in hexadecimal. One different byte
    // is enough to fail, so a changed number format, an extra random draw or another order of
    // draws shows up here even when the results are equally good.
    struct Case {
        const char* alg;
        const char* file;
        const char* problem;
        const char* pos;
        const char* pof;
    };
    const Case cases[] = {
        {"TARKU2", "tarku2_dtlz2.txt", "DTLZ2", "90b5876a68395b3aea6fcfd20ac26cbf0697b663c55dfc7328571826c823519a",
         "1df44467f58d622e103bf0370965ae82e55cc595fc9f7abb36702f9a8148d96f"},
        {"NSGA2", "nsga2_dtlz2.txt", "DTLZ2", "9076fc4cd68060d4df440a2c968cb125a533841298acac4361eb578f42eb20f2",
         "f01a96d78171ae74d96d82792217f8e94b9da652a07a815d22ca17a0e3a8db50"},
        {"NSGA3", "nsga3_dtlz2.txt", "DTLZ2", "a0b3b1c879c1cd36d0778f9aaf234e3c53fdc8a01cf93c11337f93a6892087bb",
         "d7cceb2430a28c61ab766d3cc731e1652bf946aedf77e5c43ee062e90edfa003"},
        {"MOEAD", "moead_dtlz2.txt", "DTLZ2", "0edc885d0fb203a7244992c5ce077d1297de941fb176b59450cbb91c03d2cbfe",
         "e1513bff7ddd1201151533d73c9fb27ffc86c8c2ae5f3914f703f5536f3d8431"},
        {"MOEAD", "moead_de_dtlz2.txt", "DTLZ2", "adba39c612811c675ba0231326ab87361dc6eb61bb27eb6aa65474a34be20c77",
         "d920a1d928cc6731034dfcfe89439a7bbcd7a569cf7f41346b49f9d44aa13d1d"},
        {"SMSEMOA", "smsemoa_dtlz2.txt", "DTLZ2", "b6f623265141875cb2106ed1433020167693161d0d6eb696538280688562a931",
         "8acb34399b2d3e83dca920817ba20fc10e3fc1d7337a1698ed6319dba4ceb101"},
        {"NSGA3", "nsga3_paper/dtlz1_03.txt", "DTLZ1", "05f257ca6c01d6b7430ce83e57f054e0fa5fd80edabd84093493d36855f803ec",
         "89600ed39e414bd0417c03db0409de3dead3d7cdb5fc99cc3fae5d1ff3447060"},
        {"NSGA3", "nsga3_paper/dtlz1_05.txt", "DTLZ1", "6c8cb50b01f4a70fd676f43d4800044dcb3f4f4f8d596e89a79399603e2f1451",
         "0f671feee28c8db96db7644e05dc076d65ffc35c2f821351b9561c15baf9fa56"},
        {"NSGA3", "nsga3_paper/dtlz1_08.txt", "DTLZ1", "86cb0267ee1cf0adc95228b905109cfe84cf03c8fcd03adb7d5ffb2c29f20779",
         "942afc1a696a443bf2310f3017c49f5ae8795cd1397d3c885ec7d1dcf678669e"},
        {"NSGA3", "nsga3_paper/dtlz1_10.txt", "DTLZ1", "70a671a673e5f4f8954e7e7f67a8936733c6e3592c643dd315cbc5f5263daa1f",
         "0ab121ff991952de0d3aa65fb576ff36bef329348da3d137952a23223c9a0183"},
        {"NSGA3", "nsga3_paper/dtlz2_03.txt", "DTLZ2", "62b60bc59cbd458af175417deba1d68a55c4874e71856f849ba8e5022d841224",
         "a7a1a2951caf7cf5b0aaedfc962cae44db6d5c76494ed5f66bdb72c332c457e2"},
        {"NSGA3", "nsga3_paper/dtlz2_05.txt", "DTLZ2", "7887a557ccbe5afc2eb2fd4a2158fbeb21721399f63cc830f59fd1a3b0374ca9",
         "98c0015aadc970173a734deab631c97c2e517a9f333c11519be6fb690353fd9d"},
        {"NSGA3", "nsga3_paper/dtlz2_08.txt", "DTLZ2", "8496dc696270c9be4a37c681bcd508f6ae871663941594cab2be702920771368",
         "d026742cc191b8a9cf6562006580136df3c33ece51bd86b47239739b436f9366"},
        {"NSGA3", "nsga3_paper/dtlz2_10.txt", "DTLZ2", "02e29e65db32ce035069f7f5bb8709f502b8cd945eae10d5075e7e340ac04118",
         "d84b7186597797dcd7d763c0277b6534aff03ede88845cd4a57369e90a4b944e"},
        {"NSGA3", "nsga3_paper/dtlz3_03.txt", "DTLZ3", "47227ba09819b0c594c96c38549303d8e1e99347ae4ebdd8a56e67a70a8dd1dc",
         "2ec449c63a99c18dc42a47877ebfbdb8a937602fdcab7f060fa0e6bb8c5d0fdc"},
        {"NSGA3", "nsga3_paper/dtlz3_05.txt", "DTLZ3", "d7f1c8026211d17bd44f072a18df80a347b3533d9ef61d6b514693f42de16d40",
         "4bee4c737200dba77b7253c59737a43d210e036744eabe66e34eaadf81f27861"},
        {"NSGA3", "nsga3_paper/dtlz3_08.txt", "DTLZ3", "92b97b94806ea2d3cdce8e6d8bae0ebbfbb4ee53eda6582ec00a6b0e76da9472",
         "e36ed8963128dde16eeec91ee2320ec9136f4b6b8260c33315a0633f79436bef"},
        {"NSGA3", "nsga3_paper/dtlz3_10.txt", "DTLZ3", "d400dd19376bf94dc4a2c29eadfe9358408c415e526de6444a3bb476a57afd88",
         "a4c320c62cfdde12ed14a3596fd99f0ec99260bb6e23bb44041475587a37c20f"},
        {"NSGA3", "nsga3_paper/dtlz4_03.txt", "DTLZ4", "8756e1652bc7f2b2fa8b6a7467272f59b578785430d1e3f0ef04bf94a63b0750",
         "edaf222fb444e54b80b1c29d478e708e110a6b9f92eebe11c627edc195903160"},
        {"NSGA3", "nsga3_paper/dtlz4_05.txt", "DTLZ4", "af7e7ed4d04b83cf1c79eb412758e3c408e601b7bb853491bcb7826eaef6ca7e",
         "43cd9cedf2b1e04fd4c6abbae9ea0716d360af942feeda423d0d0dce318ce49f"},
        {"NSGA3", "nsga3_paper/dtlz4_08.txt", "DTLZ4", "a7dba6b0281c668c49a74e264d14c15155718f2dcd19c493468f77ddca747198",
         "cf60d0d9bb49150b53307ba5d83ac2d6c21a22a73761f0376a0f0de5d82cb232"},
        {"NSGA3", "nsga3_paper/dtlz4_10.txt", "DTLZ4", "3c1d687ec204b7e83087e3986df52f4a51fa034e1a1a788cabbc1f3d63aba9eb",
         "c7a95be3d558056c441ed7dcf41ddfae676ac18dd256b16951a2db804d2bab2e"},
    };
    // All examples share one directory, and some write the same names: both MOEAD files give
    // MOEAD_DTLZ2_03D_R01, and nsga3_dtlz2.txt the same as nsga3_paper/dtlz2_03.txt. The digests
    // must therefore be taken right after each run, before a later case overwrites the files.
    Experiment ex;
    fs::copy(kiv_test::source_path("examples"), ex.dir.path() / "examples", fs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(ex.run({c.alg, std::string("examples/") + c.file, c.problem, "1"}).status, 0);
        const std::string file = c.file;
        // The files in nsga3_paper end in the number of objectives: the last six characters of
        // dtlz1_05.txt are "05.txt", and the first two of them go into the output name. The other
        // examples have three objectives.
        const std::string nobj = file.starts_with("nsga3_paper/") ? file.substr(file.size() - 6, 2) : "03";
        const std::string stem = std::string("res/") + c.alg + "_" + c.problem + "_" + nobj + "D_R01";
        EXPECT_EQ(KIV_Sha256_text(ex.read(stem + ".pos")), c.pos);
        EXPECT_EQ(KIV_Sha256_text(ex.read(stem + ".pof")), c.pof);
        EXPECT_FALSE(ex.exists(stem + ".pcv"));
    }
}

// Every algorithm on C2-DTLZ2 (three objectives, feasible only near the
// front's corners and centre; a random population is all infeasible): the
// final population is feasible and on the unit sphere, and the .pcv holds
// one row per member in population order, in the run files' format.
TEST(Optirun, EveryAlgorithmReachesTheFeasibleFrontOfAConstrainedProblem) {
    Experiment ex;
    for (const char* alg : {"TARKU2", "NSGA2", "NSGA3", "MOEAD", "SMSEMOA"}) {
        SCOPED_TRACE(alg);
        const bool moead = std::string(alg) == "MOEAD";
        // MOEAD gets 91 members, the number of directions in w3.txt. The others get 92, because
        // TARKU2, NSGA2 and NSGA3 refuse an odd size.
        Keys keys = with(with(with(all_keys("w3.txt"), "nobj", "3"), "feval", "20000"), "psize", moead ? "91" : "92");
        if (moead) keys.insert(keys.end(), {{"variant", "sbx"}, {"neighbours", "20"}, {"scalarizing", "tchebycheff"}});
        ex.params(keys);
        const auto r = ex.run(alg, "C2-DTLZ2", "1");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string stem = std::string("res/") + alg + "_C2-DTLZ2_03D_R01";
        int rows = 0, cols = 0, grows = 0, gcols = 0;
        const auto F = matrix(ex.read(stem + ".pof"), &rows, &cols);
        const std::string pcv = ex.read(stem + ".pcv");
        const auto G = matrix(pcv, &grows, &gcols);
        // Must stop the test on a difference: the loop below indexes G with the row numbers of F.
        ASSERT_EQ(grows, rows);
        ASSERT_EQ(gcols, 1);
        EXPECT_EQ(lines(pcv)[0].substr(0, 1), "#");
        EXPECT_NE(lines(pcv)[1].find("e"), std::string::npos);
        for (int i = 0; i < rows; ++i) {
            EXPECT_LE(G[i], 0.0) << "row " << i;
            const double* f = F.data() + 3 * i;
            EXPECT_NEAR(std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]), 1.0, 0.05) << "row " << i;
            // The row's own constraint (Jain and Deb's C2 with r = 0.4): the
            // rows of .pcv and .pof belong together.
            double g = 0;
            // Squared distance to the centre of the front; the loop below takes the smaller of
            // this and the squared distances to the three corners. Subtracting 0.4^2 = 0.16 gives
            // the constraint. At a corner the result is -0.16, so feasible. Halfway between two
            // corners, at (0.707, 0.707, 0), the centre is nearest with 0.367, which gives 0.207,
            // so infeasible.
            for (int k = 0; k < 3; ++k) g += (f[k] - 1 / std::sqrt(3.0)) * (f[k] - 1 / std::sqrt(3.0));
            for (int k = 0; k < 3; ++k) {
                double gk = 0;
                for (int j = 0; j < 3; ++j) gk += j == k ? (f[j] - 1) * (f[j] - 1) : f[j] * f[j];
                g = std::min(g, gk);
            }
            EXPECT_NEAR(G[i], g - 0.16, 1e-5) << "row " << i;
        }
        // Offspring evaluated in batches over threads: the same run files.
        if (std::string(alg) == "NSGA2" || std::string(alg) == "NSGA3") {
            // The second run writes to the same names, so the .pos is saved first, as the .pcv was
            // above. The threads key is appended to the same list and nothing else changes.
            const std::string pos = ex.read(stem + ".pos");
            keys.push_back({"threads", "3"});
            ex.params(keys);
            ASSERT_EQ(ex.run(alg, "C2-DTLZ2", "1").status, 0);
            EXPECT_EQ(ex.read(stem + ".pcv"), pcv);
            EXPECT_EQ(ex.read(stem + ".pos"), pos);
        }
    }
}

}  // namespace

// threads = N spreads each generation's offspring (and the initial
// population) over N threads: the run files are those of one thread, on a
// problem whose rows use the record's scratch vectors (WFG) and one whose
// instance lives in its data slot (KNAPSACK).
TEST(OptirunThreads, RunFilesEqualOneThread) {
    struct Case {
        const char* alg;
        const char* problem;
        const char* nobj;
    };
    for (const Case& c : {Case{"TARKU2", "WFG4", "3"}, Case{"NSGA2", "WFG4", "3"}, Case{"NSGA3", "KNAPSACK", "3"}}) {
        SCOPED_TRACE(std::string(c.alg) + " " + c.problem);
        Experiment ex;
        Keys keys = with(with(all_keys("w3.txt"), "nobj", c.nobj), "debug", "0");
        keys = with(with(keys, "npos", "4"), "nvar", "20");
        keys.emplace_back("nvar_wfg", "20");
        // Keyed by file name without the directory. The pass with one thread fills the map, and
        // the pass with four finds each name there and compares, so the order "1", "4" makes the
        // single thread the reference.
        std::map<std::string, std::string> files;
        for (const char* threads : {"1", "4"}) {
            // Each thread count writes to its own directory, res1 or res4. The directory is
            // created before the start because the program reports a missing output directory as
            // an error instead of making it.
            Keys k = with(keys, "output", std::string("res") + threads);
            k.emplace_back("threads", threads);
            ex.params(k);
            fs::create_directory(ex.dir.path() / (std::string("res") + threads));
            const auto r = ex.run(c.alg, c.problem, "2");
            ASSERT_EQ(r.status, 0) << r.out;
            for (int run = 1; run <= 2; ++run)
                for (const char* ext : {".pos", ".pof"}) {
                    const std::string name =
                        std::string(c.alg) + "_" + c.problem + "_03D_R0" + std::to_string(run) + ext;
                    const std::string text = ex.read(std::string("res") + threads + "/" + name);
                    if (files.count(name) == 0) {
                        files[name] = text;
                    } else {
                        EXPECT_EQ(text, files[name]) << name;
                    }
                }
        }
    }
}

TEST(OptirunThreads, Refusals) {
    struct Case {
        const char* alg;
        const char* threads;
        const char* message;
    };
    // 0 and 1025 are the values just outside the accepted range. MOEAD is given none of the
    // variant, neighbours and scalarizing keys that other tests add for it, so its refusal has to
    // appear without them.
    for (const Case& c : {
             Case{"TARKU2", "0", "Error, threads must be between 1 and 1024 (got 0).\n"},
             Case{"TARKU2", "1025", "Error, threads must be between 1 and 1024 (got 1025).\n"},
             Case{"MOEAD", "2", "Error, MOEAD evaluates one offspring at a time: threads must be 1.\n"},
             Case{"SMSEMOA", "2", "Error, SMSEMOA evaluates one offspring at a time: threads must be 1.\n"},
         }) {
        SCOPED_TRACE(std::string(c.alg) + " " + c.threads);
        Experiment ex;
        Keys keys = with(all_keys(), "debug", "0");
        keys.emplace_back("threads", c.threads);
        ex.params(keys);
        const auto r = ex.run(c.alg, "DEFAULT", "1");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

// trace = K: every algorithm of the dispatcher writes K blocks per run, from
// its initial population to its final one (the .pof's rows), and runs as it
// does without the key.
TEST(OptirunTrace, EveryAlgorithmWritesItsCheckpoints) {
    struct Case {
        const char* alg;
        Keys extra;
        int psize;
    };
    const Keys moead = {{"variant", "sbx"}, {"neighbours", "20"}, {"scalarizing", "pbi"}, {"theta", "5"}};
    // The sizes 20 and 100 both divide the limit of 2000, so each algorithm can end at exactly
    // 2000 evaluations, as the check of the last checkpoint demands. MOEAD takes 100 members for
    // the 100 weights of w2.txt.
    for (const Case& c : {Case{"TARKU2", {}, 20}, Case{"NSGA2", {}, 20}, Case{"NSGA3", {}, 20},
                          Case{"MOEAD", moead, 100}, Case{"SMSEMOA", {}, 20}}) {
        SCOPED_TRACE(c.alg);
        Experiment ex;
        Keys keys = with(with(with(all_keys(), "debug", "0"), "feval", "2000"), "psize", std::to_string(c.psize));
        keys.insert(keys.end(), c.extra.begin(), c.extra.end());
        std::map<std::string, kiv_test::RunResult> results;
        // The same experiment runs twice with the same seeds, first without and then with the
        // trace key, into two directories. What differs between them is thus due to the trace.
        for (const std::string out : {"res", "traced"}) {
            Keys k = with(keys, "output", out);
            if (out == "traced") k.emplace_back("trace", "6");
            fs::create_directories(ex.dir.path() / out);
            ex.params(k);
            results[out] = ex.run(c.alg, "DEFAULT", "2");
            ASSERT_EQ(results[out].status, 0) << results[out].out;
        }
        EXPECT_EQ(results["traced"].out, results["res"].out);
        std::set<std::string> plain, traced;
        for (const auto& d : fs::directory_iterator(ex.dir.path() / "res")) plain.insert(d.path().filename().string());
        for (const auto& d : fs::directory_iterator(ex.dir.path() / "traced"))
            traced.insert(d.path().filename().string());
        const std::string stem = std::string(c.alg) + "_WING_DESIGN_02D_R0";
        // The traced directory must hold what the plain one holds, log and summary included, plus
        // one .trace file for each of the two runs.
        std::set<std::string> expected = plain;
        for (int run = 1; run <= 2; ++run) expected.insert(stem + std::to_string(run) + ".trace");
        EXPECT_EQ(traced, expected);  // nothing else, no temporary left

        for (int run = 1; run <= 2; ++run) {
            const std::string name = stem + std::to_string(run);
            for (const char* ext : {".pos", ".pof"})
                EXPECT_EQ(ex.read("traced/" + name + ext), ex.read("res/" + name + ext)) << name << ext;
            const std::string trace = ex.read("traced/" + name + ".trace");
            const auto text = lines(trace);
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text[0], "# trace objectives 2 constraints 0");
            std::vector<long long> evals;
            // Each block starts with "# evaluations " and a count; the mark is 14 characters long,
            // and the number after it is parsed. The number of such lines must equal the 6 given
            // as trace.
            for (const auto& l : text)
                if (l.rfind("# evaluations ", 0) == 0) evals.push_back(std::stoll(l.substr(14)));
            ASSERT_EQ(evals.size(), 6u) << trace;
            EXPECT_EQ(evals.front(), c.psize);  // the initial population
            EXPECT_EQ(evals.back(), 2000);
            // Sorted and without equal neighbours means strictly increasing, so no population is
            // recorded twice at the same count.
            EXPECT_TRUE(std::is_sorted(evals.begin(), evals.end()) &&
                        std::adjacent_find(evals.begin(), evals.end()) == evals.end());
            // The last block is the final population, printed as the .pof prints it.
            const std::string pof = ex.read("traced/" + name + ".pof");
            // The .pof without its header line. The trace must end with exactly these bytes, so a
            // block is printed in the same number format as the .pof and nothing follows the last
            // one.
            const std::string rows = pof.substr(pof.find('\n') + 1);
            EXPECT_EQ(trace.substr(trace.size() - rows.size()), rows);
            EXPECT_NE(trace.find("# evaluations 2000\n# " + std::to_string(c.psize) + " 2\n"), std::string::npos);
        }
    }
}

TEST(OptirunTrace, CheckpointsThatAreNotACountAreRefused) {
    // 0 and -3 are whole numbers and are refused by the lower bound of 1, while "many" already
    // fails as a number and gets the general message for invalid values.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "Error, trace must be a number of checkpoints of at least 1, not 0.\n"},
        {"-3", "Error, trace must be a number of checkpoints of at least 1, not -3.\n"},
        {"many", "Error, invalid value many for trace (a whole number is expected).\n"},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(value);
        Experiment ex;
        Keys keys = with(all_keys(), "debug", "0");
        keys.emplace_back("trace", value);
        ex.params(keys);
        const auto r = ex.run("TARKU2", "DEFAULT", "1");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
        EXPECT_FALSE(ex.exists("res/TARKU2_WING_DESIGN_02D_R01.trace"));
    }
}
