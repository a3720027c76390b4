// optirun experiments running at the same time: in one working directory
// they must not share a temporary log, and a second experiment of the same
// names must be refused while the first runs, and only then.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <kiv/lib/lock.h>
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using kiv_test::TempDir;

const std::string kHeader = "#Run|Feval|Fitness|Time (s)\n";

// A quick experiment: the initial population is the whole budget.
std::string params(const std::string& output, long long feval) {
    return "nvar = 0\nnobj = 2\nnpos = 0\noutput = " + output + "\nseed = seeds.txt\nfeval = " +
           std::to_string(feval) +
           "\npsize = 10\nplot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\nwfile = w.txt\n"
           "max_hist = 5\nepsilon = 0.001\nalpha = 0.05\n";
}

void common_files(const TempDir& dir) {
    dir.write("seeds.txt", "11\n22\n33\n");
    dir.write("w.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
}

// Starts optirun in `cwd`, standard output and error to files there. With a
// gate, the child waits until the gate's write end is closed by everybody,
// so that several children start at the same moment.
pid_t start(const fs::path& cwd, const std::vector<std::string>& args, const std::string& out,
            const int* gate = nullptr) {
    const std::string exe = kiv_test::bin_path("optirun");
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open((out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    if (gate != nullptr) {
        close(gate[1]);
        char c;
        while (read(gate[0], &c, 1) > 0) {
        }
        close(gate[0]);
    }
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// stem + k + ext (appended: g++ 12 warns falsely of "p" + std::string).
std::string numbered(const char* stem, int k, const char* ext = "") {
    return std::string(stem).append(std::to_string(k)).append(ext);
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Four experiments of one algorithm and problem name into four output
// directories, started together in one working directory, again and again.
// Each must end well with its own log, and no temporary log may stay.
TEST(Concurrency, SimultaneousStartsInOneDirectoryKeepTheirOwnLogs) {
    constexpr int kExperiments = 4;
    constexpr int kRounds = 25;
    TempDir dir;
    common_files(dir);
    for (int k = 1; k <= kExperiments; ++k) {
        fs::create_directory(dir.path() / numbered("res", k));
        dir.write(numbered("p", k, ".txt"), params(numbered("res", k), 10));
    }
    int failed = 0;
    std::string first_failure;
    for (int round = 0; round < kRounds; ++round) {
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> pids;
        for (int k = 1; k <= kExperiments; ++k) {
            pids.push_back(
                start(dir.path(), {"TARKU2", numbered("p", k, ".txt"), "DTLZ2", "1"}, dir.file(numbered("out", k)), gate));
        }
        close(gate[0]);
        close(gate[1]);
        for (int k = 1; k <= kExperiments; ++k) {
            const int status = finish(pids[k - 1]);
            const std::string out = dir.read(numbered("out", k));
            const std::string err = dir.read(numbered("out", k, ".err"));
            if (const char* report = kiv_test::sanitizer_report(err)) ADD_FAILURE() << report << "\n" << err;
            const std::string res = numbered("res", k, "/TARKU2_DTLZ2_02D");
            std::string log = dir.exists(res + ".log") ? dir.read(res + ".log") : "";
            const bool own_log = log.find("=> Start of the debug\n") != std::string::npos &&
                                 count(log, "=> Reading parameter file") == 1 &&
                                 count(log, numbered("=> Reading parameter file p", k, ".txt\n")) == 1 &&
                                 count(log, "=> Start of the debug") == 1;
            if (status != 0 || !own_log || out.rfind("log tmp TARKU2_DTLZ2_0.", 0) != 0) {
                if (failed == 0)
                    first_failure = "round " + std::to_string(round) + ", experiment " + std::to_string(k) +
                                    ", status " + std::to_string(status) + ":\n" + out + "log:\n" + log;
                ++failed;
            }
        }
    }
    EXPECT_EQ(failed, 0) << failed << " of " << kRounds * kExperiments
                         << " experiments failed or ended with another experiment's log; the first:\n"
                         << first_failure;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.rfind("TARKU2_DTLZ2_0", 0), 0u) << "temporary log left: " << name;
    }
}

// The temporary log keeps its plain name unless a running process holds it;
// a stale one (left by a killed experiment) is simply taken over.
TEST(Concurrency, TemporaryLogTakesAVariantOnlyWhileThePlainNameIsHeld) {
    TempDir dir;
    common_files(dir);
    fs::create_directory(dir.path() / "res");
    dir.write("p.txt", params("res", 10));
    dir.write("TARKU2_DEFAULT_0.log", "left by a killed experiment\n");
    const std::vector<std::string> args{"TARKU2", "p.txt", "DEFAULT", "1"};
    const auto stale = kiv_test::run_program("optirun", args, dir.path());
    EXPECT_EQ(stale.status, 0) << stale.out;
    EXPECT_EQ(stale.out.rfind("log tmp TARKU2_DEFAULT_0.log\n", 0), 0u) << stale.out;
    EXPECT_FALSE(dir.exists("TARKU2_DEFAULT_0.log"));
    EXPECT_EQ(count(dir.read("res/TARKU2_WING_DESIGN_02D.log"), "killed"), 0);

    // Another process holds the name (and the first variant) meanwhile.
    dir.write("TARKU2_DEFAULT_0.log", "being written\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        KIV_Lock a, b;
        const bool ok = KIV_Lock_claim(&a, dir.file("TARKU2_DEFAULT_0.log").c_str()) == KIV_LOCK_TAKEN &&
                        KIV_Lock_claim(&b, dir.file("TARKU2_DEFAULT_0.1.log").c_str()) == KIV_LOCK_TAKEN;
        const char c = ok ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, 'y');
    const auto held = kiv_test::run_program("optirun", args, dir.path());
    kill(holder, SIGKILL);
    finish(holder);
    EXPECT_EQ(held.status, 0) << held.out;
    EXPECT_EQ(held.out.rfind("log tmp TARKU2_DEFAULT_0.2.log\n", 0), 0u) << held.out;
    EXPECT_EQ(dir.read("TARKU2_DEFAULT_0.log"), "being written\n");
    EXPECT_FALSE(dir.exists("TARKU2_DEFAULT_0.2.log"));
    const std::string log = dir.read("res/TARKU2_WING_DESIGN_02D.log");
    EXPECT_EQ(count(log, "=> Start of the debug\n"), 1) << log;
}

// A second experiment of the same output names is refused, untouched files
// of the first; once the first is killed the names are free again.
TEST(Concurrency, SecondExperimentOfTheSamePrefixIsRefusedWhileTheFirstRuns) {
    TempDir dir;
    common_files(dir);
    fs::create_directory(dir.path() / "res");
    dir.write("long.txt", params("res", 2000000000));
    dir.write("p.txt", params("res", 10));

    const pid_t first = start(dir.path(), {"TARKU2", "long.txt", "DTLZ2", "1"}, dir.file("first.out"));
    struct Killer {
        pid_t pid;
        ~Killer() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } killer{first};
    // The header is written once the first experiment holds its names.
    const std::string sum = dir.file("res/TARKU2_DTLZ2_02D.sum");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(fs::exists(sum) && kiv_test::read_file(sum) == kHeader)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first experiment did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const auto refused = kiv_test::run_program("optirun", {"TARKU2", "p.txt", "DTLZ2", "1"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out,
              "log tmp TARKU2_DTLZ2_0.log\n"
              "Error, the experiment res/TARKU2_DTLZ2_02D is being written by another process.\n");
    EXPECT_EQ(dir.read("res/TARKU2_DTLZ2_02D.sum"), kHeader);
    EXPECT_FALSE(dir.exists("res/TARKU2_DTLZ2_02D_R01.pof"));
    const std::string log = dir.read("res/TARKU2_DTLZ2_02D.log");
    EXPECT_EQ(count(log, "=> Reading parameter file long.txt\n"), 1) << log;
    EXPECT_EQ(count(log, "=> Reading parameter file p.txt\n"), 0) << log;

    // A killed experiment holds nothing.
    kill(first, SIGKILL);
    EXPECT_EQ(finish(first), 128 + SIGKILL);
    killer.pid = -1;
    const auto next = kiv_test::run_program("optirun", {"TARKU2", "p.txt", "DTLZ2", "1"}, dir.path());
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(dir.read("res/TARKU2_DTLZ2_02D.sum").rfind(kHeader + "1 10 ", 0), 0u);
    EXPECT_TRUE(dir.exists("res/TARKU2_DTLZ2_02D_R01.pof"));
}

}  // namespace
