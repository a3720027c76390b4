/*
 * Checks functions that turn a weight vector and an objective vector into one number. Allocation
 * looks a name up in any letter case and leaves the chosen function in `fn`, which the tests then
 * call with the utility itself, the weights and the objectives. The utility passes itself along
 * because "pbi" works in its `buf`. An unknown name ends in a thrown FatalError, and evaluation
 * must not touch the heap.
 */
#include <kiv/lib/utility.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

TEST(Utility, NamesMatchInAnyCase) {
    struct Case {
        const char* name;
        const char* stored;
        KIV_ScalarFn fn;
    };
    const Case cases[] = {
        {"ASF", "asf", KIV_Utility_asf},
        {"Weighted_Sum", "weighted_sum", KIV_Utility_weighted_sum},
        {"least_SQUARE", "least_square", KIV_Utility_least_squares},
        {"tchebycheff", "tchebycheff", KIV_Utility_tchebycheff},
        {"AUG_tchebycheff", "aug_tchebycheff", KIV_Utility_aug_tchebycheff},
        {"Mod_Tchebycheff", "mod_tchebycheff", KIV_Utility_mod_tchebycheff},
        {"Pbi", "pbi", KIV_Utility_pbi},
    };
    for (const Case& c : cases) {
        KIV_Utility u;
        KIV_Utility_alloc(&u, 3, c.name);
        EXPECT_EQ(u.fn, c.fn) << c.name;
        EXPECT_EQ(u.name, c.stored);
        EXPECT_EQ(u.nobj, 3);
        // Only "pbi" needs working space, one double per objective; the other functions leave the
        // buffer empty.
        EXPECT_EQ(u.buf.size(), std::string(c.stored) == "pbi" ? 3u : 0u) << c.name;
        KIV_Utility_free(&u);
        KIV_Utility_free(&u);  // safe twice
        EXPECT_TRUE(u.name.empty());
        EXPECT_TRUE(u.buf.empty());
    }
}

TEST(Utility, UnknownNamesAreFatalWithTheLowerCaseCopy) {
    // The accepted name is "least_square", so the plural is refused although the function itself
    // is spelled that way. Blanks are not trimmed either: "ASF " fails and keeps its blank in the
    // message.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"least_squares", "Error, unknown function least_squares.\n"},
        {"ASF ", "Error, unknown function asf .\n"},
        {"Tchebychef", "Error, unknown function tchebychef.\n"},
        {"", "Error, unknown function .\n"},
    };
    for (const auto& [name, message] : cases) {
        KIV_Utility u;
        try {
            KIV_Utility_alloc(&u, 2, name);
            ADD_FAILURE() << name;
        } catch (const kiv::FatalError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

struct Value {
    const char* name;
    std::vector<double> w, f;
    double expected;
};

TEST(Utility, FunctionValues) {
    // For weights (1, 1) and objectives (1, 0) the projection length is s and the remainder (0.5,
    // -0.5) also has length s, so "pbi" gives s + 5 * s = 6 * s.
    const double s = std::sqrt(0.5);
    // The two 0.01 * sum variants differ for objectives (-1, -2): "aug_tchebycheff" adds -0.03
    // after a maximum that starts at 0, while "mod_tchebycheff" adds it inside each term, where
    // both terms stay negative and the starting 0 wins.
    const Value cases[] = {
        {"asf", {0.5, 0}, {0.2, 0.3}, 30},         // zero weight replaced by 0.01
        {"asf", {1, 1}, {-0.4, 0.1}, 0.4},         // absolute values
        {"asf", {-1, 1}, {0.5, 0.25}, 0.25},       // negative weight kept: -0.5 loses to 0
        {"asf", {1, 1}, {0, 0}, 0},                // the maximum starts at 0
        {"asf", {-0.0, 1}, {0.02, 0.1}, 2},        // -0.0 equals 0.0
        {"weighted_sum", {0.25, 0.75}, {2, -4}, -2.5},
        {"least_square", {1, 3}, {3, 2}, std::sqrt(21.0)},
        {"tchebycheff", {0.5, 0}, {0.2, 0.3}, 0.1},
        {"tchebycheff", {0, 0}, {0.2, 0.3}, 0.3 * 0.000001},
        {"tchebycheff", {-1, -1}, {1, 2}, -1},     // starts below every value
        {"aug_tchebycheff", {0.5, 0.5}, {0.2, 0.6}, 0.3 + 0.01 * 0.8},
        {"aug_tchebycheff", {1, 1}, {-1, -2}, 0 + 0.01 * -3},
        {"mod_tchebycheff", {0.5, 0.5}, {0.2, 0.6}, (0.6 + 0.01 * 0.8) * 0.5},
        {"mod_tchebycheff", {1, 1}, {-1, -2}, 0},
        {"pbi", {1, 1}, {1, 0}, 6 * s},
        {"pbi", {1, 0}, {2, 3}, 5.0 * 3 + 2},
        {"pbi", {1, 0}, {-2, 0}, 2 + 5.0 * 4},     // |d1| = 2, f - w d1 = (-4, 0)
    };
    for (const Value& c : cases) {
        KIV_Utility u;
        KIV_Utility_alloc(&u, 2, c.name);
        EXPECT_NEAR(u.fn(&u, c.w.data(), c.f.data()), c.expected, 1e-12) << c.name;
        KIV_Utility_free(&u);
    }
}

TEST(Utility, PbiWritesThePerpendicularPartAndHandlesEdgeShapes) {
    KIV_Utility u;
    KIV_Utility_alloc(&u, 2, "pbi");
    const double w[] = {1, 0}, f[] = {2, 3};
    KIV_Utility_pbi(&u, w, f);
    // The projection length is 2, so (2, 3) - 2 * (1, 0) leaves (0, 3) in the buffer.
    EXPECT_EQ(u.buf, (std::vector<double>{0, 3}));
    const double zero[] = {0, 0};
    // A zero weight vector has no direction to project on; the result is NaN, not an error.
    EXPECT_TRUE(std::isnan(KIV_Utility_pbi(&u, zero, f)));
    u.nobj = 0;
    EXPECT_EQ(KIV_Utility_pbi(&u, w, f), 0.0);
    KIV_Utility_free(&u);

    KIV_Utility bare;  // called directly, without a buffer
    bare.nobj = 2;
    EXPECT_NEAR(KIV_Utility_pbi(&bare, w, f), 17.0, 1e-12);
}

TEST(Utility, EvaluationAllocatesNothing) {
    const double w[] = {0.2, 0.3, 0.5}, f[] = {0.4, 0.1, 0.9};
    for (const char* name : {"asf", "weighted_sum", "least_square", "tchebycheff", "aug_tchebycheff",
                             "mod_tchebycheff", "pbi"}) {
        KIV_Utility u;
        KIV_Utility_alloc(&u, 3, name);
        // Counting starts after allocation, so the buffer that "pbi" obtains there is not
        // included.
        kiv_test::AllocationCounter count;
        double sum = 0;
        for (int i = 0; i < 100; ++i) sum += u.fn(&u, w, f);
        EXPECT_EQ(count.count(), 0u) << name;
        EXPECT_GT(sum, 0);
        KIV_Utility_free(&u);
    }
}

}  // namespace
