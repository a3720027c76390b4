#include <kiv/lib/vpath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/list.h>
#include "tests/support/support.h"

namespace {

// Two objectives, theta 4 (2 rows, resolution 2), ceiling 1: rows are
// round(3 * (1 - v)).  A = (0.5, 0.5) puts its four samples in row 2 (1.5
// rounds away from zero); B = (0, 0.75) in rows 3, 2, 2, 1.
const std::vector<double> kA = {0.5, 0.5};
const std::vector<double> kB = {0.0, 0.75};

struct TwoObjectives : testing::Test {
    void SetUp() override {
        testing::internal::CaptureStdout();
        KIV_VPath_alloc(&path, 2, 2, 2);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "par-objs 1, x 4, y 4, theta 4\n");
    }
    KIV_VPath path;
};

const std::vector<int> kGridAB = {
    -1, -1, -1, -1,  //
    -1, -1, -1, 1,   //
    1,  2,  2,  1,   //
    1,  0,  0,  0,   //
};

TEST_F(TwoObjectives, GridCountsPathsAndMarksTheCellsAboveAsOutside) {
    const std::vector<double> data = {0.5, 0.5, 0.0, 0.75};
    KIV_VPath_run(&path, data.data(), nullptr, 2, 1.0);
    EXPECT_EQ(path.grid, kGridAB);

    // A masked-out row and a row above the ceiling leave no trace; an empty
    // column is outside from top to bottom.
    const std::vector<double> with_extra = {0.5, 0.5, 3.0, 0.1, 0.0, 0.75};
    const int mask[] = {0, 1, 1};
    KIV_VPath_run(&path, with_extra.data(), mask, 3, 1.0);
    const std::vector<int> only_b = {-1, -1, -1, -1, -1, -1, -1, 1, -1, 1, 1, 0, 1, 0, 0, 0};
    EXPECT_EQ(path.grid, only_b);
    KIV_VPath_run(&path, with_extra.data(), mask, 0, 1.0);
    EXPECT_EQ(path.grid, std::vector<int>(16, -1));
}

// Cell terms on the grid of A and B (H = 4 - g):
//   A: (2,0) 2+6+3 = 11, (2,1) 4+18+8/3, (2,2) 4+18+8/3, (2,3) 2+6+3 = 11  -> 214/3
//   B: (3,0) 1-4+1.5 = -1.5, (2,1), (2,2) as above, (1,3) 3-6+4.5 = 1.5    -> 148/3
// min = 148/3 - 1, max = 214/3, so A -> 1 and B -> 1/23.
TEST_F(TwoObjectives, ScoresFollowTheCellTermsAndAreNormalized) {
    const std::vector<double> data = {0.5, 0.5, 0.0, 0.75};
    KIV_VPath_run(&path, data.data(), nullptr, 2, 1.0);
    const double last = KIV_VPath_contribution(&path, data.data(), nullptr, 2, nullptr, 1.0);
    EXPECT_DOUBLE_EQ(path.contribution[0], 1.0);
    EXPECT_DOUBLE_EQ(path.contribution[1], 1.0 / 23.0);
    EXPECT_DOUBLE_EQ(last, 1.0 / 23.0);
}

// The pieces of every cell term go straight into the row's running score, in
// turn; summing each cell's pieces apart first rounds differently (here B's
// normalized score moves by four units in the last place).
TEST_F(TwoObjectives, CellTermPiecesAreAddedToTheScoreInTurn) {
    const std::vector<double> data = {0.5, 0.5, 0.0, 0.75};
    KIV_VPath_run(&path, data.data(), nullptr, 2, 1.0);
    KIV_VPath_contribution(&path, data.data(), nullptr, 2, nullptr, 1.0);
    auto running = [](std::initializer_list<double> pieces) {
        double score = 0.0;
        for (double piece : pieces) score += piece;
        return score;
    };
    const double a = running({2, 6, 3, 4, 18, 8.0 / 3, 4, 18, 8.0 / 3, 2, 6, 3});
    const double b = running({1, -4, 1.5, 4, 18, 8.0 / 3, 4, 18, 8.0 / 3, 3, -6, 4.5});
    const double min = b - 1;
    EXPECT_EQ(path.contribution[0], (a - min) / (a - min));
    EXPECT_EQ(path.contribution[1], (b - min) / (a - min));
}

// C = (1.5, 0.2) is above the ceiling and D = (0.2, 1) reaches it, both scored
// against the grid of A and B.  Their cells, when scored:
//   C: (row -2 dropped), (0,1) -4-6 = -10, (1,2) -3-10+4.5 = -8.5, (2,3) 11  -> -7.5
//   D: (2,0) 11, (2,1) 22+8/3, (1,2) -8.5, (0,3) -4-3+4 = -3                -> 145/6
TEST_F(TwoObjectives, CeilingRulesWithAndWithoutTheList) {
    KIV_VPath wide;
    testing::internal::CaptureStdout();
    KIV_VPath_alloc(&wide, 1, 4, 2);
    testing::internal::GetCapturedStdout();
    const std::vector<double> data = {0.5, 0.5, 0.0, 0.75, 1.5, 0.2, 0.2, 1.0};
    const int grid_rows[] = {1, 1, 0, 0};
    KIV_VPath_run(&wide, data.data(), grid_rows, 4, 1.0);
    ASSERT_EQ(wide.grid, kGridAB);

    KIV_VPath_contribution(&wide, data.data(), nullptr, 4, nullptr, 1.0);
    EXPECT_DOUBLE_EQ(wide.contribution[0], 1.0);
    EXPECT_DOUBLE_EQ(wide.contribution[1], 1.0 / 23.0);
    EXPECT_DOUBLE_EQ(wide.contribution[2], std::sqrt(1.5 * 1.5 + 0.2 * 0.2));  // outside: its norm
    EXPECT_EQ(wide.contribution[3], 0.0);                                       // at the ceiling

    // Listed, C is scored instead of marked; D, not listed, is scored too.
    // min = -8.5, max = 214/3, range 479/6.
    KIV_List list;
    KIV_initList(&list, 4);
    KIV_queue(&list, 2);
    KIV_VPath_contribution(&wide, data.data(), nullptr, 4, &list, 1.0);
    EXPECT_DOUBLE_EQ(wide.contribution[0], 1.0);
    EXPECT_DOUBLE_EQ(wide.contribution[1], 347.0 / 479.0);
    EXPECT_DOUBLE_EQ(wide.contribution[2], 6.0 / 479.0);
    EXPECT_DOUBLE_EQ(wide.contribution[3], 196.0 / 479.0);
    KIV_freeList(&list);

    // Listed, D ends at the ceiling with 0; C, not listed, is outside again.
    KIV_List listed_d;
    KIV_initList(&listed_d, 4);
    KIV_queue(&listed_d, 3);
    KIV_VPath_contribution(&wide, data.data(), nullptr, 4, &listed_d, 1.0);
    EXPECT_DOUBLE_EQ(wide.contribution[2], std::sqrt(1.5 * 1.5 + 0.2 * 0.2));
    EXPECT_EQ(wide.contribution[3], 0.0);
    KIV_freeList(&listed_d);
}

// Three objectives, theta 3: the column parity decides between adding the
// neighbours' mean and subtracting their count.  P = (0.5, 0, 0.5) builds the
// grid; Q = (0.5, 0.5, 0.5) is scored against it without being drawn.
//   P: 6 + 8 + 5 + 20 + 16 + 20 + 5 + 8 + 6 = 94
//   Q: 6 + 10 + 2 + 20 + 16 + 20 + 2 + 10 + 6 = 92
// min = 91, max = 94: P -> 1, Q -> 1/3.
TEST(VPath, ThreeObjectiveCellTermsUseColumnParity) {
    KIV_VPath path;
    testing::internal::CaptureStdout();
    KIV_VPath_alloc(&path, 5, 2, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "par-objs 3, x 9, y 3, theta 3\n");
    const std::vector<double> data = {0.5, 0.0, 0.5, 0.5, 0.5, 0.5};
    const int mask[] = {1, 0};
    KIV_VPath_run(&path, data.data(), mask, 2, 1.0);
    const std::vector<int> grid = {
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
        1,  -1, -1, 1,  1,  1,  -1, -1, 1,   //
        0,  1,  1,  0,  0,  0,  1,  1,  0,   //
    };
    EXPECT_EQ(path.grid, grid);
    KIV_VPath_contribution(&path, data.data(), nullptr, 2, nullptr, 1.0);
    EXPECT_DOUBLE_EQ(path.contribution[0], 1.0);
    EXPECT_DOUBLE_EQ(path.contribution[1], 1.0 / 3.0);
}

TEST_F(TwoObjectives, UpdateRemovesAndRestoresPointsWithTheirOutsideMarks) {
    const std::vector<double> data = {0.5, 0.5, 0.0, 0.75};
    KIV_VPath_run(&path, data.data(), nullptr, 2, 1.0);

    // Removing A is the same as building from B alone.
    KIV_VPath_update(&path, kA.data(), -1, 1.0);
    KIV_VPath expected;
    testing::internal::CaptureStdout();
    KIV_VPath_alloc(&expected, 2, 2, 2);
    testing::internal::GetCapturedStdout();
    const int only_b[] = {0, 1};
    KIV_VPath_run(&expected, data.data(), only_b, 2, 1.0);
    EXPECT_EQ(path.grid, expected.grid);

    // Removing B too leaves every column outside; adding both back restores all.
    KIV_VPath_update(&path, kB.data(), -1, 1.0);
    EXPECT_EQ(path.grid, std::vector<int>(16, -1));
    KIV_VPath_update(&path, kB.data(), +1, 1.0);
    EXPECT_EQ(path.grid, expected.grid);
    KIV_VPath_update(&path, kA.data(), +1, 1.0);
    EXPECT_EQ(path.grid, kGridAB);

    // Remove then re-add the same point; a point above the ceiling changes nothing.
    KIV_VPath_update(&path, kB.data(), -1, 1.0);
    KIV_VPath_update(&path, kB.data(), +1, 1.0);
    EXPECT_EQ(path.grid, kGridAB);
    const double above[] = {0.2, 1.5};
    KIV_VPath_update(&path, above, -1, 1.0);
    EXPECT_EQ(path.grid, kGridAB);
}

TEST_F(TwoObjectives, PruningOrder) {
    // Z reaches the ceiling (score 0), C lies above it (its norm, above 1):
    // C goes first, then the larger of A and B, then the other; Z stays.
    const std::vector<double> data = {1.0, 0.2, 0.5, 0.5, 0.0, 0.75, 1.5, 0.2};
    KIV_VPath four;
    testing::internal::CaptureStdout();
    KIV_VPath_alloc(&four, 1, 4, 2);
    testing::internal::GetCapturedStdout();
    std::vector<int> mask = {1, 1, 1, 1};
    KIV_VPath_prune(&four, data.data(), mask.data(), 4, 2, 1.0);
    EXPECT_EQ(mask, (std::vector<int>{1, 0, 1, 0}));  // A (score 1) went before B
    KIV_VPath_prune(&four, data.data(), mask.data(), 4, 3, 1.0);
    EXPECT_EQ(mask, (std::vector<int>{1, 0, 0, 0}));
    KIV_VPath_prune(&four, data.data(), mask.data(), 4, 4, 1.0);  // nothing to remove
    EXPECT_EQ(mask, (std::vector<int>{1, 0, 0, 0}));

    // Equal largest scores: the highest index goes.
    const std::vector<double> twins = {0.5, 0.5, 0.0, 0.75, 0.5, 0.5};
    KIV_VPath three;
    testing::internal::CaptureStdout();
    KIV_VPath_alloc(&three, 2, 3, 2);
    testing::internal::GetCapturedStdout();
    std::vector<int> m3 = {1, 1, 1};
    KIV_VPath_prune(&three, twins.data(), m3.data(), 3, 2, 1.0);
    EXPECT_EQ(m3, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(three.contribution[0], three.contribution[2]);
}

TEST_F(TwoObjectives, WritesTheBottomRowFirst) {
    const std::vector<double> data = {0.5, 0.5, 0.0, 0.75};
    KIV_VPath_run(&path, data.data(), nullptr, 2, 1.0);
    const std::string expected =
        "# 4 4\n"
        "1.00 0.00 0.00 0.00 \n"
        "1.00 2.00 2.00 1.00 \n"
        "-1.00 -1.00 -1.00 1.00 \n"
        "-1.00 -1.00 -1.00 -1.00 \n";
    kiv_test::TempDir dir;
    KIV_VPath_write(&path, dir.file("grid.out").c_str());
    EXPECT_EQ(dir.read("grid.out"), expected);
    testing::internal::CaptureStdout();
    KIV_VPath_write(&path, "stdout");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

    const std::string missing = dir.file("no/such/dir/grid.out");
    try {
        KIV_VPath_write(&path, missing.c_str());
        ADD_FAILURE();
    } catch (const kiv::FatalError& e) {
        EXPECT_EQ(e.what(), "Error to open file " + missing + "\n");
    }
    try {
        KIV_VPath_write(&path, "/dev/full");
        ADD_FAILURE();
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error to write file /dev/full\n");
    }
}

TEST(VPath, Sizing) {
    KIV_VPath path;
    testing::internal::CaptureStdout();
    KIV_VPath_alloc(&path, 3, 10, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "par-objs 3, x 30, y 10, theta 10\n");
    EXPECT_EQ(path.x, 30);
    EXPECT_EQ(path.y, 10);
    EXPECT_EQ(path.grid.size(), 300u);
    EXPECT_EQ(path.contribution.size(), 10u);
    KIV_VPath_free(&path);
    KIV_VPath_free(&path);
    EXPECT_TRUE(path.grid.empty());
    EXPECT_EQ(path.theta, 0);

    struct Case {
        int resolution, rows, nobj;
        const char* message;
    };
    const Case cases[] = {
        {1, 2, 2, "Error, not enough resolution.\nn 1, x 2, y 2, theta 2\n"},
        {5, 1, 4, "Error, not enough resolution.\nn 6, x 0, y 0, theta 0\n"},
        {0, 10, 2, "Error, not enough resolution.\nn 1, x 0, y 0, theta 0\n"},
        {-3, 10, 2, "Error, not enough resolution.\nn 1, x -30, y -30, theta -30\n"},
        {10, 5, 1, "Error, dimension must be greather or equal than two.\n"},
        {10, 5, 0, "Error, dimension must be greather or equal than two.\n"},
        {-3, -10, 2, "Error, rows and resolution must be positive (rows -10, resolution -3).\n"},
        {100000, 100000, 2, "Error, not enough memory."},
    };
    for (const Case& c : cases) {
        KIV_VPath p;
        testing::internal::CaptureStdout();
        try {
            KIV_VPath_alloc(&p, c.resolution, c.rows, c.nobj);
            ADD_FAILURE() << c.resolution << " " << c.rows << " " << c.nobj;
        } catch (const kiv::FatalError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(p.grid.empty());
    }
}

}  // namespace

namespace {

TEST(VPath, ScoringAndPruningAllocateNothing) {
    KIV_VPath path;
    testing::internal::CaptureStdout();
    KIV_VPath_alloc(&path, 4, 6, 3);
    testing::internal::GetCapturedStdout();
    const std::vector<double> data = {0.1, 0.2, 0.9, 0.5, 0.5, 0.5, 0.9, 0.1, 0.3,
                                      0.0, 1.0, 0.4, 0.3, 0.3, 0.8, 0.7, 0.6, 0.0};
    std::vector<int> mask(6, 1);
    kiv_test::AllocationCounter counter;
    KIV_VPath_run(&path, data.data(), mask.data(), 6, 1.0);
    KIV_VPath_contribution(&path, data.data(), mask.data(), 6, nullptr, 1.0);
    KIV_VPath_update(&path, data.data(), -1, 1.0);
    KIV_VPath_update(&path, data.data(), +1, 1.0);
    KIV_VPath_prune(&path, data.data(), mask.data(), 6, 3, 1.0);
    EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
