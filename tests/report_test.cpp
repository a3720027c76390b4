#include <kiv/framework/report.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/stattest.h>

#include "tests/support/support.h"

namespace {

using kiv_test::TempDir;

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
                    const double noise = std::sin(r * 1.7 + e + p * 3.1 + m) * 0.01;
                    const double shift = e == 1 ? (p == 3 ? 0.0 : 0.1) : (e == 2 ? -0.1 : 0.0);
                    char buf[200];
                    std::snprintf(buf, sizeof buf, "%s,P%d,%d,%d,HV,%.17g\n%s,P%d,%d,%d,IGD+,%.17g\n", entries[e], p, m, r,
                                  0.5 + shift + noise, entries[e], p, m, r, 0.2 - shift + noise);
                    o << buf;
                }
    return o.str();
}

std::string file(const TempDir& d, const std::string& name) { return kiv_test::read_file(d.file(name)); }

TEST(Report, SummaryUsesTypeSevenQuantilesAndSampleDeviation) {
    // R: quantile(c(1,2,4,7,11), c(.25,.5,.75)) = 2, 4, 7; sd = 4.0620192023179804.
    const auto s = KIV_Report_summary({11, 2, 7, 1, 4});
    EXPECT_DOUBLE_EQ(s.median, 4);
    EXPECT_DOUBLE_EQ(s.iqr, 5);
    EXPECT_DOUBLE_EQ(s.mean, 5);
    EXPECT_NEAR(s.sd, 4.0620192023179804, 1e-15);
    // Even count interpolates: quantile(1:4) = 1.75, 2.5, 3.25.
    const auto e = KIV_Report_summary({4, 3, 2, 1});
    EXPECT_DOUBLE_EQ(e.median, 2.5);
    EXPECT_DOUBLE_EQ(e.iqr, 1.5);
    EXPECT_EQ(KIV_Report_summary({3}).sd, 0);
}

TEST(Report, OrientationComesFromTheIndicatorTable) {
    const struct {
        const char* name;
        bool larger;
    } cases[] = {{"HV", true}, {"hv", true}, {"IGD+", false}, {"GD", false}, {"runtime", false}};
    for (const auto& c : cases) EXPECT_EQ(KIV_Report_larger_is_better(c.name), c.larger) << c.name;
}

TEST(Report, MalformedTablesAreRefusedWithTheLine) {
    const std::string h = "entry,problem,objectives,run,indicator,value\n";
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
    opt.figures = false;
    KIV_Report_build(opt);
    const auto r = kiv_test::run_program(
        "/bin/sh", {"-c", "pdflatex -interaction=nonstopmode -halt-on-error tables.tex >latex.log 2>&1 || cat latex.log"},
        d.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(d.exists("tables.pdf")) << r.out;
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
    // A figure that disappears is reported on the page.
    std::filesystem::remove(d.file("fig/box_HV_03D_P1.png"));
    const auto r2 = kiv_test::run_program(std::string("/usr/bin/") + browser, args, d.path());
    EXPECT_NE(r2.out.find("data-missing-images=\"1\""), std::string::npos);
}

}  // namespace
