/*
 * Checks that fatal and fatalf throw kiv::FatalError with the exact text, and that run_main turns
 * such an error into printed output and status 1 while passing on a normal result.
 */
#include <kiv/lib/error.h>

#include <gtest/gtest.h>

namespace {

// No return statement is needed because fatalf always leaves by throwing.
int throws_with_text(int, char**) { kiv::fatalf("Error to open file %s\n", "x.txt"); }
int returns_zero(int, char**) { return 0; }

TEST(Fatal, CarriesTheExactText) {
    try {
        kiv::fatalf("Error, dimension mismatch %s (%d vs %d).\n", "w.txt", 4, 3);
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

// The line feed is added only when it is lacking: the earlier message ending in one is printed
// without an extra blank line.
TEST(Fatal, MessageWithoutLineFeedGetsOne) {
    testing::internal::CaptureStdout();
    const int status = kiv::run_main([](int, char**) -> int { kiv::fatal("Error, not enough memory."); }, 0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error, not enough memory.\n");
    EXPECT_EQ(status, 1);
}

// An empty message gets no line feed either, but the status is still 1.
TEST(Fatal, EmptyMessagePrintsNothing) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(kiv::run_main([](int, char**) -> int { kiv::fatal(""); }, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
