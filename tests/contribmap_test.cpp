/*
 * Runs the built programs contribmap and contribmap2 in a temporary directory and compares exit
 * status, printed text and grid files with exact expectations. A test writes front.txt first, then
 * starts the program with that directory as its working directory, so the relative file names in
 * the arguments and outputs resolve there. The small three-point front has a result worked out by
 * hand and shared as constants; the larger front is checked only for agreement between the output
 * before and after the update. Failing runs must return 1 and put their message in the same
 * captured output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using kiv_test::run_program;
using kiv_test::TempDir;

// A = (1, 0), B = (0.5, 0.5), C = (0, 1) with theta 3: rows round(2 (1 - v)).
// A and C reach the ceiling 1 and score 0; B's cells are
//   (1,0) 2+2+10/3, (1,1) 6+2+2, (1,2) 2+2+10/3 -> 74/3, normalized to 1.
constexpr const char* kFront = "# 3 2\n1 0\n0.5 0.5\n0 1\n";
// The middle column belongs to B: its 3 sits in the middle row, because round(2 (1 - 0.5)) = 1.
// The scores are the raw sums divided by the largest, so 74/3 becomes 1.
constexpr const char* kPrinted =
    "1\t-1\t1\t\n"
    "1\t3\t1\t\n"
    "1\t0\t1\t\n"
    "c[0] = 0.000000, : ( 1.000000 0.000000 )\n"
    "c[1] = 1.000000, : ( 0.500000 0.500000 )\n"
    "c[2] = 0.000000, : ( 0.000000 1.000000 )\n";
// The file holds the rows in the opposite order to the printed grid: the row with -1 is printed
// first but stored last. Values have two decimals and a trailing space, which the exact comparison
// includes.
constexpr const char* kGridFile = "# 3 3\n1.00 0.00 1.00 \n1.00 3.00 1.00 \n1.00 -1.00 1.00 \n";

TEST(Contribmap, PrintsTheGridTopFirstAndTheScores) {
    TempDir dir;
    dir.write("front.txt", kFront);
    const auto r = run_program("contribmap", {"front.txt", "1"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("par-objs 1, x 3, y 3, theta 3\n") + kPrinted);
    EXPECT_EQ(dir.read("matrix_fin.out"), kGridFile);
}

// The printed block must appear twice, once on each side of the "update..." line, and the two grid
// files must match the same constant. A cell left changed by the update would show in the second
// copy.
TEST(Contribmap2, UpdateGivesBackTheSameGridAndScores) {
    TempDir dir;
    dir.write("front.txt", kFront);
    const auto r = run_program("contribmap2", {"front.txt", "1"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("par-objs 1, x 3, y 3, theta 3\n") + kPrinted + "update...\n" + kPrinted);
    EXPECT_EQ(dir.read("matrix_fin.out"), kGridFile);
    EXPECT_EQ(dir.read("matrix_fin2.out"), kGridFile);
}

// A larger three-objective front whose last point is the highest path of
// every column: removing it marks whole columns outside down to the next
// path, and adding it back must clear those marks again.
TEST(Contribmap2, UpdateRepairsOutsideMarks) {
    std::string front = "# 12 3\n";
    for (int i = 0; i < 11; ++i) {
        const double a = 0.1 + 0.07 * i, b = 0.6 - 0.05 * i;
        front += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(0.5 * (a + b)) + "\n";
    }
    front += "2 2 2\n";  // the ceiling: above every other path
    TempDir dir;
    dir.write("front.txt", front);
    const auto r = run_program("contribmap2", {"front.txt", "2"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    // The check for npos has to stop the test here: npos + 10 would wrap round to 9 and the
    // comparison below would cut the text at a meaningless place.
    const std::size_t update = r.out.find("update...\n");
    ASSERT_NE(update, std::string::npos);
    // The sizing line is printed once, ahead of the first block, so it is skipped to make both
    // halves comparable. The 10 added to the update position is the length of "update...\n".
    const std::size_t first = r.out.find('\n') + 1;  // after the sizing line
    EXPECT_EQ(r.out.substr(first, update - first), r.out.substr(update + 10));
    EXPECT_EQ(dir.read("matrix_fin.out"), dir.read("matrix_fin2.out"));
}

TEST(Contribmap, RefusesBadInput) {
    struct Case {
        std::vector<std::string> args;
        std::string file;  // content of front.txt, or empty for none
        std::string out;
    };
    const std::string good = "# 3 2\n1 0\n0.5 0.5\n0 1\n";
    // The word "syntax" marks cases whose expected text contains the path of the program and so is
    // built inside the loop. Rows and columns in reader messages count from zero: the missing
    // second number of the second row is row 1, col 1. A resolution of -4 with 3 rows gives sizes
    // of -12.
    const Case cases[] = {
        {{"front.txt"}, good, "syntax"},
        {{"front.txt", "1", "2"}, good, "syntax"},
        {{"missing.txt", "1"}, "", "Error to open file missing.txt\n"},
        {{"front.txt", "1"}, "1 0\n0 1\n", "Error, missing head front.txt.\n"},
        {{"front.txt", "1"}, "# 3 2\n1 0\n0.5\n", "Error to read file front.txt in row 1, col 1\n"},
        {{"front.txt", "one"}, good, "Error, int_resolution must be a decimal integer: one.\n"},
        {{"front.txt", "0"}, good, "Error, not enough resolution.\nn 1, x 0, y 0, theta 0\n"},
        {{"front.txt", "-4"}, good, "Error, not enough resolution.\nn 1, x -12, y -12, theta -12\n"},
        {{"front.txt", "5"}, "# 3 1\n1\n2\n3\n", "Error, dimension must be greather or equal than two.\n"},
    };
    for (const char* program : {"contribmap", "contribmap2"}) {
        for (const Case& c : cases) {
            TempDir dir;
            if (!c.file.empty()) dir.write("front.txt", c.file);
            const auto r = run_program(program, c.args, dir.path());
            const std::string expected = c.out == "syntax" ? "Syntax: " + kiv_test::bin_path(program) +
                                                                 " pareto_front_file int_resolution\n"
                                                           : c.out;
            EXPECT_EQ(r.status, 1) << program << " " << expected;
            EXPECT_EQ(r.out, expected) << program;
        }
    }
    // Unwritable grid files.
    for (const char* file : {"matrix_fin.out", "matrix_fin2.out"}) {
        TempDir dir;
        dir.write("front.txt", good);
        // A directory that already has the output's name makes opening it for writing fail.
        // Earlier output is still printed, so only the end of the text is compared.
        std::filesystem::create_directory(dir.path() / file);
        const auto r = run_program("contribmap2", {"front.txt", "1"}, dir.path());
        EXPECT_EQ(r.status, 1);
        const std::string tail = std::string("Error to open file ") + file + "\n";
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    }
}

}  // namespace
