#include <kiv/framework/report.h>

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/stattest.h>

#include "tests/support/support.h"

namespace {

using kiv_test::TempDir;

// The shell's "command -v" exits with 0 when it finds the tool, and the redirections keep its
// output out of the test log. The name enters the command unquoted, so pass a plain program name.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Three entries on three problems at 3 and 5 objectives, 12 runs each. "B<&'" (a
// name that must be escaped everywhere) has clearly larger HV and smaller IGD+
// than the base A on P1 and P2 and equals it on P3; C is worse everywhere.
std::string study_csv() {
    std::ostringstream o;
    o << "entry,problem,objectives,run,indicator,value\n";
    const char* entries[] = {"A", "B<&'", "C"};
    for (int m : {3, 5})
        for (int p = 1; p <= 3; ++p)
            for (int e = 0; e < 3; ++e)
                for (int r = 1; r <= 12; ++r) {
                    // The sine stands in for random noise, so the study is the same on each run.
                    // It stays within 0.01, far below the shift of 0.1: on P1 the HV of A lies in
                    // 0.49 to 0.51 and that of the second entry in 0.59 to 0.61, without overlap.
                    // Since e enters the phase, the entries still differ slightly on P3.
                    const double noise = std::sin(r * 1.7 + e + p * 3.1 + m) * 0.01;
                    const double shift = e == 1 ? (p == 3 ? 0.0 : 0.1) : (e == 2 ? -0.1 : 0.0);
                    char buf[200];
                    // One run gives two rows. The shift is added to HV but subtracted from IGD+,
                    // so an entry is better or worse on both: C is centred on 0.4 and 0.3, against
                    // 0.5 and 0.2 for A. Seventeen significant digits let a double survive the
                    // trip through text unchanged, which the exact p-value comparison relies on.
                    std::snprintf(buf, sizeof buf, "%s,P%d,%d,%d,HV,%.17g\n%s,P%d,%d,%d,IGD+,%.17g\n", entries[e], p, m, r,
                                  0.5 + shift + noise, entries[e], p, m, r, 0.2 - shift + noise);
                    o << buf;
                }
    return o.str();
}

std::string file(const TempDir& d, const std::string& name) { return kiv_test::read_file(d.file(name)); }

// A PNG decoded to RGBA pixels (width 0 when it cannot be read).
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::size_t colours() const { return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size(); }
    // Pixels near blue (the run) and near gnuplot's grey #bebebe (the reference front).
    std::size_t blue() const {
        return count([](int r, int g, int b) { return b > 200 && r < 60 && g < 60; });
    }
    std::size_t grey() const {
        return count([](int r, int g, int b) { return r == g && g == b && r > 170 && r < 210; });
    }
    template <typename Pred>
    std::size_t count(Pred pred) const {
        return static_cast<std::size_t>(std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) {
            return pred(static_cast<int>(p & 0xff), static_cast<int>(p >> 8 & 0xff), static_cast<int>(p >> 16 & 0xff));
        }));
    }
};

Image read_png(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image out;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return out;
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(png.width) * png.height);
    if (png_image_finish_read(&png, nullptr, px.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return out;
    }
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    out.pixels = std::move(px);
    return out;
}

// A front file: rows points of `cols` objectives on a simplex-like pattern.
std::string front_text(int rows, int cols, double shift) {
    std::ostringstream o;
    o << "# " << rows << ' ' << cols << '\n';
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j)
            o << (j ? " " : "") << shift + 0.5 + 0.5 * std::sin(1.3 * i + 0.7 * j);
        o << '\n';
    }
    return o.str();
}

TEST(Report, SummaryUsesTypeSevenQuantilesAndSampleDeviation) {
    // R: quantile(c(1,2,4,7,11), c(.25,.5,.75)) = 2, 4, 7; sd = 4.0620192023179804.
    const auto s = KIV_Report_summary({11, 2, 7, 1, 4});
    EXPECT_DOUBLE_EQ(s.median, 4);
    EXPECT_DOUBLE_EQ(s.iqr, 5);
    EXPECT_DOUBLE_EQ(s.mean, 5);
    // The squared deviations from the mean 5 sum to 66. Divided by n - 1 = 4 they give 16.5, whose
    // root is 4.062; dividing by n would give about 3.633.
    EXPECT_NEAR(s.sd, 4.0620192023179804, 1e-15);
    // Even count interpolates: quantile(1:4) = 1.75, 2.5, 3.25.
    const auto e = KIV_Report_summary({4, 3, 2, 1});
    EXPECT_DOUBLE_EQ(e.median, 2.5);
    EXPECT_DOUBLE_EQ(e.iqr, 1.5);
    // With one value n - 1 is zero, so the deviation must be set to 0 rather than computed as 0/0.
    EXPECT_EQ(KIV_Report_summary({3}).sd, 0);
}

TEST(Report, OrientationComesFromTheIndicatorTable) {
    const struct {
        const char* name;
        bool larger;
    } cases[] = {{"HV", true},     {"hv", true},          {"HV(normalized)", true},
                 {"IGD+", false},  {"GD", false},         {"runtime", false},
                 {"(HV)", false},  {"HV(normalized", false}};
    for (const auto& c : cases) EXPECT_EQ(KIV_Report_larger_is_better(c.name), c.larger) << c.name;
}

TEST(Report, MalformedTablesAreRefusedWithTheLine) {
    const std::string h = "entry,problem,objectives,run,indicator,value\n";
    // Messages are fragments searched for in the full error text. Among the less obvious rows, a
    // decimal comma in "0,5" splits the value into a seventh field, 1e999 is beyond the range of a
    // double, and a trailing blank makes a number invalid.
    const struct {
        std::string text, message;
    } cases[] = {
        {"", "must start with the line entry,problem,objectives,run,indicator,value"},
        {"entry,problem,run,indicator,value\n", "must start with the line"},
        {h, "holds no values"},
        {h + "A,P,3,1,HV\n", "line 2 of"},
        {h + "A,P,3,1,HV,0.5,7\n", "has 7 fields"},
        {h + "A,P,3,1,HV,0,5\n", "has 7 fields"},
        {h + "A,P,3,0,HV,0.5\n", "invalid run 0"},
        {h + "A,P,3x,1,HV,0.5\n", "invalid objective count 3x"},
        {h + "A,P,3,1,HV,nan\n", "invalid value nan"},
        {h + "A,P,3,1,HV,1e999\n", "invalid value 1e999"},
        {h + "A,P,3,1,HV,0.5 \n", "invalid value 0.5 "},
        {h + ",P,3,1,HV,0.5\n", "empty or invalid name"},
        {h + "A,P,3,1,HV,0.5\nA,P,3,1,HV,0.6\n", "holds run 1 of A on P with 3 objectives twice for HV"},
    };
    for (const auto& c : cases) {
        TempDir d;
        d.write("s.csv", c.text);
        std::vector<KIV_ReportRow> rows;
        try {
            KIV_Report_read_csv(&rows, d.file("s.csv").c_str());
            // The duplicate run may pass the reader, because the check can come later in
            // KIV_Report_build. In the other cases reaching this line is already a failure.
            if (c.message != "holds run 1 of A on P with 3 objectives twice for HV") ADD_FAILURE() << "accepted: " << c.text;
            KIV_ReportOptions opt;
            opt.csv = d.file("s.csv");
            opt.outdir = d.path().string();
            opt.figures = false;
            KIV_Report_build(opt);
            ADD_FAILURE() << "built: " << c.text;
        } catch (const kiv::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    TempDir d;
    d.write("s.csv", h + "A,P,3,1,HV,0.5\n");
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    // The table holds only entry A, so there is nothing to compare against a base called Z.
    opt.base_entry = "Z";
    EXPECT_THROW(KIV_Report_build(opt), kiv::FatalError);
}

TEST(Report, TablesTestEachEntryAgainstTheBaseWithinOneHolmFamily) {
    TempDir d;
    d.write("s.csv", study_csv());
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    opt.figures = false;
    KIV_Report_build(opt);

    // The family of HV at 3 objectives: B and C on P1..P3, six tests.
    std::vector<KIV_ReportRow> rows;
    KIV_Report_read_csv(&rows, opt.csv.c_str());
    auto values = [&](const std::string& e, const std::string& p) {
        std::vector<double> v;
        for (const auto& r : rows)
            if (r.entry == e && r.problem == p && r.nobj == 3 && r.indicator == "HV") v.push_back(r.value);
        return v;
    };
    std::vector<double> p;
    for (const char* prob : {"P1", "P2", "P3"})
        for (const char* e : {"B<&'", "C"}) {
            const auto x = values(e, prob), y = values("A", prob);
            p.push_back(KIV_Stattest_ranksum(x.data(), 12, y.data(), 12).p);
        }
    std::vector<double> adj(p.size());
    KIV_Stattest_holm(adj.data(), p.data(), 6);
    const std::string csv = file(d, "tables/HV_03D.csv");
    char want[200];
    std::snprintf(want, sizeof want, "P1,B<&',12,");
    EXPECT_NE(csv.find(want), std::string::npos) << csv;
    std::snprintf(want, sizeof want, ",%.17g,%.17g,+,1\n", p[0], adj[0]);
    EXPECT_NE(csv.find(want), std::string::npos) << csv;
    std::snprintf(want, sizeof want, ",%.17g,%.17g,=,", p[4], adj[4]);
    EXPECT_NE(csv.find(want), std::string::npos) << csv;
    EXPECT_NE(csv.find("P1,A,12,"), std::string::npos);
    EXPECT_NE(csv.find(",,,base,\n"), std::string::npos);

    // Marks and counts: HV larger is better, IGD+ smaller.
    const std::string hv = file(d, "tables/HV_03D.md");
    EXPECT_NE(hv.find("| +/−/≈ | base | 2/0/1 | 0/3/0 |"), std::string::npos) << hv;
    // A12 above 0.5 means better than the base for both orientations: B has
    // larger HV and smaller IGD+ than A on P1, C the opposite.
    for (const char* stem : {"tables/HV_05D.csv", "tables/IGDplus_05D.csv"}) {
        const std::string t = file(d, stem);
        EXPECT_NE(t.find(",+,1\nP1,C,"), std::string::npos) << stem << '\n' << t;
        EXPECT_NE(t.find(",-,0\nP2,A,"), std::string::npos) << stem << '\n' << t;
    }
    const std::string igd = file(d, "tables/IGDplus_05D.md");
    EXPECT_NE(igd.find("| +/−/≈ | base | 2/0/1 | 0/3/0 |"), std::string::npos) << igd;
    EXPECT_NE(hv.find("B<&'"), std::string::npos);
    // The best median in bold; B has it on P1.
    EXPECT_NE(hv.find("| P1 | 5."), std::string::npos);
    EXPECT_NE(hv.find(" | **6."), std::string::npos) << hv;
    // Friedman across the six blocks of each indicator.
    const std::string ranks = file(d, "tables/ranks_HV.csv");
    EXPECT_NE(ranks.find("# blocks,6"), std::string::npos) << ranks;
    const std::string tex = file(d, "tables.tex");
    EXPECT_NE(tex.find("B<\\&'"), std::string::npos);
    EXPECT_NE(tex.find("\\toprule"), std::string::npos);
}

// compare = all: every pair on every problem of a table, Holm over the
// table's pairs, A12 above 0.5 when the first entry is better; the matrix
// counts each row's entry against each column's.
TEST(Report, CompareAllTestsEveryPairWithinOneHolmFamily) {
    TempDir d;
    d.write("s.csv", study_csv());
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    opt.figures = false;
    opt.compare_all = true;
    KIV_Report_build(opt);
    std::vector<KIV_ReportRow> rows;
    KIV_Report_read_csv(&rows, opt.csv.c_str());
    auto values = [&](const std::string& e, const std::string& p) {
        std::vector<double> v;
        for (const auto& r : rows)
            if (r.entry == e && r.problem == p && r.nobj == 5 && r.indicator == "IGD+") v.push_back(r.value);
        return v;
    };
    const char* entries[] = {"A", "B<&'", "C"};
    std::vector<double> p;
    for (const char* prob : {"P1", "P2", "P3"})
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                const auto x = values(entries[a], prob), y = values(entries[b], prob);
                p.push_back(KIV_Stattest_ranksum(x.data(), 12, y.data(), 12).p);
            }
    std::vector<double> adj(p.size());
    KIV_Stattest_holm(adj.data(), p.data(), 9);
    const std::string pairs = file(d, "tables/IGDplus_05D_pairs.csv");
    char want[200];
    // P1: A against B (B smaller IGD+: A worse, A12 0), B against C (B better, A12 1).
    std::snprintf(want, sizeof want, "P1,A,B<&',%.17g,%.17g,-,0\n", p[0], adj[0]);
    EXPECT_NE(pairs.find(want), std::string::npos) << pairs;
    std::snprintf(want, sizeof want, "P1,B<&',C,%.17g,%.17g,+,1\n", p[2], adj[2]);
    EXPECT_NE(pairs.find(want), std::string::npos) << pairs;
    const std::string md = file(d, "tables/IGDplus_05D.md");
    EXPECT_NE(md.find("| B<&' | 2/0/1 | – | 3/0/0 |\n| C | 0/3/0 | 0/3/0 | – |"), std::string::npos) << md;
    EXPECT_NE(file(d, "tables.tex").find("\\caption{IGD+, 5 objectives: problems on which"), std::string::npos);
}

// Runs with HV 0 are counted in their cell and warned about once per
// experiment; a 0 of another indicator is just a value.
TEST(Report, RunsWithHypervolumeZeroAreCountedAndWarnedOnce) {
    TempDir d;
    d.write("s.csv",
            "entry,problem,objectives,run,indicator,value\n"
            "A,P,2,1,HV,0.5\nA,P,2,2,HV,0.4\nA,P,2,3,HV,0.6\nA,P,2,4,HV,0.5\n"
            "B,P,2,1,HV,0\nB,P,2,2,HV,0.2\nB,P,2,3,HV,0\nB,P,2,4,HV,0.1\n"
            "B,Q,2,1,HV,0\nB,Q,2,2,HV,0.3\nA,Q,2,1,HV,0.2\nA,Q,2,2,HV,0.3\n"
            "A,P,2,1,IGD+,0\nA,P,2,2,IGD+,0\nB,P,2,1,IGD+,0.1\nB,P,2,2,IGD+,0.2\n");
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    opt.figures = false;
    testing::internal::CaptureStderr();
    KIV_Report_build(opt);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Warning, 2 of 4 runs of B on P with 2 objectives have HV 0: no point beats the reference point.\n"
              "Warning, 1 of 2 runs of B on Q with 2 objectives have HV 0: no point beats the reference point.\n");
    const std::string md = file(d, "tables/HV_02D.md");
    EXPECT_NE(md.find("| P | **5.0000e-01 (5.00e-02)** | 5.0000e-02 (1.25e-01) [2 of 4 at 0] ≈ |"), std::string::npos)
        << md;
    EXPECT_NE(file(d, "tables/HV_02D.tex").find("[1 of 2 at 0]"), std::string::npos);
    EXPECT_EQ(file(d, "tables/IGDplus_02D.md").find("at 0]"), std::string::npos);
}

// Two reports into one directory: neither writes through the other's
// temporary file, and a temporary that another writer holds stays its own.
TEST(Report, TwoReportsIntoOneDirectoryDoNotCollide) {
    TempDir d;
    d.write("s.csv", study_csv());
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.figures = false;
    opt.outdir = d.file("alone");
    std::filesystem::create_directory(opt.outdir);
    KIV_Report_build(opt);
    opt.outdir = d.file("shared");
    std::filesystem::create_directory(opt.outdir);
    d.write("shared/report.html.tmp", "another writer's temporary");
    for (int round = 0; round < 5; ++round) {
        std::string errors[2];
        std::thread writers[2];
        for (int w = 0; w < 2; ++w)
            writers[w] = std::thread([&, w] {
                try {
                    KIV_Report_build(opt);
                } catch (const kiv::FatalError& e) {
                    errors[w] = e.what();
                }
            });
        for (auto& t : writers) t.join();
        EXPECT_EQ(errors[0] + errors[1], "");
    }
    EXPECT_EQ(d.read("shared/report.html.tmp"), "another writer's temporary");
    for (const char* f : {"report.html", "tables.md", "tables.tex", "tables/HV_03D.csv", "tables/ranks_IGDplus.md"})
        EXPECT_EQ(d.read(std::string("shared/") + f), d.read(std::string("alone/") + f)) << f;
}

TEST(Report, LatexDocumentCompiles) {
    if (!have("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
    TempDir d;
    d.write("s.csv", study_csv());
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    // Without figures the report can be built on a machine that has no gnuplot.
    opt.figures = false;
    KIV_Report_build(opt);
    const auto r = kiv_test::run_program(
        "/bin/sh", {"-c", "pdflatex -interaction=nonstopmode -halt-on-error tables.tex >latex.log 2>&1 || cat latex.log"},
        d.path());
    EXPECT_EQ(r.status, 0);
    // When pdflatex fails, the shell goes on to print the log and returns the status of cat. The
    // existence of the PDF therefore decides the test, and r.out then holds the log.
    EXPECT_TRUE(d.exists("tables.pdf")) << r.out;
}

// Six entries with values from 1e-3 to 1e10 and HV-0 counts: every
// fragment fits an article's text width, values with `values` digits.
TEST(Report, LatexFragmentsOfSixEntriesFitTheTextWidth) {
    if (!have("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
    TempDir d;
    std::ostringstream csv;
    csv << "entry,problem,objectives,run,indicator,value\n";
    for (int e = 1; e <= 6; ++e)
        for (const char* p : {"DTLZ2", "WFG9"})
            for (int r = 1; r <= 10; ++r) {
                csv << "entry" << e << ',' << p << ",3," << r << ",HV," << (r <= e ? 0.0 : 9.6e9 + 1e8 * r * e) << '\n';
                csv << "entry" << e << ',' << p << ",3," << r << ",IGD+," << 0.0025 / (r * e) << '\n';
            }
    d.write("s.csv", csv.str());
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    opt.figures = false;
    KIV_Report_build(opt);
    const std::string hv = file(d, "tables/HV_03D.tex");
    EXPECT_NE(hv.find("\\shortstack[l]{0.000 $\\approx$\\\\{(1.425e10)}\\\\{\\scriptsize [6 of 10 at 0]}} \\\\\n"),
              std::string::npos)
        << hv;
    d.write("paper.tex", "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{booktabs}\n"
                         "\\usepackage{amssymb}\n\\begin{document}\n\\begin{table}\\centering\n\\input{tables/HV_03D.tex}\n"
                         "\\end{table}\n\\begin{table}\\centering\n\\input{tables/IGDplus_03D.tex}\n\\end{table}\n"
                         "\\end{document}\n");
    const auto r = kiv_test::run_program(
        "/bin/sh", {"-c", "pdflatex -interaction=nonstopmode -halt-on-error paper.tex >/dev/null 2>&1; cat paper.log"},
        d.path());
    EXPECT_NE(r.out.find("Output written on paper.pdf"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Overfull \\hbox"), std::string::npos) << r.out;
}

// The page in a real browser: every table present and every figure loaded.
TEST(Report, PageShowsEveryTableAndFigureInABrowser) {
    if (!have("gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
    const char* browser = have("chromium") ? "chromium" : (have("chromium-browser") ? "chromium-browser" : nullptr);
    if (browser == nullptr) GTEST_SKIP() << "chromium is not installed";
    TempDir d;
    d.write("s.csv", study_csv());
    d.write("front.pof", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
    d.write("ref.txt", "# 4 2\n0 1\n0.3 0.7\n0.7 0.3\n1 0\n");
    d.write("front5.pof", "# 2 5\n0.1 0.2 0.3 0.4 0.5\n0.5 0.4 0.3 0.2 0.1\n");
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    opt.fronts = {{"B<&'", "P1", 2, d.file("front.pof"), d.file("ref.txt")}, {"A", "P2", 5, d.file("front5.pof"), ""}};
    KIV_Report_build(opt);
    EXPECT_TRUE(d.exists("fig/box_HV_03D_P1.png"));
    EXPECT_TRUE(d.exists("fig/box_HV_03D_P1.pdf"));
    EXPECT_TRUE(d.exists("fig/cd_IGDplus.png"));

    std::vector<std::string> args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                     "--user-data-dir=" + d.file("profile"), "--allow-file-access-from-files",
                                     "--virtual-time-budget=10000"};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back("--dump-dom");
    args.push_back("file://" + d.file("report.html"));
    const auto r = kiv_test::run_program(std::string("/usr/bin/") + browser, args, d.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("data-missing-images=\"0\""), std::string::npos) << r.out.substr(0, 2000);
    std::size_t tables = 0;
    for (std::size_t at = r.out.find("<table"); at != std::string::npos; at = r.out.find("<table", at + 1)) ++tables;
    EXPECT_EQ(tables, 2u * 2 * 3 + 2);  // 2 indicators x 2 objective counts x 3 tables, 2 rank tables
    EXPECT_NE(r.out.find("B&lt;&amp;'"), std::string::npos);
    // The contents list leads to a section per indicator and objective count,
    // each with its tables before its thumbnails, which link to the full figure.
    const std::regex link("href=\"#([^\"]+)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), link); it != std::sregex_iterator(); ++it, ++links)
        EXPECT_NE(r.out.find("id=\"" + (*it)[1].str() + "\""), std::string::npos) << (*it)[1];
    EXPECT_EQ(links, 2 + 4 + 2 + 1 + 2);  // indicators, tables, rank sections, the fronts and their objective counts
    const std::size_t section = r.out.find("<section id=\"HV_03D\">");
    ASSERT_NE(section, std::string::npos);
    EXPECT_LT(r.out.find("<table", section), r.out.find("<div class=\"grid\">", section));
    EXPECT_NE(r.out.find("<a href=\"fig/box_HV_03D_P1.svg\"><img src=\"fig/box_HV_03D_P1.svg\""), std::string::npos);
    // A figure that disappears is reported on the page.
    std::filesystem::remove(d.file("fig/box_HV_03D_P1.svg"));
    const auto r2 = kiv_test::run_program(std::string("/usr/bin/") + browser, args, d.path());
    EXPECT_NE(r2.out.find("data-missing-images=\"1\""), std::string::npos);
}

// Fronts at 2, 3, 5 and 100 objectives (gnuplot's column limit), box plots
// and a CD diagram, drawn twice by the real gnuplot.
TEST(Report, FiguresAreRightAtEveryObjectiveCountAndTheSameTwice) {
    if (!have("gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
    TempDir d;
    d.write("s.csv", study_csv());
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.compare_all = true;
    for (int m : {2, 3, 5, 100}) {
        const std::string k = std::to_string(m);
        d.write("f" + k + ".pof", front_text(4, m, 0.2));
        d.write("r" + k + ".txt", front_text(30, m, 0));
        opt.fronts.push_back({"A", "P1", m, d.file("f" + k + ".pof"), d.file("r" + k + ".txt")});
    }
    for (const char* dir : {"a", "b"}) {
        opt.outdir = d.file(dir);
        std::filesystem::create_directory(opt.outdir);
        EXPECT_EQ(KIV_Report_build(opt), 0);
    }
    EXPECT_EQ(file(d, "a/gnuplot.log"), "");  // not one warning
    const struct {
        std::string stem;
        int width, height;
        bool front;
    } figures[] = {
        {"fig/box_HV_03D_P1", 640, 480, false},  {"fig/box_IGDplus_05D_P3", 640, 480, false},
        {"fig/cd_HV", 800, 240, false},          {"fig/front_A_P1_2", 640, 480, true},
        {"fig/front_A_P1_3", 640, 480, true},    {"fig/front_A_P1_5", 640, 480, true},
        {"fig/front_A_P1_100", 640, 480, true},  {"fig/pairs_HV_05D", 480, 480, false},
    };
    for (const auto& f : figures) {
        const Image png = read_png(d.file("a/" + f.stem + ".png"));
        EXPECT_EQ(png.width, f.width) << f.stem;
        EXPECT_EQ(png.height, f.height) << f.stem;
        EXPECT_GT(png.colours(), 8u) << f.stem << " is blank";
        if (f.front) {
            EXPECT_GT(png.blue(), 20u) << f.stem << ": the run is not drawn";
            EXPECT_GT(png.grey(), 20u) << f.stem << ": the reference front is not drawn";
        }
        for (const char* ext : {".png", ".svg"})
            EXPECT_EQ(file(d, "a/" + f.stem + ext), file(d, "b/" + f.stem + ext)) << f.stem << ext << " differs";
        EXPECT_TRUE(d.exists("a/" + f.stem + ".pdf")) << f.stem;
    }
    // Parallel coordinates: one axis per objective, labelled f1..fM.
    const std::string five = file(d, "a/fig/front_A_P1_5.svg");
    for (int j = 1; j <= 5; ++j)
        EXPECT_NE(five.find("<text>f" + std::to_string(j) + "</text>"), std::string::npos) << j;
    EXPECT_EQ(five.find("<text>f6</text>"), std::string::npos);
    const std::string hundred = file(d, "a/fig/front_A_P1_100.svg");
    EXPECT_NE(hundred.find("<text>f100</text>"), std::string::npos);

    // The CD label sits above its bar: its baseline at least a pixel above
    // the bar's upper edge (the bar is 3 px wide), and within 20 px of it.
    const std::string cd = file(d, "a/fig/cd_HV.svg");
    std::smatch label, bar;
    ASSERT_TRUE(std::regex_search(cd, label, std::regex(R"(translate\([0-9.]+,([0-9.]+)\)[^>]*>\s*<text>CD</text>)")));
    ASSERT_TRUE(std::regex_search(
        cd, bar, std::regex(R"(stroke="black" stroke-width="3.00"[^>]*>\s*<path[^>]*d='M[0-9.]+,([0-9.]+) L)")));
    const double baseline = std::stod(label[1]), bar_y = std::stod(bar[1]);
    EXPECT_LT(baseline, bar_y - 1.5 - 1) << "CD label at " << baseline << ", bar at " << bar_y;
    EXPECT_GT(baseline, bar_y - 20);
}

// Surface files at 2 and 3 objectives as the attainment program writes them;
// at 2 objectives one figure of every entry's median attainment
// surface per problem, and the EAF difference of each entry against the base,
// coloured where one attains more often. B's runs dominate A's, so the
// difference is blue (B attains more) and never red.
TEST(Report, AttainmentSurfacesAndFiguresOfTwoAndThreeObjectiveExperiments) {
    if (!have("gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
    TempDir d;
    std::ostringstream csv;
    csv << "entry,problem,objectives,run,indicator,value\n";
    KIV_ReportOptions opt;
    for (const char* e : {"A", "B"}) {
        KIV_ReportRuns runs{e, "P", 2, {}, ""};
        for (int r = 1; r <= 4; ++r) {
            const double s = (e[0] == 'A' ? 1.0 : 0.5) + 0.05 * r;
            const std::string name = std::string(e) + "_R0" + std::to_string(r) + ".pof";
            d.write(name, "# 3 2\n" + std::to_string(0.1 * s) + " " + std::to_string(2 * s) + "\n" +
                              std::to_string(s) + " " + std::to_string(s) + "\n" + std::to_string(2 * s) + " " +
                              std::to_string(0.1 * s) + "\n");
            runs.files.push_back(d.file(name));
            csv << e << ",P,2," << r << ",HV," << 1 / s << "\n";
        }
        opt.attainment.push_back(runs);
    }
    // At 3 objectives only the surface files.
    KIV_ReportRuns three{"A", "P", 3, {}, ""};
    for (int r = 1; r <= 3; ++r) {
        const std::string name = "T_R0" + std::to_string(r) + ".pof";
        d.write(name, front_text(6, 3, 0.1 * r));
        three.files.push_back(d.file(name));
        csv << "A,P,3," << r << ",HV," << r << "\n";
    }
    opt.attainment.push_back(three);
    d.write("s.csv", csv.str());
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    EXPECT_EQ(KIV_Report_build(opt), 0);
    EXPECT_FALSE(d.exists("fig/eaf_P_03D.png"));
    EXPECT_EQ(file(d, "gnuplot.log"), "");
    const Image surfaces = read_png(d.file("fig/eaf_P_02D.png"));
    EXPECT_EQ(surfaces.width, 640);
    EXPECT_GT(surfaces.colours(), 8u);
    const Image diff = read_png(d.file("fig/eafdiff_B_P_02D.png"));
    // Left of the colour bar (from x = 530), which holds both colours.
    std::size_t blue = 0, red = 0;
    for (int y = 0; y < diff.height; ++y)
        for (int x = 0; x < 520; ++x) {
            const std::uint32_t p = diff.pixels[static_cast<std::size_t>(y) * diff.width + x];
            const int r = p & 0xff, g = p >> 8 & 0xff, b = p >> 16 & 0xff;
            blue += b > 150 && r < 120 && g > 100 && g < 180;
            red += r > 180 && g < 130 && b < 110;
        }
    EXPECT_GT(blue, 1000u);
    EXPECT_EQ(red, 0u);
    EXPECT_FALSE(d.exists("fig/eafdiff_A_P_02D.png"));  // the base against itself
    // The surface files are the attainment program's.
    for (const auto& [prefix, runs, stem] : {std::tuple<std::string, std::string, std::string>{"B", "4", "B_P_02D"},
                                             {"T", "3", "A_P_03D"}}) {
        const auto program = kiv_test::run_program("attainment", {prefix, runs}, d.path());
        ASSERT_EQ(program.status, 0) << program.out;
        for (const char* k : {"0", "25", "50", "75", "100"})
            EXPECT_EQ(file(d, "attainment/" + stem + ".eaf" + k), file(d, prefix + ".eaf" + k)) << stem << k;
    }
    const std::string page = file(d, "report.html");
    EXPECT_NE(page.find("<a href=\"#attainment\">"), std::string::npos);
    EXPECT_NE(page.find("src=\"fig/eafdiff_B_P_02D.svg\""), std::string::npos);
}

// The runtime ECDF of an entry at an objective count: over the (run, target)
// pairs of all its problems, the fraction reached by each evaluation count,
// one step per distinct count, continued to the largest count of its pairs.
TEST(Report, RuntimeEcdfsCountReachedPairsOverTheProblemsOfEachObjectiveCount) {
    std::vector<KIV_ReportRow> rows;
    for (const char* e : {"A", "B"})
        for (int m : {2, 3}) rows.push_back({e, "P", m, 1, "HV", 1});
    const kiv::detail::ReportModel model = kiv::detail::report_analyse(rows, {});
    const std::string runtimes =
        "entry,problem,objectives,run,target,evaluations,reached\n"
        "A,P,2,1,0.1,10,1\nA,P,2,1,0.5,100,1\nA,P,2,1,0.9,1000,0\n"  // not reached: counted, not drawn
        "A,P,2,2,0.1,10,1\nA,P,2,2,0.5,1000,1\nA,Q,2,1,0.1,100,1\n"  // a second problem joins the same curve
        "B,P,2,1,0.1,50,0\nB,P,2,1,0.5,80,0\n"                      // nothing reached: 0 up to its last count
        "A,P,3,1,0.1,20,1\n"
        "Z,P,2,1,0.1,10,1\n";                                         // an entry not in the tables
    using Steps = std::vector<std::pair<long long, double>>;
    const auto ecdfs = kiv::detail::report_runtime_ecdfs(runtimes, model);
    ASSERT_EQ(ecdfs.size(), 2u);
    ASSERT_EQ(ecdfs.at(2).size(), 2u);
    EXPECT_EQ(ecdfs.at(2)[0], (Steps{{10, 2.0 / 6}, {100, 4.0 / 6}, {1000, 5.0 / 6}}));
    EXPECT_EQ(ecdfs.at(2)[1], (Steps{{80, 0.0}}));
    EXPECT_EQ(ecdfs.at(3)[0], (Steps{{20, 1.0}}));
    EXPECT_TRUE(ecdfs.at(3)[1].empty());
}

// A traced study: per problem and objective count, each indicator's median
// and interquartile band against evaluations, one line per entry, in the
// section of its table; and the runtime ECDF of its objective count. The data is checked against quartiles computed by
// hand (type 7: at 3 runs the first quartile is halfway between the lowest two).
TEST(Report, ConvergenceFiguresOfATracedStudy) {
    if (!have("gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
    TempDir d;
    std::string csv = "entry,problem,objectives,run,indicator,value\n";
    std::string trace = "entry,problem,objectives,run,indicator,evaluations,value\n";
    for (int r : {3, 1, 2}) {  // runs out of order: the quartiles must not depend on it
        csv += "A,P,2," + std::to_string(r) + ",HV,1\nB,P,2," + std::to_string(r) + ",HV,2\n";
        for (int i = 1; i <= 3; ++i) {
            const std::string evals = i == 1 ? "10" : (i == 2 ? "100" : "1000");
            trace += kiv::format("A,P,2,%d,HV,%s,%.17g\n", r, evals.c_str(), i + 0.25 * r);
            trace += kiv::format("B,P,2,%d,HV,%s,%.17g\n", r, evals.c_str(), 2 * i + 0.5 * r);
            trace += kiv::format("B,P,2,%d,EPS+,%s,1\n", r, evals.c_str());  // not in the tables: left out
        }
    }
    d.write("s.csv", csv);
    d.write("trace.csv", trace);
    d.write("runtimes.csv", "entry,problem,objectives,run,target,evaluations,reached\n"
                            "A,P,2,1,0.1,10,1\nA,P,2,1,0.5,100,1\nA,P,2,1,0.9,1000,0\n"
                            "B,P,2,1,0.1,10,1\nB,P,2,1,0.5,10,1\nB,P,2,1,0.9,1000,1\n");
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.trace_csv = d.file("trace.csv");
    opt.runtimes_csv = d.file("runtimes.csv");
    for (const char* dir : {"a", "b"}) {
        opt.outdir = d.file(dir);
        std::filesystem::create_directory(opt.outdir);
        EXPECT_EQ(KIV_Report_build(opt), 0);
    }
    EXPECT_EQ(file(d, "a/gnuplot.log"), "");
    // evaluations, median, first and third quartile; a block per entry.
    EXPECT_EQ(file(d, "a/fig/conv_HV_02D_P.dat"),
              "10 1.5 1.375 1.625\n100 2.5 2.375 2.625\n1000 3.5 3.375 3.625\n\n\n"
              "10 3 2.75 3.25\n100 5 4.75 5.25\n1000 7 6.75 7.25\n\n\n");
    EXPECT_FALSE(d.exists("a/fig/conv_EPSplus_02D_P.dat"));
    EXPECT_EQ(file(d, "a/fig/ecdf_02D.dat"), "10 0.33333333333333331\n100 0.66666666666666663\n1000 0.66666666666666663\n\n\n"
                                            "10 0.66666666666666663\n1000 1\n\n\n");
    for (const std::string stem : {"fig/conv_HV_02D_P", "fig/ecdf_02D"}) {
        const Image png = read_png(d.file("a/" + stem + ".png"));
        EXPECT_EQ(png.width, 640) << stem;
        EXPECT_EQ(png.height, 480) << stem;
        EXPECT_GT(png.colours(), 8u) << stem << " is blank";
        for (const char* ext : {".png", ".svg"})
            EXPECT_EQ(file(d, "a/" + stem + ext), file(d, "b/" + stem + ext)) << stem << ext << " differs";
        EXPECT_TRUE(d.exists("a/" + stem + ".pdf")) << stem;
    }
    const std::string svg = file(d, "a/fig/conv_HV_02D_P.svg");
    for (const char* label : {"<text>A</text>", "<text>B</text>", "<text>evaluations</text>"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    // In the section of its table, after the table.
    const std::string page = file(d, "a/report.html");
    const std::size_t section = page.find("<section id=\"HV_02D\">"), img = page.find("src=\"fig/conv_HV_02D_P.svg\"");
    ASSERT_NE(section, std::string::npos);
    ASSERT_NE(img, std::string::npos);
    EXPECT_LT(section, img);
    EXPECT_LT(img, page.find("</section>", section));
    EXPECT_NE(page.find("<a href=\"#ecdf\">Runtime ECDFs</a>"), std::string::npos);
    EXPECT_NE(page.find("src=\"fig/ecdf_02D.svg\""), std::string::npos);

    // One checkpoint (trace = 1) of values all equal: ranges gnuplot would
    // find empty are widened, so it draws without a warning.
    d.write("trace1.csv", "entry,problem,objectives,run,indicator,evaluations,value\nA,P,2,1,HV,100,0\nA,P,2,2,HV,100,0\n");
    d.write("runtimes1.csv", "entry,problem,objectives,run,target,evaluations,reached\nA,P,2,1,0.1,100,0\n");
    opt.trace_csv = d.file("trace1.csv");
    opt.runtimes_csv = d.file("runtimes1.csv");
    opt.outdir = d.file("c");
    std::filesystem::create_directory(opt.outdir);
    EXPECT_EQ(KIV_Report_build(opt), 0);
    EXPECT_EQ(file(d, "c/gnuplot.log"), "");
    for (const std::string stem : {"fig/conv_HV_02D_P", "fig/ecdf_02D"})
        EXPECT_GT(read_png(d.file("c/" + stem + ".png")).colours(), 8u) << stem << " is blank";
}

// A figure gnuplot fails on (here it crashes) costs that figure alone: it is
// named on the page, in gnuplot.log, in a warning and in the status; the
// others are drawn.
TEST(Report, AFailedFigureCostsThatFigureAlone) {
    if (!have("gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
    TempDir d;
    const auto real = kiv_test::run_program("/bin/sh", {"-c", "command -v gnuplot"}, d.path());
    std::string gnuplot = real.out.substr(0, real.out.find('\n'));
    std::filesystem::create_directory(d.file("bin"));
    d.write("bin/gnuplot", "#!/bin/sh\ncase \"$1\" in *cd_HV.gp) kill -SEGV $$ ;; esac\nexec " + gnuplot + " \"$@\"\n");
    std::filesystem::permissions(d.file("bin/gnuplot"), std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (d.file("bin") + ":" + path).c_str(), 1);
    d.write("s.csv", study_csv());
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    testing::internal::CaptureStderr();
    const int failed = KIV_Report_build(opt);
    const std::string err = testing::internal::GetCapturedStderr();
    // optistudy ends with status 1 after writing the rest of the report.
    const auto analyze = kiv_test::run_program("optistudy", {"--analyze", "s.csv", "again"}, d.path());
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(analyze.status, 1) << analyze.out << analyze.err;
    EXPECT_NE(analyze.err.find("gnuplot failed on again/fig/cd_HV.gp"), std::string::npos) << analyze.err;
    EXPECT_TRUE(d.exists("again/fig/cd_IGDplus.svg"));
    EXPECT_EQ(failed, 1);
    EXPECT_NE(err.find("gnuplot failed on " + d.path().string() + "/fig/cd_HV.gp"), std::string::npos) << err;
    EXPECT_NE(file(d, "gnuplot.log").find("fig/cd_HV.gp: gnuplot ended with status 139"), std::string::npos)
        << file(d, "gnuplot.log");
    const std::string page = file(d, "report.html");
    EXPECT_NE(page.find("1 figure(s) could not be drawn"), std::string::npos);
    EXPECT_NE(page.find("not drawn, gnuplot failed on fig/cd_HV.gp"), std::string::npos);
    EXPECT_EQ(page.find("src=\"fig/cd_HV.svg\""), std::string::npos);
    EXPECT_FALSE(d.exists("fig/cd_HV.png"));
    EXPECT_TRUE(d.exists("fig/cd_IGDplus.svg"));
    EXPECT_NE(page.find("src=\"fig/cd_IGDplus.svg\""), std::string::npos);
    EXPECT_GT(read_png(d.file("fig/box_HV_03D_P1.png")).colours(), 8u);
}

// Without gnuplot the report is only tables: a warning, status 0, and the
// page says why it has no figures.
TEST(Report, WithoutGnuplotTheReportHasTablesAndSaysWhy) {
    TempDir d;
    std::filesystem::create_directory(d.file("empty"));
    d.write("s.csv", study_csv());
    KIV_ReportOptions opt;
    opt.csv = d.file("s.csv");
    opt.outdir = d.path().string();
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", d.file("empty").c_str(), 1);
    testing::internal::CaptureStderr();
    const int failed = KIV_Report_build(opt);
    const std::string err = testing::internal::GetCapturedStderr();
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(err, "Warning, gnuplot is not available; the report has no figures.\n");
    EXPECT_NE(file(d, "report.html").find("No figures: gnuplot is not available."), std::string::npos);
    EXPECT_FALSE(d.exists("fig"));
    EXPECT_TRUE(d.exists("tables/HV_03D.md"));
}

}  // namespace
