// The study file: what a valid one declares, and every way a line can be
// wrong, each refused with the file, the line and what is wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/benchmark/refront.h>
#include <kiv/framework/study.h>
#include <kiv/framework/study_indicators.h>
#include <kiv/framework/study_manifest.h>
#include <kiv/lib/error.h>
#include <kiv/lib/indicator.h>

#include "tests/support/support.h"

namespace {

// The study reaches the registry and the true fronts through the hooks the
// program hands in; the tests hand in the same.
const bool kProblems = [] {
    // The lambda is the initializer of a namespace-scope constant, so the hooks are installed
    // during static initialization, ahead of the tests that parse or run a study. The bool it
    // returns carries no information; it gives the initializer something to initialize.
    KIV_StudyProblems p;
    p.configure = KIV_Benchmark_alloc;
    p.release = KIV_Benchmark_free;
    p.front = KIV_Refront_make;
    KIV_Study_set_problems(p);
    return true;
}();

const std::string kStudy =
    "# two settings\n"
    "output = out\n"
    "runs = 3\n"
    "seed = seeds.txt\n"
    "entry = a TARKU2 base.txt\n"
    "entry = b tarku2 /abs/other.txt   # algorithm names in any case\n"
    "problems = DTLZ1 dtlz2\n"
    "problem = WFG4\n"
    "objectives = 2 3\n"
    "divisions.2 = 19\n"
    "wfile.3 = w3.txt\n"
    "psize.3 = 22\n"
    "psize.3.a = 21   # one entry's own, odd allowed\n"
    "feval.3 = 900\n"
    "indicators = HV igd+ IGD\n"
    "hv_reference = nadir 1.2\n"
    "reference.DTLZ1.2 = ref/d1.txt\n"
    "reference = refront\n"
    "base = b\n";

// Changes the first occurrence of from and works on its own copy, so the shared study text stays
// intact. If from is absent, find gives npos and replace throws std::out_of_range, so a stale
// fragment breaks the test instead of parsing the unchanged text.
std::string replaced_line(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// "s.study" is the file name that error messages must quote, and "/d" is the directory that
// relative paths are resolved against: "out" becomes "/d/out", while "/abs/other.txt" stays as it
// is.
KIV_Study parse(const std::string& text) {
    KIV_Study s;
    KIV_Study_parse_text(&s, text, "s.study", "/d");
    return s;
}

TEST(StudyFile, ValidStudyDeclaresEverything) {
    const KIV_Study s = parse(kStudy);
    EXPECT_EQ(s.output, "/d/out");
    EXPECT_EQ(s.seed, "/d/seeds.txt");
    EXPECT_EQ(s.runs, 3);
    ASSERT_EQ(s.entries.size(), 2u);
    // The file says "tarku2" in lower case; the parsed entry must hold the registered spelling.
    EXPECT_EQ(s.entries[1].algorithm, "TARKU2");
    EXPECT_EQ(s.entries[0].param_file, "/d/base.txt");
    EXPECT_EQ(s.entries[1].param_file, "/abs/other.txt");
    // The plural and the singular key feed one list in file order, and dtlz2 comes back in
    // capitals. The extra parentheses are needed because the preprocessor would split the macro
    // argument at the commas inside the braces.
    EXPECT_EQ(s.problems, (std::vector<std::string>{"DTLZ1", "DTLZ2", "WFG4"}));
    ASSERT_EQ(s.objectives.size(), 2u);
    EXPECT_EQ(s.objectives[0].divisions, std::vector<int>{19});
    EXPECT_EQ(s.objectives[1].wfile, "/d/w3.txt");
    EXPECT_EQ(s.objectives[1].psize, 22);
    // The plain psize.3 goes into the settings of the objective count itself, and psize.3.a makes
    // the single cell. Cells are keyed by problem and entry label, and an empty problem means the
    // line named none. That is why 22 and 21 can stand side by side.
    ASSERT_EQ(s.objectives[1].cells.size(), 1u);
    EXPECT_EQ((s.objectives[1].cells.at({"", "a"}).psize), 21);
    EXPECT_EQ(s.objectives[1].feval, 900);
    // -1 marks a setting the study did not give: psize is set for 3 objectives, not for 2.
    EXPECT_EQ(s.objectives[0].psize, -1);
    EXPECT_EQ(s.indicators, (std::vector<std::string>{"HV", "IGD+", "IGD"}));
    EXPECT_EQ(s.hv_rule, "nadir");
    EXPECT_DOUBLE_EQ(s.hv_factor, 1.2);
    // A reference file for one problem and count is kept together with the general "reference =
    // refront"; neither line replaces the other.
    EXPECT_EQ(s.references.at("DTLZ1.2"), "/d/ref/d1.txt");
    EXPECT_TRUE(s.refront);
    EXPECT_EQ(s.base, "b");
}

// An editor's byte-order mark is read as nothing, not as part of a key.
TEST(StudyFile, ByteOrderMarkIsSkipped) {
    const KIV_Study s = parse("\xEF\xBB\xBF" + std::string(kStudy));
    EXPECT_EQ(s.output, "/d/out");
}

// The first study leaves out indicators, base, compare, values and hv_method to show their
// defaults; the second sets the last three to other values, so a parser that ignored those keys
// would be caught.
TEST(StudyFile, DefaultsAndFixedPoint) {
    const KIV_Study s = parse(
        "output = o\nruns = 1\nseed = s\nentry = x TARKU2 p\nproblems = ZDT1\nobjectives = 2\n"
        "hv_reference = point 1.5\nhv_point.2 = 2 3\n");
    EXPECT_EQ(s.indicators, std::vector<std::string>{"HV"});
    EXPECT_EQ(s.base, "x");
    // The single value of "point 1.5" stays in the study-wide point, while hv_point.2 gives the
    // 2-objective count its own point with one coordinate per objective. Both are kept, and the
    // parser does not merge them.
    EXPECT_EQ(s.hv_point, std::vector<double>{1.5});
    EXPECT_EQ(s.objectives[0].hv_point, (std::vector<double>{2, 3}));
    EXPECT_FALSE(s.compare_all);
    EXPECT_EQ(s.values, 4);
    const KIV_Study t = parse("output = o\nruns = 1\nseed = s\nentry = x TARKU2 p\nproblems = ZDT1\nobjectives = 2\n"
                              "hv_reference = point 1.5\ncompare = all\nvalues = 6\nhv_method = auto 2.5 5000\n");
    EXPECT_TRUE(t.compare_all);
    EXPECT_EQ(t.values, 6);
    EXPECT_EQ(t.hv_method, "auto");
    // After auto come the seconds and then the number of draws, so 2.5 and 5000 must not be
    // swapped.
    EXPECT_EQ(t.hv_seconds, 2.5);
    EXPECT_EQ(t.hv_samples, 5000);
    EXPECT_EQ(s.hv_method, "exact");
}

// One edit of the valid study and the outcome it must have. An empty message means the edited
// study must still parse.
struct BadLine {
    std::string from, to;  // replace `from` in the valid study (empty: append `to`)
    std::string message;   // expected part of the message
};

TEST(StudyFile, BadLinesNameTheLineAndTheFault) {
    // Each row changes one thing, so the refusal can be traced to that edit. Messages are
    // fragments matched anywhere in the error text, which lets two rows check different parts of
    // the same message, as the two for "reference = somewhere" do.
    const std::vector<BadLine> cases = {
        {"", "nonsense\n", "s.study:20: expected \"key = value\""},
        {"", "colour = red\n", "unknown key colour"},
        {"", "= 3\n", "a line without a key"},
        {"", "runs =\n", "key runs has no value"},
        {"", "runs = 4\n", "key runs given twice (first on line 3)"},
        {"runs = 3", "runs = 0", "runs must be a count"},
        {"runs = 3", "runs = 3x", "runs must be a count"},
        {"entry = a TARKU2 base.txt", "entry = a TARKU2", "entry needs: label algorithm parameter_file"},
        {"entry = a TARKU2", "entry = ../a TARKU2", "entry label \"../a\""},
        {"entry = a TARKU2", "entry = .a TARKU2", "entry label \".a\""},
        {"entry = b tarku2", "entry = a tarku2", "entry label a used twice"},
        {"problem = WFG4", "problem = ../WFG4", "problem name \"../WFG4\""},
        {"problem = WFG4", "problem = dtlz1", "problem DTLZ1 listed twice"},
        {"objectives = 2 3", "objectives = 2 1", "objective count 1 is not 2 to 100"},
        {"objectives = 2 3", "objectives = 2 2", "objective count 2 listed twice"},
        {"divisions.2 = 19", "divisions.5 = 19", "objective count 5 is not in objectives"},
        {"divisions.2 = 19", "divisions.x = 19", "must end in an objective count"},
        {"divisions.2 = 19", "divisions.2 = 0", "divisions must be counts from 1"},
        {"divisions.2 = 19", "divisions.2 = 1 2 3", "divisions = H [H_inner]"},
        {"wfile.3 = w3.txt", "divisions.3 = 4", ""},  // both for 3 only when both given
        {"psize.3 = 22", "psize.3 = 21", "psize must be an even count"},
        {"psize.3.a = 21", "psize.3.c = 21", "key psize.3.c: c is not an entry"},
        {"psize.3.a = 21", "psize.3.a = 1", "psize must be a count >= 2"},
        {"psize.3.a = 21", "psize.x.a = 21", "key psize.x.a must end in an objective count"},
        {"feval.3 = 900", "feval.3 = -5", "feval must be a count"},
        {"indicators = HV igd+ IGD", "indicators = HV R2", "unknown indicator R2"},
        {"indicators = HV igd+ IGD", "indicators = HV hv", "indicator hv listed twice"},
        {"hv_reference = nadir 1.2", "hv_reference = nadir -1", "nadir factor must be a positive number"},
        {"hv_reference = nadir 1.2", "hv_reference = middle", "hv_reference = point V"},
        {"hv_reference = nadir 1.2", "hv_reference = point 1 2 3", "hv_reference point has 3 values"},
        {"hv_reference = nadir 1.2", "# none", "HV needs hv_reference"},
        {"reference.DTLZ1.2", "reference.DTLZ1", "reference key must be reference.PROBLEM.M"},
        {"reference = refront", "reference = somewhere", "reference = refront, or"},
        {"base = b", "base = c", "base entry c is not an entry"},
        {"", "compare = some\n", "compare = base or all"},
        {"", "hv_method = fast\n", "hv_method = exact, mc N (draws) or auto SECONDS [N]"},
        {"", "hv_method = mc 0\n", "hv_method = exact, mc N"},
        {"", "hv_method = auto -1\n", "hv_method = exact, mc N"},
        {"", "hv_normalize = maybe\n", "hv_normalize = yes or no"},
        {"reference = refront", "reference = somewhere", "reference = merged"},
        {"", "values = 0\n", "values must be a count of digits from 1 to 17"},
        {"", "trace = 0\n", "trace must be a number of checkpoints from 1 to 1000000"},
        {"output = out", "# no output", "output (the study directory) is not given"},
        {"seed = seeds.txt", "# no seed", "seed (the seed file) is not given"},
        {"runs = 3", "# no runs", "runs is not given"},
        {"objectives = 2 3", "# none", "no objective counts"},
        {"problems = DTLZ1 dtlz2\nproblem = WFG4", "# none", "no problems"},
    };
    for (const BadLine& c : cases) {
        std::string text = kStudy;
        if (c.from.empty()) {
            text += c.to;
        } else {
            // Stops the test with the missing fragment's name if the valid study was edited and a
            // row no longer matches; otherwise the replace below would throw an unrelated
            // std::out_of_range.
            ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
            text.replace(text.find(c.from), c.from.size(), c.to);
        }
        // The one accepted row swaps wfile.3 for divisions.3, which leaves 3 objectives with a
        // single source of weights.
        if (c.message.empty()) {
            EXPECT_NO_THROW(parse(text)) << c.to;
            continue;
        }
        // A plain EXPECT_THROW would not show the message, so the exception is caught and its text
        // examined. ADD_FAILURE is reached when parse returns normally, and it does not end the
        // loop, so the remaining rows are still checked.
        try {
            parse(text);
            ADD_FAILURE() << "accepted: " << c.to;
        } catch (const kiv::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind with position 0 can match at the very start alone, so this is a starts-with
            // test: even faults that belong to no single line, such as a missing output, must name
            // the file.
            EXPECT_EQ(std::string(e.what()).rfind("Error, s.study:", 0), 0u) << e.what();
        }
    }
    // wfile and divisions for one count cannot both hold.
    std::string both = kStudy + "divisions.3 = 4\n";
    // Here wfile.3 is still in the text, unlike in the accepted row above, so the appended
    // divisions.3 conflicts with it.
    EXPECT_THROW(parse(both), kiv::FatalError);
}

// feval, psize, wfile and divisions per count, per entry (labels with dots,
// the longest label matched first), per problem and per both: the
// narrowest form wins.
TEST(StudyFile, SettingsOfACellComeFromTheirNarrowestForm) {
    const std::string head =
        "output = o\nruns = 1\nseed = s\nentry = a TARKU2 p\nentry = n3 NSGA3 p\nentry = n3.paper NSGA3 p\n"
        "problems = DTLZ1 DTLZ2\nobjectives = 3 5\nhv_reference = point 2\n";
    // The keys are ambiguous on purpose: "n3.paper" contains a dot and begins with another label,
    // "n3". Reading feval.DTLZ1.3.n3.paper as entry n3 would be wrong. The lower-case dtlz1 must
    // still match, and the odd psize of 91 is accepted because it belongs to one entry.
    const KIV_Study s = parse(head +
                              "feval.3 = 100\nfeval.3.n3 = 200\nfeval.dtlz1.3 = 300\nfeval.DTLZ1.3.n3.paper = 400\n"
                              "psize.5.n3.paper = 91\ndivisions.3 = 12\nwfile.DTLZ2.3.a = w.txt\n");
    // The expected settings of one problem, objective count and entry. -1, an empty wfile and
    // empty divisions mean that no form of the key applied.
    struct Cell {
        std::string problem, label;
        int nobj;
        long long feval, psize;
        std::string wfile;
        std::vector<int> divisions;
    };
    // The order of precedence is problem with entry, then problem, then entry, then the bare
    // count. For feval at 3 objectives, n3 on DTLZ1 has both 200 (entry) and 300 (problem) and
    // gets 300; on DTLZ2 the problem form does not apply and it gets 200; entry a there falls back
    // to 100.
    const Cell cells[] = {
        {"DTLZ1", "a", 3, 300, -1, "", {12}},
        {"DTLZ1", "n3", 3, 300, -1, "", {12}},         // the problem's form beats the entry's
        {"DTLZ1", "n3.paper", 3, 400, -1, "", {12}},   // both beat either
        {"DTLZ2", "n3", 3, 200, -1, "", {12}},
        {"DTLZ2", "n3.paper", 3, 100, -1, "", {12}},   // n3's own is not n3.paper's
        {"DTLZ2", "a", 3, 100, -1, "/d/w.txt", {}},    // a weight file in place of the divisions
        {"DTLZ1", "n3.paper", 5, -1, 91, "", {}},
        {"DTLZ1", "n3", 5, -1, -1, "", {}},
    };
    for (const Cell& c : cells) {
        // The index follows the order of "objectives = 3 5" in the head, so changing that line
        // means changing this choice too.
        const KIV_StudyObjectives& o = s.objectives[c.nobj == 3 ? 0 : 1];
        const KIV_StudySetting got = kiv::detail::study::setting(o, c.problem, c.label);
        const std::string cell = c.problem + "." + std::to_string(c.nobj) + "." + c.label;
        EXPECT_EQ(got.feval, c.feval) << cell;
        EXPECT_EQ(got.psize, c.psize) << cell;
        EXPECT_EQ(got.wfile, c.wfile) << cell;
        EXPECT_EQ(got.divisions, c.divisions) << cell;
    }
    // An odd psize is refused when the key names a problem but no entry. Everything after the
    // count is taken as the label, hence "x.y" in the message. wfile and divisions collide when
    // given in the same form, whereas above a narrower wfile simply replaced the broader
    // divisions.
    const std::pair<std::string, std::string> bad[] = {
        {"feval.ZDT9.3 = 1\n", "key feval.ZDT9.3: ZDT9 is not a problem of the study"},
        {"psize.DTLZ1.3 = 33\n", "psize must be an even count"},
        {"feval.3.x.y = 5\n", "key feval.3.x.y: x.y is not an entry"},
        {"feval.DTLZ1.3.zz = 5\n", "key feval.DTLZ1.3.zz: zz is not an entry"},
        {"wfile.DTLZ1.3 = w.txt\ndivisions.DTLZ1.3 = 4\n", "wfile and divisions both given for 3 objectives"},
    };
    for (const auto& [line, message] : bad) {
        try {
            parse(head + line);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const kiv::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// only.LABEL limits an entry to some objective counts and problems.
TEST(StudyFile, OnlyLimitsAnEntryToSomeCells) {
    const std::string head = "output = o\nruns = 1\nseed = s\nentry = a TARKU2 p\nentry = s.ms SMSEMOA p\n"
                             "problems = DTLZ1 DTLZ2\nobjectives = 3 5 8\nhv_reference = point 2\n";
    // The label itself has a dot, so everything after "only." must be taken as the label. One line
    // may carry both limits, and the problem name may be in any case.
    const KIV_Study s = parse(head + "only.s.ms = objectives 3 5 problems dtlz2\n");
    const KIV_StudyEntry& e = s.entries[1];
    EXPECT_EQ(e.only_objectives, (std::vector<int>{3, 5}));
    EXPECT_EQ(e.only_problems, std::vector<std::string>{"DTLZ2"});
    // Both limits must hold at once: 8 fails on the count although the problem is allowed, and
    // DTLZ1 fails on the problem although 3 is allowed.
    EXPECT_TRUE(e.runs_on("DTLZ2", 5));
    EXPECT_FALSE(e.runs_on("DTLZ2", 8));
    EXPECT_FALSE(e.runs_on("DTLZ1", 3));
    // An entry without an "only" line runs on every problem and count of the study.
    EXPECT_TRUE(s.entries[0].runs_on("DTLZ1", 8));
    const std::pair<std::string, std::string> bad[] = {
        {"only.s.ms = objectives 4\n", "only.s.ms: 4 is not an objective count of the study"},
        {"only.s.ms = problems ZDT1\n", "only.s.ms: ZDT1 is not a problem of the study"},
        {"only.s.ms = 3 5\n", "only.s.ms = objectives M ... and/or problems P ..."},
        {"only.x = objectives 3\n", "key only.x: x is not an entry"},
    };
    for (const auto& [line, message] : bad) {
        try {
            parse(head + line);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const kiv::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// The indicators are the library table's rows (any case, its names kept)
// except those that need weight vectors, which a study file cannot give.
TEST(StudyFile, IndicatorsAreTheLibraryTableRowsWithoutWeights) {
    // The names come back in the table's spelling but in the order of the line, so "sp DELTAP"
    // gives SP, then DeltaP.
    const KIV_Study s =
        parse(replaced_line(kStudy, "indicators = HV igd+ IGD", "indicators = sp DELTAP hv eps+ EPS*"));
    EXPECT_EQ(s.indicators, (std::vector<std::string>{"SP", "DeltaP", "HV", "EPS+", "EPS*"}));
    try {
        parse(replaced_line(kStudy, "indicators = HV igd+ IGD", "indicators = R2"));
        ADD_FAILURE() << "R2 accepted";
    } catch (const kiv::FatalError& e) {
        // The message lists every accepted name in order, so a new indicator that a study may use
        // also changes this expected text.
        EXPECT_NE(std::string(e.what()).find("unknown indicator R2 (HV, GD, IGD, IGD+, DeltaP, SP, EPS+, EPS*)"), std::string::npos)
            << e.what();
    }
}

}  // namespace

namespace {

// A build without MPI started by a launcher says so before it reads anything.
TEST(StudyRun, WithoutMpiUnderALauncherRefuses) {
    // Open MPI's launcher sets this variable for the processes it starts, so setting it makes this
    // single process look like one of four.
    setenv("OMPI_COMM_WORLD_SIZE", "4", 1);
    char prog[] = "optistudy";
    // The test creates no such file. If the run tried to read the study before checking for a
    // launcher, the error would be about something else and the message check below would fail.
    char file[] = "none.study";
    char* argv[] = {prog, file, nullptr};
    try {
        KIV_Study_run(2, argv, nullptr);
        ADD_FAILURE() << "ran under a launcher without MPI";
    } catch (const kiv::FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("built without MPI"), std::string::npos) << e.what();
    }
    // The environment belongs to the whole process, so a value left behind would reach the tests
    // that run later.
    unsetenv("OMPI_COMM_WORLD_SIZE");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A finished-looking experiment of TARKU2 on the constrained CF1 (one
// constraint) with two runs written by hand: run 1 has two feasible points of
// three, run 2 none: a small fixture that shows both cases at once.
struct ConstrainedStudy {
    // The three members depend on each other in this order: the study's output lies in the
    // temporary directory, and the experiment's working directory lies below that output.
    kiv_test::TempDir dir;
    KIV_Study study;
    KIV_Experiment exp;

    // The order of the steps matters: the study is parsed before workdir is built from its output,
    // and workdir and prefix must be set and the directory created before write() can place a run
    // file.
    ConstrainedStudy() {
        dir.write("seeds.txt", "11\n22\n");
        dir.write("base.txt", "nobj = 2\n");
        dir.write("r2.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
        KIV_Study_parse_text(&study,
                             "output = out\nruns = 2\nseed = seeds.txt\nentry = a TARKU2 base.txt\nproblems = CF1\n"
                             "objectives = 2\nindicators = HV IGD\nhv_reference = point 4\nreference.CF1.2 = r2.txt\n"
                             "figures = no\n",
                             dir.file("s.study"), dir.path().string());
        exp.algorithm = "TARKU2";
        exp.problem = "CF1";
        exp.nobj = 2;
        // This makes the .pcv files part of the experiment; with 0 constraints a manifest leaves
        // them out, which one of the manifest cases uses.
        exp.ncon = 1;
        exp.runs = 2;
        exp.name = "a/CF1_02D";
        exp.workdir = (fs::path(study.output) / "experiments/a/CF1_02D").string();
        exp.prefix = "TARKU2_CF1_02D_R";
        fs::create_directories(exp.workdir);
        write("01.pof", "# 3 2\n1 2\n2 1\n0 0\n");
        write("01.pos", "# 3 1\n0.1\n0.2\n0.3\n");
        // Row i belongs to row i of the .pof file, and a value above 0 is a violation. So -1 and 0
        // make (1,2) and (2,1) feasible, with 0 just on the limit, and 0.5 rules out (0,0), which
        // would otherwise dominate both.
        write("01.pcv", "# 3 1\n-1\n0\n0.5\n");
        write("02.pof", "# 2 2\n0.5 0.5\n1 1\n");
        write("02.pos", "# 2 1\n0.4\n0.5\n");
        // Both values are above 0, so run 2 has no feasible point even though its front file has
        // two good-looking ones.
        write("02.pcv", "# 2 1\n1\n2\n");
    }
    // run_file is the run number with its extension: "01.pof" gives TARKU2_CF1_02D_R01.pof in the
    // working directory.
    std::string path(const std::string& run_file) const { return exp.workdir + "/" + exp.prefix + run_file; }
    void write(const std::string& run_file, const std::string& text) const { kiv_test::write_file(path(run_file), text); }
};

// The manifest of a constrained experiment covers its .pcv files as it does
// the fronts and sets: missing, altered or extra ones leave it unfinished.
TEST(StudyManifest, ConstraintFilesOfAConstrainedExperiment) {
    // apply spoils the fixture after its manifest has been written; why is the exact reason the
    // state check must then give, empty when the experiment must count as finished.
    struct Damage {
        std::string what;
        std::function<void(ConstrainedStudy&)> apply;
        std::string why;
    };
    // The "none" row is the control: it shows that the untouched fixture is finished, so the other
    // rows are pending because of their damage. The altered file keeps its header and row count,
    // so a check of the shape alone would miss it.
    const std::vector<Damage> damages = {
        {"none", [](ConstrainedStudy&) {}, ""},
        {"missing", [](ConstrainedStudy& c) { fs::remove(c.path("02.pcv")); },
         "its run file TARKU2_CF1_02D_R02.pcv is missing"},
        {"altered", [](ConstrainedStudy& c) { c.write("01.pcv", "# 3 1\n-1\n0\n0\n"); },
         "its run file TARKU2_CF1_02D_R01.pcv differs from the manifest"},
        {"extra", [](ConstrainedStudy& c) { c.write("03.pcv", "# 1 1\n0\n"); },
         "a run file TARKU2_CF1_02D_R03.pcv that it did not make is in its directory"},
        {"unlisted",
         [](ConstrainedStudy& c) {
             // Overwrites the manifest with one made for no constraints, while the state is still
             // asked for the constrained experiment, so the .pcv files are on disk but not listed.
             KIV_Experiment unconstrained = c.exp;
             unconstrained.ncon = 0;
             ASSERT_TRUE(KIV_Study_write_manifest(unconstrained, 2, nullptr));
         },
         "its manifest does not list the run file TARKU2_CF1_02D_R01.pcv"},
    };
    for (const Damage& d : damages) {
        // A new fixture for each row keeps one row's damage out of the next.
        ConstrainedStudy c;
        std::string message;
        ASSERT_TRUE(KIV_Study_write_manifest(c.exp, 2, &message)) << message;
        d.apply(c);
        std::string why;
        EXPECT_EQ(KIV_Study_state(c.exp, &why),
                  d.why.empty() ? KIV_ExperimentState::finished : KIV_ExperimentState::pending)
            << d.what;
        EXPECT_EQ(why, d.why) << d.what;
    }
    ConstrainedStudy c;
    // Here the file is gone before any manifest exists, so it is the writing that must refuse and
    // name the file.
    fs::remove(c.path("01.pcv"));
    std::string message;
    EXPECT_FALSE(KIV_Study_write_manifest(c.exp, 2, &message));
    EXPECT_EQ(message, "optirun left no run file TARKU2_CF1_02D_R01.pcv");
}

// Indicators of a constrained experiment measure each run's feasible points:
// a run without any has HV 0 and no distance value, and is counted in
// feasibility.csv and in the tables' marks.
TEST(StudyIndicators, FeasiblePointsOnlyAndEveryRunCounted) {
    ConstrainedStudy c;
    ASSERT_TRUE(KIV_Study_write_manifest(c.exp, 2, nullptr));
    const std::vector<KIV_Experiment> exps = {c.exp};
    KIV_Study_indicators(c.study, exps, {true}, 2);

    // IGD of run 1's feasible points (1,2) and (2,1), by the library's row.
    const std::vector<double> feasible = {1, 2, 2, 1}, ref = {0, 1, 0.5, 0.5, 1, 0};
    // The expected IGD comes from the same library function, fed with points filtered by hand.
    // This part therefore checks which points are measured, not the IGD formula. The input holds
    // raw pointers, so the two vectors must outlive the call.
    KIV_IndicatorInput in;
    in.A = feasible.data();
    in.nA = 2;
    in.dim = 2;
    in.R = ref.data();
    in.nR = 3;
    in.p = 1;
    const double igd = KIV_Indicator_find("IGD")->fn(in);
    // HV to (4, 4) of (1,2) and (2,1): 6 + 6 - 4, where (0,0), infeasible, would make it 16.
    EXPECT_EQ(kiv_test::read_file(c.study.output + "/study.csv"),
              "entry,problem,objectives,run,indicator,value\n"
              "a,CF1,2,1,HV,8\n"
              "a,CF1,2,2,HV,0\n" +
                  kiv::format("a,CF1,2,1,IGD,%.17g\n", igd));
    EXPECT_EQ(kiv_test::read_file(c.study.output + "/feasibility.csv"),
              "entry,problem,objectives,run,points,feasible\n"
              "a,CF1,2,1,3,2\n"
              "a,CF1,2,2,2,0\n");

    // Both tables carry the mark: one run of two feasible, median share of
    // 2/3 and 0 = 1/3.
    EXPECT_EQ(KIV_Study_report(c.study, exps), 0);
    // Counting the tables keeps the loop from passing without checking anything, as it would if
    // the report wrote no .md file.
    int marked = 0;
    for (const fs::directory_entry& f : fs::directory_iterator(c.study.output + "/report/tables"))
        if (f.path().extension() == ".md") {
            const std::string table = kiv_test::read_file(f.path().string());
            EXPECT_NE(table.find("[1 of 2 feasible, median share 0.33]"), std::string::npos) << table;
            ++marked;
        }
    EXPECT_EQ(marked, 2);
}

}  // namespace
