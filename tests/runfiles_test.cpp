// Run files left from an earlier, longer experiment of the same names: optirun
// keeps them and says so at its end, on standard error only.
#include <kiv/framework/runfiles.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// The cases share one directory, so each sees the files that earlier runs wrote or left, and their
// order matters.
TEST(RunFiles, FewerRunsThanBeforeWarnOfTheFilesLeft) {
    kiv_test::TempDir dir;
    fs::create_directory(dir.path() / "res");
    dir.write("seeds.txt", "11\n22\n33\n");
    dir.write("w.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
    dir.write("p.txt",
              "output = res\nseed = seeds.txt\nfeval = 10\npsize = 10\nplot = 0\nterm = dumb\ndebug = 1\n"
              "pc = 0.9\npm = -1\nnc = 20\nnm = 20\nwfile = w.txt\nmax_hist = 5\nepsilon = 0.001\nalpha = 0.05\n");
    // Gives the exit status and both output streams of one optirun process; only the run count
    // differs between calls.
    auto run = [&](const char* runs) {
        return kiv_test::run_program("optirun", {"TARKU2", "p.txt", "DEFAULT", runs}, dir.path());
    };
    const std::string stem = "res/TARKU2_WING_DESIGN_02D_R";

    // Three runs into an empty res leave .pos and .pof files numbered 01 to 03, the leftovers for
    // the cases below.
    const auto three = run("3");
    ASSERT_EQ(three.status, 0) << three.out;
    EXPECT_EQ(three.err, "");
    // Names optirun would not write are not its runs.
    dir.write(stem + "7.pof", "# 0 2\n");
    // Run numbers are padded to two digits, so neither 7 nor 004 may enter a count or widen the
    // range named in a warning.
    dir.write(stem + "004.pof", "# 0 2\n");

    struct Case {
        const char* runs;
        const char* remove;  // removed before the run
        std::string warning;
    };
    // After 1 run, 02 and 03 remain with two files each, hence 4. With 03 removed, only 02 is left
    // and the message lists its extensions instead of a range. With 0 runs, 01 counts as left over
    // too. With 2 runs, both remaining numbers belong to the new experiment and nothing is
    // printed.
    const Case cases[] = {
        {"1", "",
         "Warning, 4 run files of an earlier experiment remain: " + stem + "02 to " + stem +
             "03; this experiment wrote 1 run.\n"},
        {"1", "03", "Warning, 2 run files of an earlier experiment remain: " + stem +
                        "02.pos/.pof; this experiment wrote 1 run.\n"},
        {"0", "", "Warning, 4 run files of an earlier experiment remain: " + stem + "01 to " + stem +
                      "02; this experiment wrote 0 runs.\n"},
        {"2", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.runs) + " runs");
        if (c.remove[0] != '\0') fs::remove(dir.file(stem + c.remove + ".pos"));
        if (c.remove[0] != '\0') fs::remove(dir.file(stem + c.remove + ".pof"));
        const auto r = run(c.runs);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.warning);
        // Nothing else changes: the warning is not in the standard output.
        EXPECT_EQ(r.out.rfind("log tmp TARKU2_DEFAULT_0.log\n", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("Warning"), std::string::npos);
    }
    // Run 03 is missing here because the second case removed it; everything else must survive all
    // the runs.
    for (const char* kept : {"01.pos", "01.pof", "02.pos", "02.pof", "7.pof", "004.pof"})
        EXPECT_TRUE(dir.exists(stem + kept)) << kept;
}

TEST(RunFiles, ConstraintFileNames) {
    // Only the last extension of the file name is replaced. A dot in a directory name or at the
    // start of the file name begins no extension, so .pcv is appended there.
    const std::pair<const char*, const char*> cases[] = {
        {"res/A_R01.pof", "res/A_R01.pcv"}, {"front.txt", "front.pcv"}, {"a.b/run", "a.b/run.pcv"},
        {"run", "run.pcv"},                 {"./x.pof.nd", "./x.pof.pcv"}, {"dir/.hidden", "dir/.hidden.pcv"},
    };
    for (const auto& [run, pcv] : cases) EXPECT_EQ(KIV_RunFiles_constraint_file(run), pcv) << run;
}

// A constrained problem's constraint files are run files too.
TEST(RunFiles, ConstraintFilesCountAsRunFiles) {
    kiv_test::TempDir dir;
    const std::string prefix = dir.file("A_P_02D_R");
    // Three names count: R1 lacks the padding and .pcx is no run file extension.
    for (const char* name : {"A_P_02D_R01.pos", "A_P_02D_R01.pof", "A_P_02D_R01.pcv", "A_P_02D_R1.pcv", "A_P_02D_R01.pcx"})
        dir.write(name, "# 0 2\n");
    struct Case {
        int runs;
        int count;
        std::string warning;
    };
    const Case cases[] = {
        {0, 3, "Warning, 3 run files of an earlier experiment remain: " + prefix + "01.pos/.pof/.pcv; this experiment "
                "wrote 0 runs.\n"},
        {1, 0, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // The return value is the number of files left over, 0 when nothing is printed.
        EXPECT_EQ(KIV_RunFiles_warn_leftover(prefix, c.runs), c.count);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    }
    // A constraint file alone still makes a leftover run, and a count of one switches the message
    // to the singular.
    fs::remove(dir.file("A_P_02D_R01.pos"));
    fs::remove(dir.file("A_P_02D_R01.pof"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(KIV_RunFiles_warn_leftover(prefix, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, 1 run file of an earlier experiment remains: " + prefix +
                                                           "01.pcv; this experiment wrote 0 runs.\n");
}

}  // namespace
