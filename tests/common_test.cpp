/*
 * Exercises the problem and population layer of the framework against results worked out by hand.
 * Most tests set up a KIV_MOP first, because a population takes its row widths from nvar, nobj and
 * ncon, then allocate a KIV_Population and run an operation on it. Rows are stored flat, with the
 * mu parents first and the offspring after them, so row i of a matrix begins at i times its width.
 * A problem with one variable serves where single rows must be traced, and the built-in one where
 * evaluation and printed text matter. Output is captured around calls that print.
 */
#include <kiv/framework/common.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/list.h>
#include <kiv/lib/random.h>
#include "tests/support/support.h"

namespace {

// One variable and one objective per row, so a row is identified by its values.
void ident_eval(KIV_MOP* mop, double* f, const double* x) {
    f[0] = 10 * x[0];
    // The objective function raises the counter itself, so feval tells the tests how many rows
    // were really evaluated.
    mop->feval += 1;
}

// Two constraints of the identity row: g1 = f - 5 (f <= 5), g2 = 0.2 - x.
void ident_con(KIV_MOP* mop, double* g, const double* f, const double* x) {
    g[0] = f[0] - 5.0;
    // A row of g has room for ncon values, so with one constraint a write to g[1] would land in
    // the next row.
    if (mop->ncon > 1) g[1] = 0.2 - x[0];
}

// The bounds hold one entry, matching nvar 1. A test that raises nvar afterwards can still
// allocate, but must extend the bounds before it draws variables.
KIV_MOP ident_problem(int ncon = 0) {
    KIV_MOP mop;
    mop.nvar = 1;
    mop.nobj = 1;
    mop.ncon = ncon;
    mop.xmin = {0.0};
    mop.xmax = {1.0};
    mop.f = ident_eval;
    if (ncon > 0) mop.con = ident_con;
    mop.name = "IDENT";
    return mop;
}

// Rows i hold var i, obj 10 i; the side vectors hold i and 100 + i.
void fill_rows(KIV_Population* pop, std::vector<int>* iv, std::vector<double>* dv) {
    // The side vectors cover parents and offspring alike, because the row operations index them
    // with the same row numbers as var and obj.
    iv->resize(pop->size);
    dv->resize(pop->size);
    for (int i = 0; i < pop->size; ++i) {
        // Using i directly as the index works only because nvar and nobj are 1; a wider problem
        // would need i times the width.
        pop->var[i] = i;
        pop->obj[i] = 10 * i;
        (*iv)[i] = i;
        (*dv)[i] = 100 + i;
    }
}

TEST(BuiltinProblem, RecordAndEvaluation) {
    KIV_MOP mop;
    myMOP_alloc(&mop);
    EXPECT_EQ(mop.nvar, 2);
    EXPECT_EQ(mop.nobj, 2);
    EXPECT_EQ(mop.ncon, 0);
    EXPECT_EQ(mop.npos, 0);
    EXPECT_EQ(mop.xmin, (std::vector<double>{0, 0}));
    EXPECT_EQ(mop.xmax, (std::vector<double>{1, 1}));
    EXPECT_EQ(mop.name, "WING_DESIGN");
    EXPECT_EQ(mop.coding, 1);
    EXPECT_EQ(mop.feval, 0);
    // This must stop the test on failure, since the pointer is called a few lines below.
    ASSERT_EQ(mop.f, &myMOP_eval);

    const double x[2] = {0.25, 0.9};
    double f[2] = {-1, -1};
    mop.f(&mop, f, x);
    // Both results can be had from x[0] alone: 0.25 squared is 0.0625 and (0.25 - 1) squared is
    // 0.5625. These numbers are exact in binary, so plain equality is enough.
    EXPECT_EQ(f[0], 0.0625);
    EXPECT_EQ(f[1], 0.5625);
    EXPECT_EQ(mop.feval, 1);
}

TEST(Population, AllocSizesAndZeros) {
    KIV_MOP mop = ident_problem();
    mop.nvar = 3;
    mop.nobj = 2;
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 4, 6);
    // 4 parents and 6 offspring make 10 rows, hence 10 * 3 variables and 10 * 2 objectives.
    // Without constraints g takes no space.
    EXPECT_EQ(pop.size, 10);
    EXPECT_EQ(pop.var, std::vector<double>(30, 0.0));
    EXPECT_EQ(pop.obj, std::vector<double>(20, 0.0));
    EXPECT_TRUE(pop.g.empty());

    KIV_MOP con = ident_problem(2);
    KIV_Population pc;
    KIV_Population_alloc(&pc, &con, 2, 2);
    // 4 rows of 2 constraints need 8 values, while gtmp holds a single row.
    EXPECT_EQ(pc.g, std::vector<double>(8, 0.0));
    EXPECT_EQ(pc.gtmp.size(), 2u);

    KIV_Population_free(&pop);
    // The second call checks that a freed population is left in a state that can be freed again.
    KIV_Population_free(&pop);
    EXPECT_TRUE(pop.var.empty());
    EXPECT_EQ(pop.size, 0);
}

TEST(Population, InitRealAndBinary) {
    for (int coding : {1, 0}) {
        KIV_MOP mop;
        myMOP_alloc(&mop);
        mop.coding = coding;
        KIV_Population pop;
        KIV_Population_alloc(&pop, &mop, 50, 50);
        KIV_Rand rand;
        KIV_Rand_alloc(&rand, nullptr, 7);
        testing::internal::CaptureStdout();
        KIV_Population_init(&pop, &rand, &mop);
        // Flushing brings text still held in the C library's buffer into the capture before it is
        // read.
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string head = std::string("Random inicialization of population.\nmu 50, var 2, obj 2\n") +
                                 (coding == 1 ? "Codificacion real\n" : "Codificacion binaria\n");
        EXPECT_EQ(out, head);
        // One evaluation for each of the 50 parents and none for the 50 offspring.
        EXPECT_EQ(mop.feval, 50);
        // Records whether a value strictly between the bounds was seen: real coding must produce
        // at least one in its 100 draws, binary coding none.
        bool fractional = false;
        for (int i = 0; i < 50; ++i) {
            for (int j = 0; j < 2; ++j) {
                const double x = pop.var[2 * i + j];
                EXPECT_GE(x, 0.0);
                EXPECT_LE(x, 1.0);
                if (coding == 0) {
                    EXPECT_TRUE(x == 0.0 || x == 1.0) << x;
                }
                if (x != 0.0 && x != 1.0) fractional = true;
            }
            // Exact comparison works because the objective is the same product of the same stored
            // value.
            EXPECT_EQ(pop.obj[2 * i], pop.var[2 * i] * pop.var[2 * i]);
        }
        EXPECT_EQ(fractional, coding == 1);
        // The offspring rows are not touched.
        for (int i = 100; i < 200; ++i) EXPECT_EQ(pop.var[i], 0.0);
    }
}

// A second generator with the same seed replays the draws. Equal sequences show that init takes
// one number per variable, row after row, with no draw in between: k = 4 is variable 0 of row 2.
// Any change to this order would alter the results obtained from a given seed.
TEST(Population, InitDrawOrderIsRowByRow) {
    KIV_MOP mop;
    myMOP_alloc(&mop);
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 3, 3);
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, 99);
    testing::internal::CaptureStdout();
    KIV_Population_init(&pop, &rand, &mop);
    testing::internal::GetCapturedStdout();
    KIV_Rand ref;
    KIV_Rand_alloc(&ref, nullptr, 99);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(pop.var[k], KIV_Rand_real1(&ref, 0.0, 1.0)) << k;
}

TEST(Population, CopyAndSwapMoveRowsAndSideVectors) {
    KIV_MOP mop = ident_problem(1);
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 2, 2);
    std::vector<int> iv;
    std::vector<double> dv;
    fill_rows(&pop, &iv, &dv);
    pop.g = {0.5, 1.5, 2.5, 3.5};

    // Rows 0 and 3 trade places, and the constraints and both side vectors must move with them, or
    // a row would be paired with another row's data.
    KIV_Population_swap(&pop, iv.data(), dv.data(), &mop, 0, 3);
    EXPECT_EQ(pop.var, (std::vector<double>{3, 1, 2, 0}));
    EXPECT_EQ(pop.obj, (std::vector<double>{30, 10, 20, 0}));
    EXPECT_EQ(pop.g, (std::vector<double>{3.5, 1.5, 2.5, 0.5}));
    EXPECT_EQ(iv, (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(dv, (std::vector<double>{103, 101, 102, 100}));

    // The first index is the target and the second the source, so row 1 becomes a copy of row 2.
    // Null stands for a side vector to leave out, which is why dv still holds 101 in row 1.
    KIV_Population_copy(&pop, iv.data(), nullptr, &mop, 1, 2);
    EXPECT_EQ(pop.var, (std::vector<double>{3, 2, 2, 0}));
    EXPECT_EQ(pop.g, (std::vector<double>{3.5, 2.5, 2.5, 0.5}));
    EXPECT_EQ(iv, (std::vector<int>{3, 2, 2, 0}));
    EXPECT_EQ(dv, (std::vector<double>{103, 101, 102, 100}));

    const auto before = pop.var;
    // Equal source and target must leave the variables as they were.
    KIV_Population_swap(&pop, iv.data(), dv.data(), &mop, 2, 2);
    KIV_Population_copy(&pop, iv.data(), dv.data(), &mop, 0, 0);
    EXPECT_EQ(pop.var, before);
}

TEST(Population, SurviveFillsVacatedParentRowsInOrder) {
    struct Case {
        int mu;
        // One flag per row, parents first. Each case here keeps exactly mu rows, as survive needs
        // to fill all parent places.
        std::vector<int> keep;
        std::vector<int> rows;  // original row now held by each row
    };
    // In the first case parents 1 and 3 are dropped and offspring 5 and 6 kept. Row 1 trades with
    // row 5 and row 3 with row 6, both sides taken in ascending order, so the dropped parents end
    // up in the offspring rows.
    const Case cases[] = {
        {4, {1, 0, 1, 0, 0, 1, 1, 0}, {0, 5, 2, 6, 4, 1, 3, 7}},
        {2, {0, 0, 1, 1}, {2, 3, 0, 1}},      // every offspring wins
        {2, {1, 1, 0, 0}, {0, 1, 2, 3}},      // every parent stays
    };
    for (const Case& c : cases) {
        KIV_MOP mop = ident_problem();
        KIV_Population pop;
        KIV_Population_alloc(&pop, &mop, c.mu, c.mu);
        std::vector<int> iv;
        std::vector<double> dv;
        fill_rows(&pop, &iv, &dv);
        KIV_List survivors, vacancies;
        // As many as mu rows can change places, as in the second case, where both parents leave
        // and both offspring move in.
        KIV_initList(&survivors, c.mu + 1);
        KIV_initList(&vacancies, c.mu + 1);
        KIV_Population_survive(&pop, iv.data(), dv.data(), &mop, &survivors, &vacancies, c.keep.data());
        // The offspring rows are checked as well, which shows that rows are exchanged and none is
        // overwritten.
        for (int i = 0; i < pop.size; ++i) {
            EXPECT_EQ(pop.var[i], c.rows[i]) << "row " << i;
            EXPECT_EQ(pop.obj[i], 10 * c.rows[i]);
            EXPECT_EQ(iv[i], c.rows[i]);
            EXPECT_EQ(dv[i], 100 + c.rows[i]);
        }
    }
}

TEST(Population, SurviveWithTooFewKeptRowsIsFatal) {
    KIV_MOP mop = ident_problem();
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 4, 4);
    KIV_List survivors, vacancies;
    KIV_initList(&survivors, 5);
    KIV_initList(&vacancies, 5);
    // Only three rows are kept for four parent places: parent 1 leaves and no offspring is there
    // to replace it, so one place stays empty.
    const int keep[8] = {1, 0, 1, 1, 0, 0, 0, 0};
    try {
        // Null side vectors are accepted here, as the population may have none.
        KIV_Population_survive(&pop, nullptr, nullptr, &mop, &survivors, &vacancies, keep);
        FAIL() << "no error";
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error in KIV_Population_survive, parent places left empty: 1\n");
    }
}

TEST(Population, WriteNamesAndContent) {
    kiv_test::TempDir dir;
    KIV_MOP mop;
    myMOP_alloc(&mop);
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 2, 2);
    // The rows of nines are offspring; they must not turn up in the files.
    pop.var = {0.5, 2, 0.25, 1, 9, 9, 9, 9};
    pop.obj = {1, 2, 3, 4, 9, 9, 9, 9};
    const std::string prefix = dir.file("A_R");
    // The number is padded to two digits, so 7 gives 07; 0 leaves it out and 123 is written in
    // full.
    KIV_Population_write(&pop, nullptr, &mop, prefix.c_str(), 7);
    KIV_Population_write(&pop, nullptr, &mop, prefix.c_str(), 0);
    KIV_Population_write(&pop, nullptr, &mop, prefix.c_str(), 123);
    const std::string pos = "# 2 2\n5.000000e-01 2.000000e+00 \n2.500000e-01 1.000000e+00 \n";
    const std::string pof = "# 2 2\n1.000000e+00 2.000000e+00 \n3.000000e+00 4.000000e+00 \n";
    for (const char* tag : {"07", "", "123"}) {
        EXPECT_EQ(dir.read(std::string("A_R") + tag + ".pos"), pos) << tag;
        EXPECT_EQ(dir.read(std::string("A_R") + tag + ".pof"), pof) << tag;
    }

    const int filter[2] = {0, 1};
    testing::internal::CaptureStdout();
    // The name stdout sends both tables to standard output, variables first. The filter keeps
    // parent 1 only, and the row count in each header drops to 1 accordingly.
    KIV_Population_write(&pop, filter, &mop, "stdout", 3);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# 1 2\n2.500000e-01 1.000000e+00 \n# 1 2\n3.000000e+00 4.000000e+00 \n");
}

TEST(Constraints, EvalAndViolation) {
    KIV_MOP mop = ident_problem(2);
    double f = 0.0;
    double g[2] = {9, 9};
    const double x = 0.7;
    // With x = 0.7 the objective is 7, so g1 = 7 - 5 = 2 is violated and g2 = 0.2 - 0.7 = -0.5 is
    // met.
    KIV_MOP_eval(&mop, &f, g, &x);
    EXPECT_EQ(f, 7.0);
    EXPECT_EQ(g[0], 2.0);
    EXPECT_DOUBLE_EQ(g[1], -0.5);
    EXPECT_EQ(mop.feval, 1);  // the constraints count no evaluation

    // Only positive values violate; zero is on the boundary and feasible.
    const struct {
        std::vector<double> g;
        double cv;
    } cases[] = {{{}, 0.0}, {{-1, 0}, 0.0}, {{0.5, -3}, 0.5}, {{0.5, 2}, 2.5}, {{-0.0, 1e-300}, 1e-300}};
    // Positive values are added up, so 0.5 and 2 give 2.5, while the -3 beside 0.5 earns no
    // credit. The 1e-300 case shows that no tolerance is applied.
    for (const auto& c : cases) EXPECT_EQ(KIV_MOP_violation(c.g.data(), static_cast<int>(c.g.size())), c.cv);
    // A comparison with NaN is false, so a plain sum over the positive values would call this row
    // feasible. The result must be NaN instead.
    const double undefined[2] = {-1.0, std::nan("")};
    EXPECT_TRUE(std::isnan(KIV_MOP_violation(undefined, 2)));

    // Unconstrained: no constraint function is called and g may be null.
    KIV_MOP plain = ident_problem();
    KIV_MOP_eval(&plain, &f, nullptr, &x);
    EXPECT_EQ(f, 7.0);
}

TEST(Constraints, InitFillsAndWriteSavesTheConstraintRows) {
    kiv_test::TempDir dir;
    KIV_MOP mop = ident_problem(2);
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 3, 1);
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, 5);
    testing::internal::CaptureStdout();
    KIV_Population_init(&pop, &rand, &mop);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(pop.g[2 * i], 10 * pop.var[i] - 5.0) << i;
        EXPECT_DOUBLE_EQ(pop.g[2 * i + 1], 0.2 - pop.var[i]) << i;
    }

    // Known values replace the random ones so that the file text can be predicted; the last row is
    // the offspring.
    pop.var = {0.1, 0.4, 0.9, 9};
    pop.obj = {1, 4, 9, 9};
    pop.g = {-4, 0.1, -1, -0.2, 4, -0.7, 9, 9};
    // Row 1 is left out, and the objective and constraint files must agree on which rows they
    // hold.
    const int filter[3] = {1, 0, 1};
    const std::string prefix = dir.file("A_R");
    KIV_Population_write(&pop, filter, &mop, prefix.c_str(), 2);
    EXPECT_EQ(dir.read("A_R02.pof"), "# 2 1\n1.000000e+00 \n9.000000e+00 \n");
    // The file stores the signed constraint values as they are, not the summed violation.
    EXPECT_EQ(dir.read("A_R02.pcv"), "# 2 2\n-4.000000e+00 1.000000e-01 \n4.000000e+00 -7.000000e-01 \n");

    // Reading a population back evaluates its constraints too.
    dir.write("p.txt", "# 1 1\n0.3\n");
    testing::internal::CaptureStdout();
    KIV_Population_init_from_file(&pop, &mop, dir.file("p.txt").c_str(), 0);
    testing::internal::GetCapturedStdout();
    // The value 0.3 read into row 0 gives 3 - 5 = -2 and 0.2 - 0.3 = -0.1.
    EXPECT_DOUBLE_EQ(pop.g[0], -2.0);
    EXPECT_DOUBLE_EQ(pop.g[1], -0.1);

    // An unconstrained problem writes no constraint file.
    KIV_MOP plain = ident_problem();
    // The population still carries constraint values here; the problem passed to write decides
    // whether they are saved.
    KIV_Population_write(&pop, nullptr, &plain, dir.file("B_R").c_str(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("B_R01.pof")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("B_R01.pcv")));
    KIV_Rand_free(&rand);
}

TEST(Population, InitFromFileFillsRowsFromStart) {
    kiv_test::TempDir dir;
    dir.write("p.txt", "# 2 2\n0.5 0\n0.1 1\n");
    KIV_MOP mop;
    myMOP_alloc(&mop);
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 4, 4);
    const std::string path = dir.file("p.txt");
    testing::internal::CaptureStdout();
    // Start 1 puts the two rows of the file into rows 1 and 2, which are var[2] to var[5]. The
    // return value is the number of rows read.
    const int n = KIV_Population_init_from_file(&pop, &mop, path.c_str(), 1);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out, "mu 4, var 2, obj 2\nReading population from file " + path + ".\nmu 4, size 2, var 2, obj 2\n");
    EXPECT_EQ((std::vector<double>(pop.var.begin(), pop.var.begin() + 8)),
              (std::vector<double>{0, 0, 0.5, 0, 0.1, 1, 0, 0}));
    EXPECT_EQ(pop.obj[2], 0.25);
    // The product is written out because 0.1 * 0.1 in floating point need not equal the literal
    // 0.01.
    EXPECT_EQ(pop.obj[4], 0.1 * 0.1);
    EXPECT_EQ(pop.obj[0], 0.0);
    // Only the rows that came from the file are evaluated.
    EXPECT_EQ(mop.feval, 2);
}

TEST(Population, InitFromFileSetsTheWidthOfAPopulationWithoutVariables) {
    kiv_test::TempDir dir;
    dir.write("p.txt", "# 2 2\n0.5 0\n0.1 1\n");
    KIV_MOP mop;
    myMOP_alloc(&mop);
    // With no variables at allocation the width is unknown until the file header supplies it.
    mop.nvar = 0;
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 3, 3);
    testing::internal::CaptureStdout();
    const int n = KIV_Population_init_from_file(&pop, &mop, dir.file("p.txt").c_str(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(mop.nvar, 2);
    // The reader had no matrix to place rows in and stored them from row 0.
    ASSERT_EQ(pop.var.size(), 12u);
    EXPECT_EQ(pop.var[0], 0.5);
    EXPECT_EQ(pop.var[2], 0.1);
    EXPECT_EQ(pop.obj[0], 0.25);
    EXPECT_EQ(pop.obj[2], 0.1 * 0.1);
    EXPECT_EQ(pop.vtmp.size(), 2u);
}

// A population without parent rows has no room for any row of the file (the
// reader takes a capacity of 0 as no limit, which would write past the rows).
TEST(Population, InitFromFileIntoAnEmptyPopulationIsASpaceError) {
    kiv_test::TempDir dir;
    dir.write("p.txt", "# 2 2\n0.5 0\n0.1 1\n");
    const std::string path = dir.file("p.txt");
    // With nvar 2 the width is known beforehand, with 0 it comes from the file; both paths must
    // refuse.
    for (int nvar : {2, 0}) {
        KIV_MOP mop;
        myMOP_alloc(&mop);
        mop.nvar = nvar;
        KIV_Population pop;
        KIV_Population_alloc(&pop, &mop, 0, 0);
        testing::internal::CaptureStdout();
        try {
            KIV_Population_init_from_file(&pop, &mop, path.c_str(), 0);
            // Unlike FAIL, this does not leave the function, so the capture below is still ended.
            // Otherwise the next pass would start a second capture, which GoogleTest does not
            // allow.
            ADD_FAILURE() << "no error with nvar " << nvar;
        } catch (const kiv::FatalError& e) {
            EXPECT_EQ(e.what(), "Error, not enough space " + path + " 2 vs 0.\n");
        }
        testing::internal::GetCapturedStdout();
        // The refusal has to come before any row is evaluated.
        EXPECT_EQ(mop.feval, 0);
    }
}

TEST(Population, AllocBeyondAnIntRowCountIsAnAllocationFailure) {
    KIV_MOP mop;
    myMOP_alloc(&mop);
    KIV_Population pop;
    // The sum of 4000000000 rows exceeds the largest 32-bit int, 2147483647, so it must be caught
    // before it is used as a size.
    EXPECT_THROW(KIV_Population_alloc(&pop, &mop, 2000000000, 2000000000), std::bad_alloc);
}

}  // namespace
