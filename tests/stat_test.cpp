/*
 * Checks that variance and deviation divide by n and are taken about a mean the caller supplies.
 */
#include <kiv/lib/stat.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Stat, MeanVarianceAndDeviationDivideByN) {
    const double a[] = {1, 3};
    EXPECT_EQ(KIV_mean(a, 2), 2.0);
    EXPECT_EQ(KIV_var(a, 2, 2.0), 1.0);
    EXPECT_EQ(KIV_std(a, 2, 2.0), 1.0);
    const double b[] = {2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_EQ(KIV_mean(b, 8), 5.0);
    EXPECT_EQ(KIV_var(b, 8, 5.0), 4.0);
    EXPECT_EQ(KIV_std(b, 8, 5.0), 2.0);
    // Squared distances from 4 sum to 40, and 40 / 8 is 5.
    EXPECT_EQ(KIV_var(b, 8, 4.0), 5.0);  // about the given mean, not the true one
}

}  // namespace
