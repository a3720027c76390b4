// optirun's progress line: what it says, and that it appears only when
// standard error is a terminal (here a pseudo-terminal), redrawn in place,
// throttled and cleared, leaving every other output as it is.
#include <kiv/framework/progress.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <kiv/framework/stop.h>
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

TEST(Progress, LineShowsRunBudgetElapsedAndTimeLeft) {
    struct Case {
        int run, runs;
        unsigned flags;
        std::uint64_t max_feval;
        std::int64_t max_time, evals, run_sec;
        double elapsed;
        const char* line;
    };
    const Case cases[] = {
        // Run 2 of 4 half done after 30 s: 1.5 of 4 runs, so 50 s to go.
        {2, 4, 1, 1000, 0, 500, 3, 30, "run 2/4 | 500/1000 evaluations | elapsed 0:00:30 | left 0:00:50"},
        // A time budget: the run's seconds of it.
        {1, 1, 2, 0, 60, 1234, 30, 30, "run 1/1 | 1234 evaluations, 30/60 s | elapsed 0:00:30 | left 0:00:30"},
        // Both: the budget used up first decides.
        {1, 2, 3, 1000, 100, 750, 10, 3725,
         "run 1/2 | 750/1000 evaluations, 10/100 s | elapsed 1:02:05 | left 1:43:28"},
        // Only a fitness target (or time = 0): nothing to estimate from.
        {1, 2, 4, 0, 0, 40, 1, 5, "run 1/2 | 40 evaluations | elapsed 0:00:05"},
        {1, 2, 2, 0, 0, 40, 1, 5, "run 1/2 | 40 evaluations | elapsed 0:00:05"},
        // Nothing done yet: no estimate.
        {1, 3, 1, 1000, 0, 0, 0, 0, "run 1/3 | 0/1000 evaluations | elapsed 0:00:00"},
    };
    for (const Case& c : cases) {
        KIV_Progress p;
        p.run = c.run;
        p.runs = c.runs;
        KIV_Stop stop;
        std::int64_t evals = c.evals;
        stop.feval = &evals;
        stop.flags = c.flags;
        stop.max_feval = c.max_feval;
        stop.max_time = c.max_time;
        stop.sec = c.run_sec;
        char buf[200];
        const int n = KIV_Progress_format(buf, sizeof buf, &p, &stop, c.elapsed);
        EXPECT_EQ(std::string(buf), c.line);
        EXPECT_EQ(n, static_cast<int>(std::string(c.line).size()));
    }
    // A short buffer is filled, never overrun.
    KIV_Progress p;
    KIV_Stop stop;
    char tiny[8];
    KIV_Progress_format(tiny, sizeof tiny, &p, &stop, 0);
    EXPECT_EQ(std::string(tiny), "run 0/0");
}

struct Output {
    int status = -1;
    std::string out;       // standard output
    std::string terminal;  // what reached the pseudo-terminal (standard error)
};

// Runs optirun in `cwd` with standard error on a pseudo-terminal, and with
// `both` standard output too.
Output run_on_terminal(const fs::path& cwd, const std::vector<std::string>& args, bool both = false) {
    Output result;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    const std::string slave = ptsname(master);
    const std::string out_file = (cwd / "stdout.txt").string();
    const std::string exe = kiv_test::bin_path("optirun");
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        const int tty = open(slave.c_str(), O_RDWR | O_NOCTTY);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (tty < 0 || in < 0 || out < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(both ? tty : out, 1);
        dup2(tty, 2);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) result.terminal.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // EIO once the child's side is closed
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = kiv_test::read_file(out_file);
    fs::remove(out_file);
    if (const char* report = kiv_test::sanitizer_report(result.terminal))
        ADD_FAILURE() << report << "\n" << result.terminal;
    return result;
}

void experiment(const kiv_test::TempDir& dir, const std::string& stop) {
    fs::create_directory(dir.path() / "res");
    dir.write("seeds.txt", "11\n22\n33\n");
    dir.write("w.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
    dir.write("p.txt", "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\n" + stop +
                           "psize = 10\nplot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\n"
                           "wfile = w.txt\nmax_hist = 5\nepsilon = 0.001\nalpha = 0.05\n");
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The line was cleared last: a carriage return, blanks, a carriage return.
void expect_cleared(const std::string& terminal) {
    ASSERT_GE(terminal.size(), 2u);
    EXPECT_EQ(terminal.back(), '\r');
    const auto start = terminal.rfind('\r', terminal.size() - 2);
    ASSERT_NE(start, std::string::npos);
    const std::string blanks = terminal.substr(start + 1, terminal.size() - start - 2);
    EXPECT_FALSE(blanks.empty());
    EXPECT_EQ(blanks.find_first_not_of(' '), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find('\n'), std::string::npos) << "the line was not redrawn in place";
}

TEST(Progress, ShownOnATerminalOnlyAndLeavesTheResultsAlone) {
    kiv_test::TempDir tty_dir, plain_dir;
    experiment(tty_dir, "feval = 2000\n");
    experiment(plain_dir, "feval = 2000\n");
    const std::vector<std::string> args{"TARKU2", "p.txt", "DTLZ2", "3"};
    const Output tty = run_on_terminal(tty_dir.path(), args);
    const auto plain = kiv_test::run_program("optirun", args, plain_dir.path());
    ASSERT_EQ(tty.status, 0) << tty.out << tty.terminal;
    ASSERT_EQ(plain.status, 0);

    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(tty.out, plain.out);
    for (const char* file : {"res/TARKU2_DTLZ2_02D_R01.pof", "res/TARKU2_DTLZ2_02D_R03.pos"})
        EXPECT_EQ(tty_dir.read(file), plain_dir.read(file)) << file;
    EXPECT_EQ(tty.terminal.rfind("\rrun 1/3 | 10/2000 evaluations | elapsed 0:00:0", 0), 0u) << tty.terminal;
    expect_cleared(tty.terminal);
}

// On one terminal, what a run prints on standard output begins on a clean
// line, not behind the progress line of the run before.
TEST(Progress, StandardOutputOnTheSameTerminalStartsOnACleanLine) {
    kiv_test::TempDir dir;
    experiment(dir, "feval = 2000\n");
    const Output tty = run_on_terminal(dir.path(), {"TARKU2", "p.txt", "DTLZ2", "3"}, true);
    ASSERT_EQ(tty.status, 0) << tty.terminal;
    EXPECT_EQ(count(tty.terminal, "Random inicialization of population."), 3) << tty.terminal;
    for (auto p = tty.terminal.find("Random inicialization"); p != std::string::npos;
         p = tty.terminal.find("Random inicialization", p + 1)) {
        ASSERT_GT(p, 0u);
        EXPECT_TRUE(tty.terminal[p - 1] == '\r' || tty.terminal[p - 1] == '\n') << tty.terminal;
    }
}

TEST(Progress, ATimeBudgetRedrawsInPlaceAtMostTenTimesASecond) {
    kiv_test::TempDir dir;
    experiment(dir, "time = 1\n");
    const Output tty = run_on_terminal(dir.path(), {"TARKU2", "p.txt", "DTLZ2", "1"});
    ASSERT_EQ(tty.status, 0) << tty.out << tty.terminal;
    // About a second of generations, each a stop test: a handful of redraws.
    const int draws = count(tty.terminal, "\rrun 1/1 | ");
    EXPECT_GE(draws, 3) << tty.terminal;
    EXPECT_LE(draws, 13) << tty.terminal;
    EXPECT_NE(tty.terminal.find(" evaluations, 0/1 s | elapsed 0:00:0"), std::string::npos) << tty.terminal;
    EXPECT_NE(tty.terminal.find(" | left 0:00:0"), std::string::npos) << tty.terminal;
    expect_cleared(tty.terminal);
}

}  // namespace
