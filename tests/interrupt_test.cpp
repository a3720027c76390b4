// An experiment killed midway (SIGKILL: no handler, no flush) leaves a log of
// complete lines and a summary whose every line belongs to a run whose files
// are whole; a run file is whole or absent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using kiv_test::TempDir;

constexpr int kMu = 1000;
constexpr int kNvar = 11;  // DTLZ2 with two objectives
constexpr int kNobj = 2;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A matrix file is whole when its header's rows x cols numbers follow, and no
// more, and it ends with a line feed.
void expect_whole(const std::string& path, int rows, int cols) {
    SCOPED_TRACE(path);
    const std::string text = kiv_test::read_file(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream in(text);
    std::string hash;
    int r = 0, c = 0;
    in >> hash >> r >> c;
    EXPECT_EQ(hash, "#");
    EXPECT_EQ(r, rows);
    EXPECT_EQ(c, cols);
    long count = 0;
    for (double x; in >> x;) ++count;
    EXPECT_TRUE(in.eof()) << "a field that is not a number";
    EXPECT_EQ(count, static_cast<long>(rows) * cols);
}

std::string run_file(int run, const char* ext) {
    char name[64];
    std::snprintf(name, sizeof name, "res/TARKU2_DTLZ2_02D_R%.2d.%s", run, ext);
    return name;
}

// Starts optirun on a long experiment, waits until the summary holds
// `finished` run lines, and kills it.
void run_and_kill(const TempDir& dir, int finished) {
    const std::string exe = kiv_test::bin_path("optirun");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
        execl(exe.c_str(), exe.c_str(), "TARKU2", "p.txt", "DTLZ2", "100000", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const std::string sum = dir.file("res/TARKU2_DTLZ2_02D.sum");
    int status = 0;
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        if (fs::exists(sum) && static_cast<int>(lines_of(kiv_test::read_file(sum)).size()) > finished) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "optirun ended on its own, status " << status;
}

TEST(Interrupt, KilledExperimentLeavesCompleteLinesAndWholeRunFiles) {
    // Kill after a varying number of finished runs, so that the kill lands at
    // different points of a run (most of its time goes into writing its files).
    for (const int finished : {1, 4, 9}) {
        SCOPED_TRACE("killed after " + std::to_string(finished) + " runs");
        TempDir dir;
        fs::create_directories(dir.path() / "res");
        std::string seeds;
        for (int k = 1; k <= 50; ++k) seeds += std::to_string(k) + "\n";
        dir.write("seeds.txt", seeds);
        dir.write("w.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
        dir.write("p.txt",
                  "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 200\npsize = " +
                      std::to_string(kMu) +
                      "\nplot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\nwfile = w.txt\n"
                      "max_hist = 5\nepsilon = 0.001\nalpha = 0.05\n");
        run_and_kill(dir, finished);
        if (HasFatalFailure()) return;

        // The log: numbered lines, each complete.
        const std::string log = dir.read("res/TARKU2_DTLZ2_02D.log");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), '\n') << "the log ends in a torn line";
        int number = 1;
        for (const std::string& line : lines_of(log)) {
            EXPECT_EQ(line.rfind(std::to_string(number) + "|", 0), 0u) << line;
            EXPECT_NE(line.find(" => "), std::string::npos) << line;
            ++number;
        }

        // The summary: the header, then runs 1, 2, ... each with its whole files.
        const std::string sum = dir.read("res/TARKU2_DTLZ2_02D.sum");
        ASSERT_FALSE(sum.empty());
        EXPECT_EQ(sum.back(), '\n') << "the summary ends in a torn line";
        const auto lines = lines_of(sum);
        ASSERT_GT(static_cast<int>(lines.size()), finished);
        EXPECT_EQ(lines[0], "#Run|Feval|Fitness|Time (s)");
        for (std::size_t k = 1; k < lines.size(); ++k) {
            int run = 0;
            long long feval = 0;
            double fitness = 1, seconds = -1;
            EXPECT_EQ(std::sscanf(lines[k].c_str(), "%d %lld %lf %lf", &run, &feval, &fitness, &seconds), 4)
                << lines[k];
            EXPECT_EQ(run, static_cast<int>(k));
            EXPECT_GE(feval, 200);
            expect_whole(dir.file(run_file(run, "pos")), kMu, kNvar);
            expect_whole(dir.file(run_file(run, "pof")), kMu, kNobj);
        }
        // A run that was cut short may have left its files, but only whole.
        const int next = static_cast<int>(lines.size());
        for (const char* ext : {"pos", "pof"})
            if (dir.exists(run_file(next, ext)))
                expect_whole(dir.file(run_file(next, ext)), kMu, ext[2] == 's' ? kNvar : kNobj);
    }
}

}  // namespace
