/*
 * Runs the plotting code against a real gnuplot and checks the two kinds of file it leaves in the
 * working directory: the data written for a drawing and the output of gnuplot. The fixture moves
 * each test into its own temporary directory, because those file names are relative. Gnuplot
 * finishes its drawing once the pipes are closed, so tests free the plot before they read its
 * output. Further tests cover a second process in the same directory, texts that must be refused,
 * and a missing gnuplot.
 */
#include <kiv/lib/plot.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

// Plot calls write "plot.out" and "gnuplot.out" in the working directory.
class InTempDir : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    // Runs before the members are destroyed, so the process has left the directory by the time
    // dir_ goes away.
    void TearDown() override { std::filesystem::current_path(previous_); }
    kiv_test::TempDir dir_;
    std::filesystem::path previous_;
};

using PlotTest = InTempDir;

// Fills the matrix row by row in steps of 0.125, which binary fractions hold exactly, so the six
// printed decimals can be compared as text. The first row of a three-column matrix is 0.125, 0.25,
// 0.375.
std::vector<double> matrix(int rows, int cols) {
    std::vector<double> m(static_cast<std::size_t>(rows) * cols);
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.125 * static_cast<double>(i + 1);
    return m;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

constexpr const char* kWarning = "Warning, gnuplot is not available or stopped; plotting is turned off.\n";

TEST_F(PlotTest, ModeZeroStartsNothingAndDrawsNothing) {
    KIV_Plot plot;
    // The terminal is not even looked at when plotting is off.
    KIV_Plot_alloc(&plot, "x11; system('touch pwned')", "DTLZ2", "", 4, 3, 0);
    EXPECT_EQ(plot.pipes[0], nullptr);
    EXPECT_EQ(plot.pipes[1], nullptr);
    const auto F = matrix(4, 3);
    // A forced call draws in the other modes tested here, so an absent file shows that mode 0
    // alone stops it. The later call with a null plot must be just as quiet.
    KIV_Plot_run(&plot, F.data(), 40, 1);
    KIV_Plot_free(&plot);
    KIV_Plot_run(nullptr, F.data(), 40, 1);
    EXPECT_FALSE(dir_.exists("plot.out"));
    EXPECT_FALSE(dir_.exists("gnuplot.out"));
}

TEST_F(PlotTest, ForcedThreeObjectivePlotWritesOnlyTheFirstRowsAndDrawsTheTitle) {
    const auto F = matrix(6, 3);  // 4 parents followed by 2 offspring
    {
        KIV_Plot plot;
        KIV_Plot_alloc(&plot, "dumb", "NAME", "", 4, 3, 1);
        KIV_Plot_run(&plot, F.data(), 40, 1);
        // Read while the pipes are still open: the data file must be complete when the run call
        // returns, since gnuplot reads it from there. Four rows were given at allocation, so the
        // two offspring rows are left out.
        EXPECT_EQ(dir_.read("plot.out"),
                  "# 4 3\n"
                  "0.125000 0.250000 0.375000 \n"
                  "0.500000 0.625000 0.750000 \n"
                  "0.875000 1.000000 1.125000 \n"
                  "1.250000 1.375000 1.500000 \n");
        KIV_Plot_free(&plot);  // closing the pipes lets gnuplot finish its drawing
        KIV_Plot_free(&plot);
        // After a free the pipes are null and the mode is 0, which leaves the second free nothing
        // to close.
        EXPECT_EQ(plot.pipes[0], nullptr);
        EXPECT_EQ(plot.mode, 0);
    }
    EXPECT_NE(dir_.read("gnuplot.out").find("NAME_3D - Generation #40"), std::string::npos);
}

TEST_F(PlotTest, TwoObjectiveScatterDrawsItsTitle) {
    const auto F = matrix(3, 2);
    KIV_Plot plot;
    KIV_Plot_alloc(&plot, "dumb", "ZDT1", "", 3, 2, 2);
    KIV_Plot_run(&plot, F.data(), 7, 1);
    KIV_Plot_free(&plot);
    EXPECT_NE(dir_.read("gnuplot.out").find("ZDT1_2D - Generation #7"), std::string::npos);
}

TEST_F(PlotTest, ModeDecidesWhichCallsDraw) {
    struct Case {
        int mode, generation, force;
        bool draws;
    };
    // Unforced, mode 1 draws at generations 0 and 40 but not at 41, mode -3 draws at 45, and mode
    // 2 does not draw at 40. Force makes modes 1 and 2 draw at 41.
    const Case cases[] = {
        {1, 40, 0, true}, {1, 41, 0, false}, {1, 41, 1, true}, {1, 0, 0, true}, {-3, 45, 0, true},
        {2, 40, 0, false}, {2, 41, 1, true}, {2, 40, 1, true},
    };
    const auto F = matrix(2, 4);  // four objectives: only the parallel view
    // All three plots belong to one process and still share the plain name plot.out; the checks
    // below depend on that, as a numbered name would go unnoticed.
    KIV_Plot plot1, plot2, plotm3;
    KIV_Plot_alloc(&plot1, "dumb", "P", "", 2, 4, 1);
    KIV_Plot_alloc(&plot2, "dumb", "P", "", 2, 4, 2);
    KIV_Plot_alloc(&plotm3, "dumb", "P", "", 2, 4, -3);
    for (const Case& c : cases) {
        // Removed before each call, so that finding the file proves this call drew and not an
        // earlier one.
        std::filesystem::remove(dir_.file("plot.out"));
        KIV_Plot* plot = c.mode == 1 ? &plot1 : c.mode == 2 ? &plot2 : &plotm3;
        KIV_Plot_run(plot, F.data(), c.generation, c.force);
        EXPECT_EQ(dir_.exists("plot.out"), c.draws)
            << "mode " << c.mode << " generation " << c.generation << " force " << c.force;
    }
    KIV_Plot_free(&plot1);
    KIV_Plot_free(&plot2);
    KIV_Plot_free(&plotm3);
    // Four objectives: the scatter process got nothing to draw (the parallel
    // view has no terminal set here, so it renders nothing either).
    EXPECT_EQ(dir_.read("gnuplot.out").find("P_4D"), std::string::npos);
}

// Another process plotting in the same directory holds gnuplot.out: this one
// writes the pair plot.1.out and gnuplot.1.out instead, and leaves theirs alone.
TEST_F(PlotTest, AnotherPlottingProcessGetsItsOwnFiles) {
    // The pipe tells the parent when the child has made its claim; without it the plot could be
    // allocated first and get the plain names.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        KIV_Lock lock;
        const char ok = KIV_Lock_claim(&lock, "gnuplot.out") == KIV_LOCK_TAKEN ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        // Stays alive to keep its claim, and must not return into the test runner, which would run
        // the remaining tests a second time.
        for (;;) pause();
    }
    // With its own write end closed, the parent's read returns 0 if the child dies early, and the
    // test fails instead of hanging.
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, 'y');

    const auto F = matrix(3, 2);
    {
        KIV_Plot plot;
        KIV_Plot_alloc(&plot, "dumb", "ZDT1", "", 3, 2, 1);
        EXPECT_EQ(plot.data_file, "plot.1.out");
        EXPECT_EQ(plot.output_file, "gnuplot.1.out");
        KIV_Plot_run(&plot, F.data(), 5, 1);
        KIV_Plot_free(&plot);
    }
    kill(other, SIGKILL);
    // Waits until the child is really gone, since the signal alone does not mean that its claim
    // has ended.
    waitpid(other, nullptr, 0);
    EXPECT_EQ(dir_.read("plot.1.out"), "# 3 2\n0.125000 0.250000 \n0.375000 0.500000 \n0.625000 0.750000 \n");
    // gnuplot read the data through its own name: no complaint about a missing file.
    const std::string log = dir_.read("gnuplot.1.out");
    EXPECT_NE(log.find("ZDT1_2D - Generation #5"), std::string::npos) << log;
    EXPECT_EQ(log.find("plot.out"), std::string::npos) << log;
    EXPECT_FALSE(dir_.exists("plot.out"));
    // The file exists because the child's claim created it, and it stays empty because this plot
    // wrote elsewhere.
    EXPECT_EQ(dir_.read("gnuplot.out"), "");

    // With the other process gone the plain names are free again.
    KIV_Plot plot;
    KIV_Plot_alloc(&plot, "dumb", "ZDT1", "", 3, 2, 1);
    EXPECT_EQ(plot.data_file, "plot.out");
    EXPECT_EQ(plot.output_file, "gnuplot.out");
}

TEST_F(PlotTest, RefusesTextsThatCouldReachGnuplotAsCommands) {
    const std::string long_name(200, 'A');
    struct Case {
        const char* term;
        std::string name, front, message;
    };
    // The length limits are tested from both sides: a terminal of 20 characters and a name of 200
    // are refused here, while 19 and 199 are accepted at the end. A null terminal is reported like
    // an empty one. Quotes, semicolons and line feeds matter because they could end a quoted text
    // or start a new gnuplot command.
    const Case cases[] = {
        {"x11; system('touch pwned')", "T", "", "Error, invalid gnuplot terminal x11; system('touch pwned').\n"},
        {"dumb\nsystem \"touch pwned\"", "T", "", "Error, invalid gnuplot terminal dumb\nsystem \"touch pwned\".\n"},
        {"", "T", "", "Error, invalid gnuplot terminal .\n"},
        {"abcdefghij0123456789", "T", "", "Error, invalid gnuplot terminal abcdefghij0123456789.\n"},
        {nullptr, "T", "", "Error, invalid gnuplot terminal .\n"},
        {"dumb", long_name, "", "Error, invalid plot name " + long_name + ".\n"},
        {"dumb", "T'\nsystem 'touch pwned", "", "Error, invalid plot name T'\nsystem 'touch pwned.\n"},
        {"dumb", "T", "'f.txt'\nsystem 'touch pwned'", "Error, invalid plot front 'f.txt'\nsystem 'touch pwned'.\n"},
    };
    for (const Case& c : cases) {
        KIV_Plot plot;
        try {
            KIV_Plot_alloc(&plot, c.term, c.name.c_str(), c.front.c_str(), 2, 2, 1);
            ADD_FAILURE() << "accepted " << (c.term ? c.term : "(null)") << " / " << c.name;
        } catch (const kiv::FatalError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // Refusal has to come before any process is started, so the pipe is still null.
        EXPECT_EQ(plot.pipes[0], nullptr);
    }
    EXPECT_FALSE(dir_.exists("pwned"));

    // The longest plain names still fit.
    KIV_Plot plot;
    KIV_Plot_alloc(&plot, "abcdefghij012345678", std::string(199, 'B').c_str(), "", 2, 2, 1);
    EXPECT_NE(plot.pipes[0], nullptr);
}

// With no gnuplot on the path the shell ends at once: the next write or the
// close notices it, and the program goes on (SIGPIPE must not kill it).
TEST_F(PlotTest, MissingGnuplotWarnsOnceAndTurnsOffPlotting) {
    kiv_test::TempDir empty;
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", empty.path().c_str(), 1);
    const auto F = matrix(2, 2);
    testing::internal::CaptureStdout();
    {
        KIV_Plot plot;
        KIV_Plot_alloc(&plot, "dumb", "ZDT1", "", 2, 2, 1);
        // Can be restored already: the commands started by the allocation inherited the empty
        // path.
        setenv("PATH", old_path.c_str(), 1);
        // The shell ends in its own time, so early writes may still succeed. Up to 1000 rounds of
        // 10 ms give it about ten seconds to be noticed.
        for (int i = 0; i < 1000 && plot.off == 0; ++i) {
            KIV_Plot_run(&plot, F.data(), 5, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(plot.off, 1);
        // Clears what the loop left behind, so the next check shows that a run after the shutdown
        // writes no data file.
        std::filesystem::remove(dir_.file("plot.out"));
        KIV_Plot_run(&plot, F.data(), 10, 1);
        EXPECT_FALSE(dir_.exists("plot.out"));
        KIV_Plot_free(&plot);
    }
    setenv("PATH", old_path.c_str(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // Many runs and a free came after the failure, yet the warning may appear just once.
    EXPECT_EQ(count(out, kWarning), 1) << out;
}

TEST_F(PlotTest, MissingGnuplotNoticedAtCloseWarnsOnce) {
    kiv_test::TempDir empty;
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", empty.path().c_str(), 1);
    testing::internal::CaptureStdout();
    {
        KIV_Plot plot;
        KIV_Plot_alloc(&plot, "dumb", "ZDT1", "", 2, 2, 1);
        // No write at all: the shell's "not found" status is what tells.
    }
    setenv("PATH", old_path.c_str(), 1);
    // The plot went out of scope inside the capture, and its destruction closed the pipes and
    // printed the warning. The exact comparison also fails on a second warning.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kWarning);
}

}  // namespace
