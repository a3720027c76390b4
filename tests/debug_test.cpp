/*
 * Checks the KIV_Debug log: line numbers, time stamps, flushing, switching off, renaming and error
 * texts. A log is set up with KIV_Debug_alloc, written through KIV_Debug_printf and
 * KIV_Debug_printv, and ended with KIV_Debug_free, which adds the closing line when the log is
 * enabled. Time stamps change from run to run, so the tests pass captured text through unstamp
 * before comparing it. The name "stdout" selects the console instead of a file, and those tests
 * capture standard output around the calls.
 */
#include <kiv/lib/debug.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/support.h"

namespace {

// Replaces every time stamp ("dddd/dd/dd dd:dd:dd") by "T".
std::string unstamp(const std::string& text) {
    constexpr std::string_view shape = "dddd/dd/dd dd:dd:dd";
    // The length test comes first so that the loop never reads past the end of the text.
    // Separators must match exactly, while a 'd' accepts any digit; the cast is needed because
    // isdigit is undefined for negative char values.
    auto stamp_at = [&](std::size_t at) {
        if (at + shape.size() > text.size()) return false;
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const char c = text[at + k];
            if (shape[k] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[k]) return false;
        }
        return true;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (stamp_at(i)) {
            out += 'T';
            // Skipping the whole stamp of 19 characters keeps its digits out of the result; other
            // characters are copied one at a time.
            i += shape.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture and must receive the log
// as their argument. If nothing is thrown, the returned marker differs from the expected messages
// and the comparison fails.
std::string fatal_text(void (*f)(KIV_Debug*), KIV_Debug* dbg) {
    try {
        f(dbg);
    } catch (const kiv::FatalError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(Debug, NumbersStampsAndFlushesEveryLine) {
    kiv_test::TempDir dir;
    const std::string path = dir.file("run.log");
    KIV_Debug dbg;
    KIV_Debug_alloc(&dbg, 1, 3, path.c_str());
    EXPECT_EQ(dbg.level, 3);
    KIV_Debug_printf(&dbg, "Parser:get_int:%s=%d", "psize", 100);
    // Calls made while the log is disabled write nothing and use up no number: the next line after
    // number 2 is number 3.
    dbg.enabled = 0;
    KIV_Debug_printf(&dbg, "dropped");
    KIV_Debug_printv(&dbg, nullptr, 0, "dropped too");
    dbg.enabled = 1;
    const double bounds[] = {0.0, 1.5};
    KIV_Debug_printv(&dbg, bounds, 2, "Benchmark:%s bound", "lower");
    // A count of zero gives "()" without the inner space that a filled list has.
    KIV_Debug_printv(&dbg, bounds, 0, "empty");
    // Read before free: every line must already be on disk.
    const std::string before = unstamp(dir.read("run.log"));
    EXPECT_EQ(before,
              "1|T => Start of the debug\n"
              "2|T => Parser:get_int:psize=100\n"
              "3|T => Benchmark:lower bound ( 0.000000 1.500000)\n"
              "4|T => empty ()\n");
    EXPECT_EQ(std::string(dbg.stamp).size(), 19u);
    KIV_Debug_free(&dbg);
    // The file is read after both calls, so a second closing line would break the comparison
    // below.
    KIV_Debug_free(&dbg);  // a second free is harmless
    EXPECT_EQ(unstamp(dir.read("run.log")), before + "5|T => End of the debug\n");
    EXPECT_TRUE(dbg.path.empty());
    EXPECT_EQ(dbg.fp, nullptr);
}

TEST(Debug, DisabledLogWritesNothingNotEvenItsFrame) {
    kiv_test::TempDir dir;
    KIV_Debug dbg;
    KIV_Debug_alloc(&dbg, 0, 0, dir.file("quiet.log").c_str());
    KIV_Debug_printf(&dbg, "nothing");
    // The counter still stands at 1, so neither the opening line nor the message was counted.
    EXPECT_EQ(dbg.line, 1);
    KIV_Debug_free(&dbg);
    EXPECT_EQ(dir.read("quiet.log"), "");
}

TEST(Debug, NullLogPrintsOnlyTheMessage) {
    testing::internal::CaptureStdout();
    // The width of 20 pads the number with 19 spaces, and no line number or stamp is put in front
    // of it.
    KIV_Debug_printf(nullptr, "KIV_Rand:Setting the seed %20llu", 5ULL);
    const double v[] = {0.25};
    KIV_Debug_printv(nullptr, v, 1, "x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "KIV_Rand:Setting the seed                    5\n"
              "x ( 0.250000)\n");
}

TEST(Debug, StdoutLogIsNumberedAndStaysOpenAfterFree) {
    testing::internal::CaptureStdout();
    KIV_Debug dbg;
    KIV_Debug_alloc(&dbg, 1, 0, "stdout");
    EXPECT_TRUE(dbg.path.empty());
    KIV_Debug_printf(&dbg, "hello");
    KIV_Debug_free(&dbg);
    // This text arrives only if freeing the log left the shared stdout stream open.
    std::printf("later output\n");
    std::fflush(stdout);
    EXPECT_EQ(unstamp(testing::internal::GetCapturedStdout()),
              "1|T => Start of the debug\n2|T => hello\n3|T => End of the debug\nlater output\n");
}

TEST(Debug, RenameKeepsEarlierLinesAndNumbering) {
    kiv_test::TempDir dir;
    KIV_Debug dbg;
    KIV_Debug_alloc(&dbg, 1, 0, dir.file("tmp.log").c_str());
    KIV_Debug_printf(&dbg, "before");
    // The opening line and "before" move along with the file, and the next message continues as
    // number 3 instead of starting again at 1.
    KIV_Debug_rename(&dbg, dir.file("final.log").c_str());
    KIV_Debug_printf(&dbg, "after");
    EXPECT_FALSE(dir.exists("tmp.log"));
    EXPECT_EQ(dbg.path, dir.file("final.log"));
    KIV_Debug_free(&dbg);
    EXPECT_EQ(unstamp(dir.read("final.log")),
              "1|T => Start of the debug\n2|T => before\n3|T => after\n4|T => End of the debug\n");
}

TEST(Debug, RenameToStdoutContinuesThere) {
    kiv_test::TempDir dir;
    KIV_Debug dbg;
    KIV_Debug_alloc(&dbg, 1, 0, dir.file("tmp.log").c_str());
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());  // the file is renamed to "stdout" here
    testing::internal::CaptureStdout();
    KIV_Debug_rename(&dbg, "stdout");
    KIV_Debug_printf(&dbg, "on the console");
    const std::string out = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(cwd);
    EXPECT_EQ(unstamp(out), "2|T => on the console\n");
    EXPECT_TRUE(dbg.path.empty());
    EXPECT_EQ(unstamp(dir.read("stdout")), "1|T => Start of the debug\n");
    // Capturing has ended, so the log is disabled to keep its closing line off the real console.
    dbg.enabled = 0;
    KIV_Debug_free(&dbg);
}

TEST(Debug, ErrorsCarryTheirExactText) {
    kiv_test::TempDir dir;
    KIV_Debug dbg;
    EXPECT_EQ(fatal_text([](KIV_Debug* d) { KIV_Debug_alloc(d, 1, 0, "/nonexistent-dir/x.log"); }, &dbg),
              "Error to create the file /nonexistent-dir/x.log\n");

    // The same object is set up again after the failed allocation, so that failure must leave it
    // in a reusable state.
    KIV_Debug_alloc(&dbg, 1, 0, dir.file("a.log").c_str());
    EXPECT_EQ(fatal_text([](KIV_Debug* d) { KIV_Debug_rename(d, "/nonexistent-dir/b.log"); }, &dbg),
              "Error in renaming the file " + dir.file("a.log") + " by /nonexistent-dir/b.log\n");
    KIV_Debug_printf(&dbg, "still usable");  // the failed move leaves the log where it was
    KIV_Debug_free(&dbg);
    EXPECT_NE(dir.read("a.log").find("still usable"), std::string::npos);

    testing::internal::CaptureStdout();
    // A console log has no file to move, and the message names it "stdout" although its stored
    // path is empty.
    KIV_Debug_alloc(&dbg, 0, 0, "stdout");
    EXPECT_EQ(fatal_text([](KIV_Debug* d) { KIV_Debug_rename(d, "/tmp/never.log"); }, &dbg),
              "Error in renaming the file stdout by /tmp/never.log\n");
    KIV_Debug_free(&dbg);
    testing::internal::GetCapturedStdout();
}

}  // namespace
