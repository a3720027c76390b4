/*
 * Checks the numeric helpers on small arrays whose answers can be worked out by hand: extremes
 * with their indices, column bounds, row normalization, a least-squares line and a search. The
 * matrices are flat and row by row, and a null filter means that all rows or entries take part.
 * Each test stands alone. The tables concentrate on start values, ties and empty selections,
 * because callers get those results back as ordinary values or indices.
 */
#include <kiv/lib/numeric.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The two functions differ when nothing is selected: the minimum falls back to entry 0 with index
// 0, while the maximum gives -KIV_MAXD with index -1. A caller can tell an empty selection from
// the maximum's index but not from the minimum's, unless n is 0.
TEST(Numeric, DoubleExtremesStartValuesAndTies) {
    struct Case {
        const char* what;
        std::vector<double> x;
        std::vector<int> filter;  // empty: no filter
        double min;
        int imin;
        double max;
        int imax;
    };
    const Case cases[] = {
        {"last equal wins", {3, 1, 1}, {}, 1, 2, 3, 0},
        {"max ties", {2, 5, 5}, {}, 2, 0, 5, 2},
        {"nothing selected", {3, 1, 1}, {0, 0, 0}, 3, 0, -KIV_MAXD, -1},
        {"entry 0 starts the minimum even unselected", {0, 4, 2}, {0, 1, 1}, 0, 0, 4, 1},
        {"filter skips the extremes", {9, 1, 5, -7}, {1, 0, 1, 0}, 5, 2, 9, 0},
        {"single", {-2}, {}, -2, 0, -2, 0},
    };
    for (const Case& c : cases) {
        const int* f = c.filter.empty() ? nullptr : c.filter.data();
        const int n = static_cast<int>(c.x.size());
        // 99 lies outside every index these cases expect, so an index the function leaves
        // unwritten shows up as a failure.
        int i = 99;
        EXPECT_EQ(KIV_dmin(&i, c.x.data(), f, n), c.min) << c.what;
        EXPECT_EQ(i, c.imin) << c.what;
        i = 99;
        EXPECT_EQ(KIV_dmax(&i, c.x.data(), f, n), c.max) << c.what;
        EXPECT_EQ(i, c.imax) << c.what;
    }
    EXPECT_EQ(KIV_dmax(nullptr, nullptr, nullptr, 0), -KIV_MAXD);  // idx may be absent
    int i = 99;
    EXPECT_EQ(KIV_dmin(&i, nullptr, nullptr, 0), KIV_MAXD);  // empty: nothing to read
    EXPECT_EQ(i, -1);
}

TEST(Numeric, IntegerExtremesStartValuesAndTies) {
    const int x[] = {4, -1, 4, -1};
    int i = 99;
    EXPECT_EQ(KIV_min(&i, x, nullptr, 4), -1);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(KIV_max(&i, x, nullptr, 4), 4);
    EXPECT_EQ(i, 2);
    const int sel[] = {0, 0, 1, 0};
    // Entry 0 is not a start value here, unlike in KIV_dmin: with an empty filter the integer
    // minimum below gives 2147483647 and index -1.
    EXPECT_EQ(KIV_min(&i, x, sel, 4), 4);
    EXPECT_EQ(i, 2);

    // The maximum starts at -2147483647, one above this value, so the entry cannot replace it and
    // the index stays -1.
    const int lowest[] = {-2147483647 - 1};
    EXPECT_EQ(KIV_max(&i, lowest, nullptr, 1), -2147483647);
    EXPECT_EQ(i, -1);
    const int highest[] = {2147483647};
    EXPECT_EQ(KIV_min(&i, highest, nullptr, 1), 2147483647);
    EXPECT_EQ(i, 0);  // equal to the start value: taken
    const int none[] = {0, 0, 0, 0};
    EXPECT_EQ(KIV_max(&i, x, none, 4), -2147483647);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(KIV_min(&i, x, none, 4), 2147483647);
    EXPECT_EQ(i, -1);
}

TEST(Numeric, ColumnBounds) {
    const double F[] = {1, 8, 3, -2, 5, 9, 0, 4, 7};  // 3 x 3
    // Dropping the middle row (-2, 5, 9) lowers the third maximum from 9 to 7 and raises the first
    // minimum from -2 to 0.
    const int filter[] = {1, 0, 1};
    double mx[3], mn[3], mx2[3], mn2[3];
    KIV_maxBound(mx, F, nullptr, 3, 3);
    KIV_minBound(mn, F, nullptr, 3, 3);
    EXPECT_EQ(std::vector<double>(mx, mx + 3), (std::vector<double>{1, 8, 9}));
    EXPECT_EQ(std::vector<double>(mn, mn + 3), (std::vector<double>{-2, 4, 3}));
    KIV_maxminBound(mx2, mn2, F, filter, 3, 3);
    EXPECT_EQ(std::vector<double>(mx2, mx2 + 3), (std::vector<double>{1, 8, 7}));
    EXPECT_EQ(std::vector<double>(mn2, mn2 + 3), (std::vector<double>{0, 4, 3}));
    const int none[] = {0, 0, 0};
    KIV_maxminBound(mx2, mn2, F, none, 3, 3);
    KIV_maxBound(mx, F, none, 3, 3);
    KIV_minBound(mn, F, none, 3, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(mx2[j], -KIV_MAXD);
        EXPECT_EQ(mn2[j], KIV_MAXD);
        EXPECT_EQ(mx[j], -KIV_MAXD);
        EXPECT_EQ(mn[j], KIV_MAXD);
    }
}

// The indices are not plain column extremes. In the first case the second column's minimum is -1
// in row 1, yet row 0 is expected. Row 0 may stand for both columns, as with equal values, and an
// empty selection gives the row count, an index past the last row.
TEST(Numeric, FindMaxMinBoundGivesDistinctRows) {
    struct Case {
        const char* what;
        std::vector<double> F;
        std::vector<int> filter;
        int rows;
        std::vector<int> imax, imin;
    };
    const Case cases[] = {
        {"row already holding a place is skipped", {0, 0, -1, -1, -2, 5}, {}, 3, {0, 2}, {2, 0}},
        {"equal values keep the earlier row", {1, 1, 1, 1, 1, 1}, {}, 3, {0, 0}, {0, 0}},
        {"filter picks the first row", {9, 9, 1, 2, 3, 0, 0, 5}, {0, 1, 1, 1}, 4, {2, 3}, {3, 2}},
        {"nothing selected", {1, 2, 3, 4}, {0, 0}, 2, {2, 2}, {2, 2}},
        // Row 1 is the maximum of both columns but may hold only the first.
        {"one maximum place per row", {0, 0, 5, 5, 1, 1}, {}, 3, {1, 2}, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> imax(2, -5), imin(2, -5);
        KIV_findmaxminBound(imax.data(), imin.data(), c.F.data(), c.filter.empty() ? nullptr : c.filter.data(),
                            c.rows, 2);
        EXPECT_EQ(imax, c.imax) << c.what;
        EXPECT_EQ(imin, c.imin) << c.what;
    }
}

// A column whose minimum equals its maximum is copied unscaled, which avoids a division by zero: 7
// stays 7, while 1 in the range 0 to 2 becomes 0.5. Rows the filter drops are not written, so they
// keep the -1 in out.
TEST(Numeric, NormalizeSelectedRowsInPlaceOrApart) {
    const double min[] = {0, 1};
    const double max[] = {2, 1};
    double F[] = {1, 7, 4, -3, 2, 2};
    const int filter[] = {1, 0, 1};
    double out[6] = {-1, -1, -1, -1, -1, -1};
    KIV_normalize(out, F, filter, 3, min, max, 2);
    EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{0.5, 7, -1, -1, 1, 2}));
    KIV_normalize(F, F, nullptr, 3, min, max, 2);
    EXPECT_EQ(std::vector<double>(F, F + 6), (std::vector<double>{0.5, 7, 2, -3, 1, 2}));
}

TEST(Numeric, LeastSquaresLine) {
    double coef[2], work[4], inv[4];
    const double y[] = {2, 4, 6};
    KIV_lsq(coef, work, inv, y, 3);
    EXPECT_NEAR(coef[0], 2.0, 1e-12);
    EXPECT_NEAR(coef[1], 0.0, 1e-12);
    // The sums are 30 for t squared, 10 for t, 8 for z and 25 for t times z. The determinant is 30
    // * 4 - 10 * 10 = 20, so the slope is (4 * 25 - 10 * 8) / 20 = 1.
    const double z[] = {1, 0, 4, 3};  // t = 1..4; slope 1, intercept -0.5
    KIV_lsq(coef, work, inv, z, 4);
    EXPECT_NEAR(coef[0], 1.0, 1e-12);
    EXPECT_NEAR(coef[1], -0.5, 1e-12);
    EXPECT_NEAR(inv[0], 0.2, 1e-12);  // inverse of ((30, 10), (10, 4))
    EXPECT_NEAR(inv[3], 1.5, 1e-12);

    // One point fixes no line: the singular normal matrix is reported.
    testing::internal::CaptureStdout();
    KIV_lsq(coef, work, inv, y, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error, matriz no invertible.\n"), std::string::npos);
    EXPECT_TRUE(std::isnan(coef[0]) && std::isnan(coef[1]));
}

// The result is a yes or no flag, not a position: 7 sits at index 2 and gives 1. With n = 2 it
// lies outside the searched part.
TEST(Numeric, Find) {
    const int v[] = {4, -2, 7};
    EXPECT_EQ(KIV_find(v, 3, 7), 1);
    EXPECT_EQ(KIV_find(v, 3, 5), 0);
    EXPECT_EQ(KIV_find(v, 2, 7), 0);
    EXPECT_EQ(KIV_find(v, 0, 4), 0);
}

}  // namespace
