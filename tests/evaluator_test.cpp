// The external evaluator through optirun: a Python ZDT1 gives the built-in
// ZDT1's run files with one worker or several, and every way a worker can
// fail stops the run with a message naming the worker and the batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using kiv_test::run_program;
using kiv_test::TempDir;

// A population of 20 makes each batch 20 rows, the number the failure messages below count
// against. The two seeds written by populate give the two runs R01 and R02.
const std::string kParams =
    "output = res\nseed = seeds.txt\nfeval = 400\npsize = 20\nplot = 0\nterm = dumb\ndebug = 0\nnvar = 6\n"
    "nobj = 2\nnpos = 0\npc = 0.9\npm = -1\nnc = 20\nnm = 20\n";

// The arguments are appended directly to the script path, so a non-empty args must begin with a
// space. The text ends with a line feed, so callers can add further parameter lines.
std::string evaluator(const std::string& args) {
    return "evaluator = python3 " + kiv_test::source_path("tests/data/zdt1_evaluator.py") + args +
           "\nlower = 0\nupper = 1\n";
}

// Puts extra after kParams, and evaluator() already sets lower and upper. A case can therefore
// repeat a key: the later "lower = 0 0" replaces "lower = 0" and leads to the complaint about 2
// values.
void populate(const TempDir& dir, const std::string& extra) {
    fs::create_directories(dir.path() / "res");
    dir.write("seeds.txt", "5\n6\n");
    dir.write("p.txt", kParams + extra);
}

TEST(Evaluator, APythonZdt1GivesTheBuiltinRunFilesWithAnyWorkerCount) {
    TempDir builtin;
    populate(builtin, "");
    const auto b = run_program("optirun", {"NSGA2", "p.txt", "ZDT1", "2"}, builtin.path());
    ASSERT_EQ(b.status, 0) << b.out;
    // A worker that stays after the end of its input is ended, not waited for.
    for (const char* workers : {"1", "3 linger"}) {
        TempDir dir;
        // The first character is the worker count and anything longer means linger: "3 linger"
        // gives three lingering workers, "1" a single ordinary one. Counts must stay at one digit
        // for substr to work.
        const std::string w = workers;
        populate(dir, evaluator(w.size() > 1 ? " linger" : "") + "evaluator_workers = " + w.substr(0, 1) +
                          "\nevaluator_timeout = 60\n");
        // The problem name is in lower case here, while the files compared below still carry ZDT1
        // in their names.
        const auto r = run_program("optirun", {"NSGA2", "p.txt", "zdt1", "2"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (const char* f : {"NSGA2_ZDT1_02D_R01.pof", "NSGA2_ZDT1_02D_R01.pos", "NSGA2_ZDT1_02D_R02.pof",
                              "NSGA2_ZDT1_02D_R02.pos"})
            EXPECT_EQ(dir.read(std::string("res/") + f), builtin.read(std::string("res/") + f)) << workers << " " << f;
    }
}

TEST(Evaluator, AFailingWorkerStopsTheRunNamingWorkerAndBatch) {
    struct Case {
        std::string extra, message;
    };
    // Cases that set no evaluator_workers expect "1 of 1", the default count. The last three are
    // refused with messages that name no worker or batch.
    const std::vector<Case> cases = {
        // Of 20 rows, 3 workers take 6, 7 and 7: only the first crashes.
        {evaluator(" crash 6") + "evaluator_workers = 3\n",
         "Error, evaluator worker 1 of 3, batch 2: its answer ended after 0 of 6 rows (the worker exited with "
         "status 3)."},
        {evaluator(" short"), "Error, evaluator worker 1 of 1, batch 1: its answer has 19 of 20 rows."},
        {evaluator(" malformed"),
         "Error, evaluator worker 1 of 1, batch 1: row 1 of its answer is not numbers: \"0.5 half\"."},
        {evaluator(" stall") + "evaluator_timeout = 0.5\n",
         "Error, evaluator worker 1 of 1, batch 1: no whole answer within 0.5 seconds."},
        {"evaluator = ./no-such-program\nlower = 0\nupper = 1\n",
         "Error, cannot start the evaluator ./no-such-program: cannot start ./no-such-program: No such file or "
         "directory."},
        {evaluator("") + "lower = 0 0\n", "Error, lower needs one value or 6 (nvar), not 2."},
        {evaluator("") + "threads = 2\n", "Error, the problem ZDT1 is not declared thread-safe: threads must be 1."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        populate(dir, c.extra);
        const auto r = run_program("optirun", {"NSGA2", "p.txt", "ZDT1", "2"}, dir.path());
        EXPECT_EQ(r.status, 1) << c.extra;
        // The message is looked for as a part of standard output, so other lines printed by the
        // run do not matter.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.extra << "\n" << r.out;
        // A stopped run must not leave a front file behind that could pass for a result.
        for (const auto& e : fs::directory_iterator(dir.path() / "res"))
            EXPECT_NE(e.path().extension(), ".pof") << c.extra << ": " << e.path();
    }
}

}  // namespace
