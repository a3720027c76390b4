/*
 * Feeds literal texts to the number parsers and splitters and compares what comes back. The
 * parsers return success as a bool and store the number through a pointer, so the tests preset
 * that variable to see whether a refusal wrote to it. The splitters return vectors, which are
 * compared whole.
 */
#include <kiv/lib/text.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(Text, ParseLongTakesTheWholeTextWithinItsBounds) {
    struct Case {
        const char* text;
        long long lo, hi;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"42", 0, 100, true, 42},
        {" -7", -10, 10, true, -7},
        {"+3", 0, 10, true, 3},
        {"100", 0, 100, true, 100},
        {"101", 0, 100, false, 0},       // above the bound
        {"1", 2, 100, false, 0},         // below the bound
        {"", 0, 100, false, 0},
        {"12x", 0, 100, false, 0},       // something left over
        {"12 ", 0, 100, false, 0},       // a trailing blank is left over too
        {"1.5", 0, 100, false, 0},
        {"99999999999999999999", LLONG_MIN, LLONG_MAX, false, 0},  // out of range
        {"9223372036854775807", LLONG_MIN, LLONG_MAX, true, LLONG_MAX},
    };
    for (const Case& c : cases) {
        // No accepted case expects -1, so finding -1 afterwards means nothing was stored.
        long long v = -1;
        EXPECT_EQ(KIV_parse_long(c.text, c.lo, c.hi, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -1) << c.text << ": untouched on refusal";
    }
    long long v = -1;
    EXPECT_FALSE(KIV_parse_long(nullptr, 0, 1, &v));
}

TEST(Text, ParseIntIsParseLongWithinInt) {
    int v = -1;
    EXPECT_TRUE(KIV_parse_int("2147483647", &v));
    EXPECT_EQ(v, INT_MAX);
    // One past either end of a 32-bit int; v must keep INT_MAX from the accepted call through both
    // refusals.
    EXPECT_FALSE(KIV_parse_int("2147483648", &v));
    EXPECT_FALSE(KIV_parse_int("-2147483649", &v));
    EXPECT_EQ(v, INT_MAX);
}

TEST(Text, ParseDoubleFiniteRuleRefusesWhatTheAnyRuleReadsAsStrtodDoes) {
    struct Case {
        const char* text;
        bool any, finite;
    };
    // 1e-400 underflows to about zero, yet the finite rule refuses it like the overflowing 1e400,
    // so that rule is more than a test for infinity and NaN.
    const Case cases[] = {
        {"1.5", true, true},  {"-2e3", true, true},  {"0x1p4", true, true}, {"inf", true, false},
        {"nan", true, false}, {"1e400", true, false}, {"1e-400", true, false}, {"", false, false},
        {"1.5x", false, false}, {"1e308", true, true},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(KIV_parse_double(c.text, &v), c.any) << c.text;
        // The first call may have stored a number, so the mark is set again.
        v = -1;
        EXPECT_EQ(KIV_parse_double(c.text, &v, KIV_NUMBER_FINITE), c.finite) << c.text;
        if (!c.finite) {
            EXPECT_EQ(v, -1) << c.text << ": untouched on refusal";
        }
    }
}

TEST(Text, SplitFieldsKeepsEmptyFieldsAndWordsDropBlanks) {
    using V = std::vector<std::string>;
    EXPECT_EQ(KIV_split_fields("a\t\tb", '\t'), (V{"a", "", "b"}));
    // n separators give n + 1 fields, so an empty text still yields one empty field.
    EXPECT_EQ(KIV_split_fields("", ','), (V{""}));
    EXPECT_EQ(KIV_split_fields("x,", ','), (V{"x", ""}));
    EXPECT_EQ(KIV_split_words("  a \tbb\r\n c  "), (V{"a", "bb", "c"}));
    EXPECT_EQ(KIV_split_words(" \t "), V{});
}

}  // namespace
