/*
 * Checks the qualind program, and in one test volcalc, from the outside: it runs them on tiny run
 * files and compares exit status, printed text and result files with values that can be worked out
 * by hand. A shared fixture writes a three-run series and a reference set, and the tests add
 * whatever other files they need before they start a program. Arguments name a file or a prefix
 * relative to the fixture's directory, so the expected messages are the same wherever that
 * directory lies. Most expectations are whole strings, so a change of wording, spacing or number
 * format in the programs shows up here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

// GoogleTest builds a new fixture for each test, so a result file, constraint file or overwritten
// input left by one test cannot reach the next. Runs within one test do share the directory.
struct Qualind : ::testing::Test {
    kiv_test::TempDir dir;
    Qualind() {
        std::filesystem::create_directories(dir.path() / "res");
        // Hypervolumes against (4, 4): 6, 9 and 6 (the last has a dominated row).
        dir.write("res/P_R01.pof", "# 3 2\n1 3\n2 2\n3 1\n");
        // (3, 3) is dominated by (1, 1), so the 9 is the 3 by 3 square between (1, 1) and (4, 4)
        // alone.
        dir.write("res/P_R02.pof", "# 2 2\n1 1\n3 3\n");
        dir.write("res/P_R03.pof", "# 4 2\n1 3\n2 2\n3 1\n3 3\n");
        // The zeros suit the distance indicators and the additive epsilon, but the multiplicative
        // one refuses them; its valid case needs a set of its own.
        dir.write("ref.txt", "# 2 2\n0 0\n2 0\n");
    }
    // Starts qualind inside the fixture's directory, which is what lets the tests pass and expect
    // short names such as res/P.
    kiv_test::RunResult run(const std::vector<std::string>& args) {
        return kiv_test::run_program("qualind", args, dir.path());
    }
};

TEST_F(Qualind, UsageWithFewerThanThreeArguments) {
    const auto r = run({"HV", "res/P"});
    EXPECT_EQ(r.status, 1);
    const std::string program = kiv_test::bin_path("qualind");
    EXPECT_EQ(r.out, "\nSyntax: " + program +
                         " INDICATOR {file, prefix} number_of_runs [options...] \n\n"
                         "INDICATOR = {HV, GD, IGD, IGD+, DELTAP, SP, R2, EPS+, EPS*}\n"
                         "HV:        Hypervolume\n"
                         "GD:        Generational Distance\n"
                         "IGD:       Inverted Generational Distance\n"
                         "IGD+:      Modified Inverted Generational Distance\n"
                         "DELTAP:    Averaged Hausdorff Distance\n"
                         "SP:        Spacing\n"
                         "R2:        R2 Indicator\n"
                         "EPS+:      Additive Epsilon\n"
                         "EPS*:      Multiplicative Epsilon\n\n");
}

// The indicator's name may be typed in any case, yet the result file's suffix stays lower case.
// The 6 of run 1 adds up strips of width 1: heights 1, 2 and 3 below the reference value 4.
TEST_F(Qualind, HypervolumeOfASeriesInAnyCase) {
    for (const char* name : {"HV", "hv", "Hv"}) {
        const auto r = run({name, "res/P", "3", "4", "4"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out,
                  "1 res/P_R01.pof 6.000000\n2 res/P_R02.pof 9.000000\n3 res/P_R03.pof 6.000000\n"
                  "Data stored in res/P.hv\n");
        // The result file is itself a matrix file: a header with rows and columns, then one value
        // per run. Each value is followed by a space before the newline.
        EXPECT_EQ(dir.read("res/P.hv"), "# 3 1\n6.000000e+00 \n9.000000e+00 \n6.000000e+00 \n");
    }
}

// A result file that cannot be written is reported, never announced.
TEST_F(Qualind, AnnouncesOnlyAWrittenResultFile) {
    // A directory under the result's name makes opening it for writing fail for every user, root
    // included, which removing write permission would not.
    std::filesystem::create_directories(dir.path() / "res" / "P.hv");
    const auto r = run({"HV", "res/P", "3", "4", "4"});
    EXPECT_EQ(r.status, 1);
    // The values are printed before the result file is opened, so they still appear; only the
    // closing line changes from the announcement to the error.
    EXPECT_EQ(r.out, "1 res/P_R01.pof 6.000000\n2 res/P_R02.pof 9.000000\n3 res/P_R03.pof 6.000000\n"
                     "Error to open file res/P.hv\n");
}

TEST_F(Qualind, AFileNameMeansOneRunAndNoResultFile) {
    // The run count 5 has no effect here: the argument names an existing file, so that file is
    // read once and no _R01 to _R05 names are formed.
    const auto r = run({"hv", "res/P_R02.pof", "5", "4", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 res/P_R02.pof 9.000000\n");
    EXPECT_FALSE(dir.exists("res/P_R02.pof.hv"));
    // A single run of a series writes no file either.
    const auto one = run({"HV", "res/P", "1", "4", "4"});
    EXPECT_EQ(one.out, "1 res/P_R01.pof 6.000000\n");
    EXPECT_FALSE(dir.exists("res/P.hv"));
}

// A reference point that no point of a run beats gives that run 0, which
// reads like a result: both programs warn per file, on standard error only.
TEST_F(Qualind, HypervolumeWarnsOfRunsThatNoPointOfWhichBeatsTheReference) {
    // Against (2, 2) only run 2 has a point better in both objectives; run 1
    // touches the point, which is not better.
    const std::string warnings =
        "Warning, no point of res/P_R01.pof is better than the reference point.\n"
        "Warning, no point of res/P_R03.pof is better than the reference point.\n";
    // An empty out means that standard output is not compared, while err is compared in each case,
    // so an empty err demands silence.
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::string out, err;
    };
    // Against (2, 2), run 2 gets 1 from the unit square at (1, 1). In runs 1 and 3, (2, 2) equals
    // the reference point and the other rows are worse than it in at least one objective, so both
    // give 0.
    const Case cases[] = {
        {"qualind", {"HV", "res/P", "3", "2", "2"},
         "1 res/P_R01.pof 0.000000\n2 res/P_R02.pof 1.000000\n3 res/P_R03.pof 0.000000\nData stored in res/P.hv\n",
         warnings},
        {"qualind", {"HV", "res/P_R01.pof", "1", "2", "2"}, "1 res/P_R01.pof 0.000000\n",
         "Warning, no point of res/P_R01.pof is better than the reference point.\n"},
        {"qualind", {"HV", "res/P", "3", "4", "4"}, "", ""},
        {"volcalc", {"res/P", "3", "2", "2"}, "", warnings},
        {"volcalc", {"res/P", "3", "4", "4"}, "", ""},
    };
    for (const Case& c : cases) {
        // The trace reads args[3], so each case needs at least four arguments.
        SCOPED_TRACE(std::string(c.program) + " " + c.args[1] + " " + c.args[3]);
        const auto r = kiv_test::run_program(c.program, c.args, dir.path());
        // A warning does not make the run fail: the status stays 0 even when two of three files
        // give 0.
        EXPECT_EQ(r.status, 0);
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Qualind, DistanceIndicatorsAgainstAReferenceSet) {
    // Runs of one point each, (0, 0) and (1, 1); the reference set is (0, 0), (2, 0).
    dir.write("res/Q_R01.pof", "# 1 2\n0 0\n");
    dir.write("res/Q_R02.pof", "# 1 2\n1 1\n");
    struct Case {
        std::vector<std::string> args;
        std::string lines, file, content;
    };
    // DELTAP takes the larger of GD and IGD: run 1 has GD 0 and IGD sqrt 2, so it gives 1.414214.
    // The suffixes spell out the signs: igd+ writes .igd_plus and EPS* writes .eps_mult.
    const std::vector<Case> cases = {
        // d((0,0), ref) = 0; d((1,1), ref) = sqrt 2. IGD: ((0 + 2) / 2, (sqrt 2 + sqrt 2) / 2).
        {{"gd", "res/Q", "2", "1", "ref.txt"},
         "1 res/Q_R01.pof 0.000000\n2 res/Q_R02.pof 1.414214\n",
         "res/Q.gd",
         "# 2 1\n0.000000e+00 \n1.414214e+00 \n"},
        {{"Igd", "res/Q", "2", "1", "ref.txt"},
         "1 res/Q_R01.pof 1.000000\n2 res/Q_R02.pof 1.414214\n",
         "res/Q.igd",
         "# 2 1\n1.000000e+00 \n1.414214e+00 \n"},
        // p = 2: IGD of run 1 is sqrt((0 + 4) / 2).
        {{"deltap", "res/Q", "2", "2", "ref.txt"},
         "1 res/Q_R01.pof 1.414214\n2 res/Q_R02.pof 1.414214\n",
         "res/Q.deltap",
         "# 2 1\n1.414214e+00 \n1.414214e+00 \n"},
        // IGD+ of run 2: ((sqrt 2) + 1) / 2; of run 1: 0 (nothing is worse than a reference point).
        {{"igd+", "res/Q", "2", "ref.txt"},
         "1 res/Q_R01.pof 0.000000\n2 res/Q_R02.pof 1.207107\n",
         "res/Q.igd_plus",
         "# 2 1\n0.000000e+00 \n1.207107e+00 \n"},
        // EPS+: (0, 0) is in the set, (2, 0) weakly dominated; (1, 1) is 1 worse than both.
        {{"eps+", "res/Q", "2", "ref.txt"},
         "1 res/Q_R01.pof 0.000000\n2 res/Q_R02.pof 1.000000\n",
         "res/Q.eps_plus",
         "# 2 1\n0.000000e+00 \n1.000000e+00 \n"},
        // EPS* against (1, 2), (2, 1): (1, 3) and (3, 1) need 1.5; (1, 1) covers both.
        {{"EPS*", "res/P", "3", "pos.txt"},
         "1 res/P_R01.pof 1.500000\n2 res/P_R02.pof 1.000000\n3 res/P_R03.pof 1.500000\n",
         "res/P.eps_mult",
         "# 3 1\n1.500000e+00 \n1.000000e+00 \n1.500000e+00 \n"},
    };
    // EPS* divides objective values, so it gets a strictly positive set. It must be written before
    // the loop starts the programs.
    dir.write("pos.txt", "# 2 2\n1 2\n2 1\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 0);
        // The first line is the same for all cases because ref.txt and pos.txt are both 2 by 2; a
        // case with a set of another shape would need its own text here.
        EXPECT_EQ(r.out, "Reference set file: rows 2, columns 2\n" + c.lines + "Data stored in " + c.file + "\n");
        EXPECT_EQ(dir.read(c.file), c.content);
    }
}

TEST_F(Qualind, WrongArgumentCountsGiveTheSyntaxLine) {
    const std::string program = kiv_test::bin_path("qualind");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The syntax line repeats the indicator as typed. For the two columns of res/P, one reference
    // coordinate is too few and three are too many. In the last case, the option and its file are
    // not counted as arguments of the indicator.
    const std::vector<Case> cases = {
        {{"hv", "res/P", "3", "4"}, "Syntax: " + program + " hv {prefix,file} number_of_runs reference_point\n"},
        {{"HV", "res/P", "3", "4", "4", "4"},
         "Syntax: " + program + " HV {prefix,file} number_of_runs reference_point\n"},
        {{"Gd", "res/P", "3", "ref.txt"},
         "Syntax: " + program + " Gd {prefix,file} number_of_runs p_norm reference_set_file\n"},
        {{"IGD+", "res/P", "3", "1", "ref.txt"},
         "Syntax: " + program + " IGD+ {prefix,file} number_of_runs reference_set_file\n"},
        {{"sp", "res/P", "3", "4", "4"}, "Syntax: " + program + " sp {prefix,file} number_of_runs\n"},
        {{"R2", "res/P", "3"}, "Syntax: " + program + " R2 {prefix,file} number_of_runs weight_file [utility]\n"},
        {{"--normalize", "b.txt", "hv", "res/P", "3", "4"},
         "Syntax: " + program + " hv {prefix,file} number_of_runs reference_point\n"},
    };
    // The bounds are valid, so the --normalize case can fail only on its argument count.
    dir.write("b.txt", "# 2 2\n0 0\n1 1\n");
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Qualind, BadInputEndsWithAClearMessage) {
    // The two runs of this series differ in width, so the first is evaluated and the mismatch is
    // found only at the second.
    dir.write("res/W_R01.pof", "# 1 2\n1 1\n");
    dir.write("res/W_R02.pof", "# 1 3\n1 1 1\n");
    dir.write("wide.txt", "# 1 3\n0 0 0\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Numbers must be valid to their last character, so 3x is refused, and nan is refused although
    // it reads as a floating-point value. In a mismatch the expected width comes first: 2 vs 3
    // means that two columns were expected and three found. Runs evaluated before an error keep
    // their printed lines.
    const std::vector<Case> cases = {
        {{"spread", "res/P", "3", "4", "4"}, "Error, unknown indicator SPREAD.\n"},
        {{"hv", "res/P", "3", "4", "four"}, "Error, invalid reference point value four (a finite number is expected).\n"},
        {{"hv", "res/P", "3", "4", "nan"}, "Error, invalid reference point value nan (a finite number is expected).\n"},
        {{"hv", "res/P", "0", "4", "4"},
         "Error, invalid number of runs 0 (a whole number of at least 1 is expected).\n"},
        {{"hv", "res/P", "3x", "4", "4"},
         "Error, invalid number of runs 3x (a whole number of at least 1 is expected).\n"},
        {{"gd", "res/P", "3", "two", "ref.txt"},
         "Error, invalid p_norm two (a whole number of at least 1 is expected).\n"},
        {{"hv", "res/P", "4", "4", "4"},
         "1 res/P_R01.pof 6.000000\n2 res/P_R02.pof 9.000000\n3 res/P_R03.pof 6.000000\n"
         "Error to open file res/P_R04.pof\n"},
        {{"hv", "res/W", "2", "4", "4"}, "1 res/W_R01.pof 9.000000\nError, dimension mismatch res/W_R02.pof (2 vs 3).\n"},
        {{"igd", "res/P", "2", "1", "wide.txt"},
         "Reference set file: rows 1, columns 3\nError, dimension mismatch res/P_R01.pof (3 vs 2).\n"},
        {{"igd+", "res/P", "2", "missing.txt"}, "Error to open file missing.txt\n"},
        {{"eps*", "res/P", "2", "ref.txt"},
         "Reference set file: rows 2, columns 2\nError, the multiplicative epsilon indicator takes positive values "
         "only; the reference set holds 0 in row 0, col 0.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
    // The four-run case printed three values before its error, yet a series that fails part way
    // leaves no result file.
    EXPECT_FALSE(dir.exists("res/P.hv"));
}

// SP: nearest Manhattan distances 1, 1, 2 give the deviation sqrt(1/3); every
// row of the fixture series has its neighbours at distance 2, so 0.
// R2 with the weight (0.5, 0.5) and Tchebycheff: half the best max(f1, f2).
// A NaN row has no distance to any other: SP is nan (as GD), not 0 or inf.
TEST_F(Qualind, SpacingAndR2) {
    // The nearest distances 1, 1, 2 have mean 4/3 and squared deviations 1/9, 1/9 and 4/9. Their
    // sum 2/3 divided by n - 1 = 2 gives 1/3, whose root is 0.577350.
    dir.write("sp.pof", "# 3 1\n0\n1\n3\n");
    dir.write("nan2.pof", "# 2 2\n0 0\nnan 1\n");
    dir.write("nan3.pof", "# 3 2\n0 0\nnan 1\n3 3\n");
    // A single row has no neighbour and would make n - 1 zero; the expected spacing is 0.
    dir.write("one.pof", "# 1 2\n5 5\n");
    dir.write("w.txt", "# 1 2\n0.5 0.5\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string file = {}, content = {};
    };
    // The best max(f1, f2) is 2 in run 1 and 1 in run 2, hence 1.0 and 0.5. With weighted_sum, (1,
    // 1) costs 0.5 + 0.5 = 1. In run 2 the two rows are each other's nearest, at distance 4, so
    // its spacing is 0 as well.
    const std::vector<Case> cases = {
        {{"SP", "sp.pof", "1"}, "1 sp.pof 0.577350\n"},
        {{"sp", "one.pof", "1"}, "1 one.pof 0.000000\n"},
        {{"SP", "nan2.pof", "1"}, "1 nan2.pof nan\n"},
        {{"SP", "nan3.pof", "1"}, "1 nan3.pof nan\n"},
        {{"sp", "res/P", "3"},
         "1 res/P_R01.pof 0.000000\n2 res/P_R02.pof 0.000000\n3 res/P_R03.pof 0.000000\nData stored in res/P.sp\n",
         "res/P.sp", "# 3 1\n0.000000e+00 \n0.000000e+00 \n0.000000e+00 \n"},
        {{"r2", "res/P", "3", "w.txt"},
         "1 res/P_R01.pof 1.000000\n2 res/P_R02.pof 0.500000\n3 res/P_R03.pof 1.000000\nData stored in res/P.r2\n",
         "res/P.r2", "# 3 1\n1.000000e+00 \n5.000000e-01 \n1.000000e+00 \n"},
        {{"R2", "res/P_R02.pof", "1", "w.txt", "weighted_sum"}, "1 res/P_R02.pof 1.000000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        // Single-file cases write no result and leave file empty.
        if (!c.file.empty()) {
            EXPECT_EQ(dir.read(c.file), c.content);
        }
    }
}

// --feasible: each run file's rows are kept only where its .pcv has every
// value <= 0. Run 1 keeps (2, 2); run 2 keeps none: HV 0, the distance
// indicators not defined (nan), each said on standard error; run 3 keeps all.
TEST_F(Qualind, FeasibleRowsOnly) {
    // Row n here belongs to row n of the .pof file. One positive value is enough to drop a row,
    // and 0 still counts as feasible, so only the second row stays.
    dir.write("res/P_R01.pcv", "# 3 2\n1 -1\n0 -2\n-1 0.5\n");
    // 1e-12 is above 0 and drops its row: the comparison allows no tolerance.
    dir.write("res/P_R02.pcv", "# 2 1\n0.5\n1e-12\n");
    dir.write("res/P_R03.pcv", "# 4 1\n0\n-1\n-1\n0\n");
    const auto hv = run({"--feasible", "HV", "res/P", "3", "4", "4"});
    ASSERT_EQ(hv.status, 0) << hv.out;
    EXPECT_EQ(hv.out,
              "1 res/P_R01.pof 4.000000\n2 res/P_R02.pof 0.000000\n3 res/P_R03.pof 6.000000\n"
              "Data stored in res/P.hv\n");
    EXPECT_EQ(hv.err, "Warning, no point of res/P_R02.pof is feasible: its hypervolume is 0.\n");
    EXPECT_EQ(dir.read("res/P.hv"), "# 3 1\n4.000000e+00 \n0.000000e+00 \n6.000000e+00 \n");

    // A run without the option supplies the expected text for run 3, whose rows are all feasible.
    // It also writes res/P.igd, so the filtered run must come second for the file read below to be
    // its own.
    const auto all = run({"IGD", "res/P", "3", "1", "ref.txt"});
    ASSERT_EQ(all.status, 0) << all.out;
    const auto igd = run({"--feasible", "IGD", "res/P", "3", "1", "ref.txt"});
    ASSERT_EQ(igd.status, 0) << igd.out;
    // From (0, 0) and (2, 0) to (2, 2): √8 and 2.
    const std::string run3 = all.out.substr(all.out.find("3 res/P_R03.pof"));
    // run3 reaches to the end of the output and so includes the line announcing the result file.
    EXPECT_EQ(igd.out, "Reference set file: rows 2, columns 2\n1 res/P_R01.pof 2.414214\n2 res/P_R02.pof nan\n" + run3);
    EXPECT_EQ(igd.err, "Warning, no point of res/P_R02.pof is feasible: IGD is not defined for it.\n");
    // The first 25 characters hold the header (6), the first value (14) and nan (5), each with its
    // newline.
    EXPECT_EQ(dir.read("res/P.igd").substr(0, 25), "# 3 1\n2.414214e+00 \nnan \n");

    // Either order of the options; a single file takes its own constraint file.
    dir.write("b.txt", "# 2 2\n0 0\n4 4\n");
    // The one feasible row (2, 2) becomes (0.5, 0.5), which leaves 0.5 * 0.5 = 0.25 up to (1, 1).
    // Without the filter all three rows would count and give 0.375.
    const auto a = run({"--feasible", "--normalize", "b.txt", "HV", "res/P_R01.pof", "1", "1", "1"});
    const auto b = run({"--normalize", "b.txt", "--feasible", "HV", "res/P_R01.pof", "1", "1", "1"});
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a.out, "1 res/P_R01.pof 0.250000\n");
    EXPECT_EQ(b.out, a.out);

    // This run has no .pcv file: with --feasible that is an error, not a run taken as wholly
    // feasible.
    dir.write("res/Q_R01.pof", "# 1 2\n1 1\n");
    const auto no_pcv = run({"--feasible", "SP", "res/Q_R01.pof", "1"});
    EXPECT_EQ(no_pcv.out, "Error to open file res/Q_R01.pcv\n");
    EXPECT_EQ(no_pcv.status, 1);
}

// --normalize maps the run files and the reference sets alike: the values
// equal those of the same files normalized beforehand, and the reference
// point is taken in the normalized space.
TEST_F(Qualind, NormalizeByIdealAndNadir) {
    // The first row is the ideal point, the second the nadir. The ranges 4 and 2 differ, so mixing
    // up the columns would change the results.
    dir.write("b.txt", "# 2 2\n0 0\n4 2\n");
    // (3, 3) maps to (0.75, 1.5): values beyond the nadir go above 1 and are not clipped.
    dir.write("n.pof", "# 2 2\n0.25 0.5\n0.75 1.5\n");  // res/P_R02.pof normalized
    dir.write("nref.txt", "# 2 2\n0 0\n0.5 0\n");
    // Takes the text after the last space, which is the value because a single file prints no line
    // after it. The file names differ between the two runs, so whole outputs could not be
    // compared.
    auto value = [](const std::string& out) { return out.substr(out.rfind(' ') + 1); };
    // The second entry, where there is one, is p_norm, which goes before the reference set; SP
    // takes neither.
    const std::vector<std::vector<std::string>> indicators = {{"IGD+"}, {"IGD", "2"}, {"GD", "1"}, {"SP"}};
    for (const auto& ind : indicators) {
        std::vector<std::string> a = {"--normalize", "b.txt", ind[0], "res/P_R02.pof", "1"};
        std::vector<std::string> b = {ind[0], "n.pof", "1"};
        if (ind.size() > 1) a.push_back(ind[1]), b.push_back(ind[1]);
        if (ind[0] != "SP") a.push_back("ref.txt"), b.push_back("nref.txt");
        const auto ra = run(a), rb = run(b);
        EXPECT_EQ(ra.status, 0) << ind[0];
        EXPECT_EQ(value(ra.out), value(rb.out)) << ind[0];
    }
    // Only (0.75, 0.5) of (0.25, 1.5), (0.5, 1), (0.75, 0.5) is better than (1, 1).
    const auto hv = run({"--normalize", "b.txt", "HV", "res/P_R01.pof", "1", "1", "1"});
    // The expected value is the rectangle (1 - 0.75) * (1 - 0.5) = 0.125.
    EXPECT_EQ(hv.out, "1 res/P_R01.pof 0.125000\n");

    dir.write("three.txt", "# 3 2\n0 0\n1 1\n2 2\n");
    dir.write("flat.txt", "# 2 2\n0 0\n1 0\n");
    dir.write("wide.txt", "# 2 3\n0 0 0\n1 1 1\n");
    // The flat file has nadir equal to ideal in its second column, a range of 0 that could not be
    // divided by. Its message counts objectives from 1.
    const struct {
        std::string bounds, out;
    } bad[] = {
        {"three.txt", "Error, the bounds file three.txt must have 2 rows (ideal and nadir), not 3.\n"},
        {"flat.txt", "Error, objective 2: the nadir value 0 is not above the ideal value 0.\n"},
        {"wide.txt", "Error, res/P_R01.pof has 2 columns, the bounds file wide.txt 3.\n"},
        {"none.txt", "Error to open file none.txt\n"},
    };
    for (const auto& c : bad) {
        const auto r = run({"--normalize", c.bounds, "HV", "res/P_R01.pof", "1", "1", "1"});
        EXPECT_EQ(r.status, 1) << c.bounds;
        EXPECT_EQ(r.out, c.out);
    }
}

}  // namespace
