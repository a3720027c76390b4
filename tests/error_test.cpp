/*
 * Checks how errors raised with kiv::fatal and kiv::fatalf reach the caller. Some tests catch the
 * exception itself and compare its text or category; others send the error through kiv::run_main,
 * which turns it into a line on standard output, exit status 1 and, when asked, a category word on
 * a pipe. Standard output and the KIV_ERROR_FD variable belong to the whole process, so the tests
 * capture or set them just around the call and undo that before looking at the result.
 */
#include <kiv/lib/error.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <kiv/lib/debug.h>
#include <kiv/lib/io.h>
#include <kiv/lib/parser.h>
#include "tests/support/support.h"

namespace {

// Needs no return statement because fatalf leaves by throwing. No category is given, so the error
// counts as a value error even though its text speaks of a file.
int throws_with_text(int, char**) { kiv::fatalf("Error to open file %s\n", "x.txt"); }
int returns_zero(int, char**) { return 0; }

TEST(Fatal, CarriesTheExactText) {
    try {
        kiv::fatalf("Error, dimension mismatch %s (%d vs %d).\n", "w.txt", 4, 3);
        // Reached only if fatalf returned instead of throwing.
        FAIL();
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error, dimension mismatch w.txt (4 vs 3).\n");
    }
}

TEST(Fatal, RunMainPrintsTheMessageAndReturnsOne) {
    testing::internal::CaptureStdout();
    const int status = kiv::run_main(throws_with_text, 0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error to open file x.txt\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(kiv::run_main(returns_zero, 0, nullptr), 0);
}

TEST(Fatal, MessageWithoutLineFeedGetsOne) {
    testing::internal::CaptureStdout();
    const int status = kiv::run_main([](int, char**) -> int { kiv::fatal("Error, not enough memory."); }, 0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error, not enough memory.\n");
    EXPECT_EQ(status, 1);
}

TEST(Fatal, EmptyMessagePrintsNothing) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(kiv::run_main([](int, char**) -> int { kiv::fatal(""); }, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The category travels with the error: what cannot be opened or written is a
// file error, what is wrong inside an input a value error, an exhausted heap
// a memory error; an error without one is about a value.
TEST(Fatal, ErrorsCarryTheirCategory) {
    kiv_test::TempDir dir;
    dir.write("bad.txt", "no header\n");
    const std::string missing = (dir.path() / "missing.txt").string();
    const std::string bad = (dir.path() / "bad.txt").string();
    struct Case {
        const char* what;
        std::function<void()> fail;
        kiv::ErrorCategory category;
    };
    // The lambdas hold missing and bad by reference, which is valid because they run inside this
    // test. The last case asks for about 4.6e18 doubles, more than a vector can ever hold, so the
    // constructor throws without using up real memory.
    const std::vector<Case> cases = {
        {"fatal", [] { kiv::fatal("Error, x."); }, kiv::ErrorCategory::value},
        {"fatalf file", [] { kiv::fatalf(kiv::ErrorCategory::file, "Error, %s.", "y"); }, kiv::ErrorCategory::file},
        {"matrix file missing",
         [&] {
             std::vector<double> v;
             int rows = 0, cols = 0;
             KIV_File_read(&v, &rows, &cols, missing.c_str(), 0);
         },
         kiv::ErrorCategory::file},
        {"matrix file without header",
         [&] {
             std::vector<double> v;
             int rows = 0, cols = 0;
             KIV_File_read(&v, &rows, &cols, bad.c_str(), 0);
         },
         kiv::ErrorCategory::value},
        {"matrix file unwritable",
         [&] {
             const double x = 1;
             // Uses missing.txt as a directory; since it does not exist, the file below it cannot
             // be created, whatever rights the user has.
             KIV_File_write(&x, nullptr, 1, 1, (missing + "/sub.txt").c_str(), "%e ");
         },
         kiv::ErrorCategory::file},
        {"parameter file missing",
         [&] {
             KIV_Debug dbg;
             KIV_Parser parser;
             KIV_Parser_alloc_from_file(&parser, &dbg, missing.c_str());
         },
         kiv::ErrorCategory::file},
        {"working memory",
         [] { kiv::working_memory("test", [] { std::vector<double> v(std::size_t(-1) / 4); }); },
         kiv::ErrorCategory::memory},
    };
    for (const Case& c : cases) {
        try {
            c.fail();
            // ADD_FAILURE records the failure and goes on, so one silent case does not hide the
            // cases after it.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const kiv::FatalError& e) {
            EXPECT_EQ(e.category(), c.category) << c.what << ": " << e.what();
        }
    }
}

// run_main names the category on the pipe that KIV_ERROR_FD gives, and only
// on a pipe: a descriptor of a regular file is left alone.
TEST(Fatal, RunMainTellsTheCategoryThroughThePipeItIsGiven) {
    auto run = [](int (*body)(int, char**), int fd) {
        setenv("KIV_ERROR_FD", std::to_string(fd).c_str(), 1);
        testing::internal::CaptureStdout();
        const int status = kiv::run_main(body, 0, nullptr);
        testing::internal::GetCapturedStdout();
        unsetenv("KIV_ERROR_FD");
        return status;
    };
    auto drain = [](int fd) {
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    };
    int p[2];
    // Both ends stay open in this process, so a blocking read of an empty pipe would wait forever.
    // With O_NONBLOCK the read fails at once and drain returns an empty string, which is what the
    // successful run below relies on.
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    EXPECT_EQ(run(throws_with_text, p[1]), 1);
    EXPECT_EQ(drain(p[0]), "value\n");
    EXPECT_EQ(run([](int, char**) -> int { kiv::fatalf(kiv::ErrorCategory::file, "Error to open file x\n"); }, p[1]), 1);
    EXPECT_EQ(drain(p[0]), "file\n");
    // A plain std::bad_alloc is no FatalError, yet run_main must still end with status 1 and name
    // the memory category.
    EXPECT_EQ(run([](int, char**) -> int { throw std::bad_alloc(); }, p[1]), 1);
    EXPECT_EQ(drain(p[0]), "memory\n");
    EXPECT_EQ(run(returns_zero, p[1]), 0);
    EXPECT_EQ(drain(p[0]), "");
    close(p[0]);
    close(p[1]);

    kiv_test::TempDir dir;
    dir.write("f.txt", "");
    const int fd = open((dir.path() / "f.txt").c_str(), O_WRONLY);
    // Rules out a failed open (-1) and the standard streams 0 to 2.
    ASSERT_GE(fd, 3);
    EXPECT_EQ(run(throws_with_text, fd), 1);
    close(fd);
    EXPECT_EQ(dir.read("f.txt"), "");
}

}  // namespace
