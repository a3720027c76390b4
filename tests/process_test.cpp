#include <kiv/lib/process.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/support.h"

namespace {

TEST(Process, RunsWithoutAShellInItsDirectoryWithItsStreamsRedirected) {
    kiv_test::TempDir dir;
    KIV_ProcessOptions o;
    o.workdir = dir.path().string();
    o.output = "out.txt";  // relative to the child's directory
    o.errors = "err.txt";
    std::string error;
    // A shell would expand these; the program must see them as they are.
    EXPECT_EQ(KIV_Process_run({"echo", "$HOME", "*", "a;b"}, o, &error), 0) << error;
    EXPECT_EQ(dir.read("out.txt"), "$HOME * a;b\n");
    EXPECT_TRUE(dir.exists("err.txt"));

    o.output = "pwd.txt";
    EXPECT_EQ(KIV_Process_run({"pwd"}, o, &error), 0) << error;
    EXPECT_EQ(dir.read("pwd.txt"), std::filesystem::canonical(dir.path()).string() + "\n");

    // One file for both streams when they are named the same.
    o.output = o.errors = "both.txt";
    EXPECT_EQ(KIV_Process_run({"ls", "no-such-file-here"}, o, &error), 2);
    EXPECT_NE(dir.read("both.txt").find("no-such-file-here"), std::string::npos);
}

// Pipes to the child's standard input and from its output; its end of each
// is closed in the parent, so closing our input ends it.
TEST(Process, PipedChildReadsWhatIsWrittenAndAnswers) {
    int to = -1, from = -1;
    std::string error;
    const pid_t pid = KIV_Process_start_piped({"tr", "a-z", "A-Z"}, KIV_ProcessOptions{}, &to, &from, &error);
    ASSERT_GT(pid, 0) << error;
    const std::string text = "two rows\nof text\n";
    ASSERT_EQ(write(to, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(to);
    std::string got;
    char buf[64];
    for (ssize_t n; (n = read(from, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    close(from);
    EXPECT_EQ(got, "TWO ROWS\nOF TEXT\n");
    EXPECT_EQ(KIV_Process_wait(pid), 0);
    EXPECT_EQ(KIV_Process_start_piped({"no-such-program-kiv"}, KIV_ProcessOptions{}, &to, &from, &error), -1);
    EXPECT_NE(error.find("cannot start no-such-program-kiv"), std::string::npos) << error;
}

TEST(Process, StatusesAndFailuresToStart) {
    kiv_test::TempDir dir;
    KIV_ProcessOptions o;
    std::string error;
    EXPECT_EQ(KIV_Process_run({"false"}, o, &error), 1);
    // The program run need not be argv[0].
    KIV_ProcessOptions named;
    named.program = "echo";
    named.output = dir.file("named.txt");
    EXPECT_EQ(KIV_Process_run({"not-echo", "x"}, named, &error), 0) << error;
    EXPECT_EQ(dir.read("named.txt"), "x\n");

    struct Case {
        KIV_ProcessOptions options;
        const char* program;
        std::string message;
    };
    KIV_ProcessOptions missing_dir;
    missing_dir.workdir = dir.file("none");
    KIV_ProcessOptions bad_output;
    bad_output.output = dir.file("none/out.txt");
    KIV_ProcessOptions plain;
    const Case cases[] = {
        {plain, "/nonexistent/program", "cannot start /nonexistent/program: No such file or directory"},
        {plain, "no-such-program-on-path", "cannot start no-such-program-on-path: No such file or directory"},
        {missing_dir, "/bin/true", "cannot enter the directory " + dir.file("none") + ": No such file or directory"},
        {bad_output, "/bin/true", "cannot create " + dir.file("none/out.txt") + ": No such file or directory"},
    };
    // The lookup runs on a PATH of one empty directory: a PATH entry the user
    // may not search (another user's home) turns a missing program into
    // "Permission denied", as execvp does.
    kiv_test::TempDir empty;
    const std::string old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", empty.path().c_str(), 1);
    for (const Case& c : cases) {
        error.clear();
        EXPECT_EQ(KIV_Process_start({c.program}, c.options, &error), -1) << c.program;
        EXPECT_EQ(error, c.message);
    }
    setenv("PATH", old_path.c_str(), 1);
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child that could not start is reaped";
}

TEST(Process, ChildDiesWithItsParent) {
    kiv_test::TempDir dir;
    const std::string pidfile = dir.file("pid");
    const pid_t middle = fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
        KIV_ProcessOptions o;
        std::string error;
        const pid_t child = KIV_Process_start({"sleep", "30"}, o, &error);
        kiv_test::write_file(pidfile, std::to_string(child));
        _exit(child > 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(middle, &status, 0), middle);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const pid_t child = std::stoi(kiv_test::read_file(pidfile));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        // Gone, or a zombie that whoever inherited it has not reaped yet.
        std::string stat;
        try {
            stat = kiv_test::read_file("/proc/" + std::to_string(child) + "/stat");
        } catch (const std::runtime_error&) {
        }
        const std::size_t close = stat.rfind(')');
        gone = stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "sleep outlived the process that started it";
    if (!gone) kill(child, SIGKILL);
}

}  // namespace
