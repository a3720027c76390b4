// optistudy through the real binaries: the same results for one worker, many,
// MPI ranks and batch tasks; a killed study resumed to the same results;
// changed inputs refused; failures listed; nothing run on bad input.
#include <fcntl.h>
#include <stdlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/hvmc.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/io.h>
#include <kiv/lib/lock.h>
#include <kiv/lib/sha256.h>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using kiv_test::run_program;
using kiv_test::TempDir;

// Parameter file text for one entry. The two arguments are what the tests vary: an odd psize makes
// an experiment fail, and feval sets the budget. Callers append lines to the result, so it has to
// end in a newline.
std::string base_params(int psize = 20, int feval = 400) {
    return "nvar = 0\nnvar_wfg = 0\nnobj = 3\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = " +
           std::to_string(feval) + "\npsize = " + std::to_string(psize) +
           "\nplot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\nwfile = w3.txt\n"
           "max_hist = 5\nepsilon = 0.001\nalpha = 0.05\n";
}

// Six points with three components, as the header line states. The study uses it both as the
// weight file for three objectives and as the three-objective reference set.
constexpr const char* kW3 = "# 6 3\n1 0 0\n0 1 0\n0 0 1\n0.5 0.5 0\n0.5 0 0.5\n0 0.5 0.5\n";
// Reference set for the two-objective experiments: three points of two components.
constexpr const char* kRef2 = "# 3 2\n0 1\n0.5 0.5\n1 0\n";

// The study most tests start from: 2 entries x 2 problems x 2 objective counts = 8 experiments of
// 2 runs. Two-objective experiments take divisions, psize and feval from here; for three
// objectives only the weight file is given, so psize and feval come from the entry's own parameter
// file (feval 400 for a, 300 for b). Lines in extra go at the end.
std::string study_text(const std::string& extra = "") {
    return "output = out\nruns = 2\nseed = seeds.txt\n"
           "entry = a TARKU2 base.txt\nentry = b TARKU2 other.txt\n"
           "problems = DTLZ2 WFG4\nobjectives = 2 3\n"
           "divisions.2 = 9\npsize.2 = 10\nfeval.2 = 300\n"
           "wfile.3 = w3.txt\n"
           "indicators = HV IGD+ GD\nhv_reference = point 4\n"
           "reference.DTLZ2.2 = r2.txt\nreference.DTLZ2.3 = w3.txt\n"
           "reference.WFG4.2 = r2.txt\nreference.WFG4.3 = w3.txt\nfigures = no\n" +
           extra;
}

// Swaps the first occurrence of from. If from is absent, find returns npos and replace throws
// std::out_of_range, so a test whose pattern no longer matches study_text fails instead of running
// the unedited study.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

void populate(const TempDir& dir, const std::string& extra = "") {
    dir.write("base.txt", base_params());
    dir.write("other.txt", base_params(20, 300) + "epsilon = 0.01\n");
    dir.write("seeds.txt", "11\n22\n33\n");
    dir.write("w3.txt", kW3);
    dir.write("r2.txt", kRef2);
    dir.write("moead.txt", "nvar = 0\nnvar_wfg = 0\nnobj = 3\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 400\n"
                           "psize = 20\nplot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\n"
                           "wfile = w3.txt\n");
    dir.write("nsga2.txt", "nvar = 0\nnvar_wfg = 0\nnobj = 3\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 400\n"
                           "psize = 20\nplot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\n");
    dir.write("s.study", study_text(extra));
}

// Everything a study must reproduce exactly, by path under the study
// directory: run files, parameter files, manifests, the summaries without their
// time column, and study.csv.
std::map<std::string, std::string> results(const fs::path& out) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = e.path().lexically_relative(out).string();
        const std::string ext = e.path().extension().string();
        if (ext == ".pof" || ext == ".pos" || ext == ".pcv" || e.path().filename() == "params.txt" ||
            e.path().filename() == "manifest.txt" || rel == "study.csv" || rel.rfind("weights/", 0) == 0) {
            files[rel] = kiv_test::read_file(e.path().string());
        } else if (ext == ".sum") {
            std::istringstream in(kiv_test::read_file(e.path().string()));
            std::string line, kept;
            while (std::getline(in, line)) kept += line.substr(0, line.rfind(' ')) + "\n";
            files[rel] = kept;
        }
    }
    return files;
}

// Equal sizes plus every name of a found in b means both hold the same set of files. The ASSERT
// lines end this helper, not the calling test, which goes on after a mismatch.
void expect_same(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, content] : a) {
        auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        EXPECT_EQ(content, it->second) << name;
    }
}

// Runs optistudy with dir as working directory, so the relative paths in s.study and in the
// parameter files resolve there. The study file goes last, after the options.
kiv_test::RunResult study(const TempDir& dir, std::vector<std::string> args) {
    args.push_back("s.study");
    return run_program("optistudy", args, dir.path());
}

// Counts finished experiments, since a manifest marks one as complete. Returns 0 while the
// experiments directory does not exist yet, which kill_midway relies on when it starts polling
// before the study has created anything.
int count_manifests(const fs::path& out) {
    int n = 0;
    std::error_code ec;
    if (!fs::exists(out / "experiments", ec)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(out / "experiments", ec))
        n += e.path().filename() == "manifest.txt";
    return n;
}

TEST(Optistudy, OneWorkerAndManyGiveTheSameResults) {
    TempDir one, many;
    populate(one);
    populate(many);
    const auto r1 = study(one, {"-j", "1"});
    ASSERT_EQ(r1.status, 0) << r1.out << r1.err;
    const auto r4 = study(many, {"-j", "4"});
    ASSERT_EQ(r4.status, 0) << r4.out << r4.err;
    const auto a = results(one.path() / "out");
    expect_same(a, results(many.path() / "out"));
    // 8 experiments, 2 runs, a front and a set each; 3 indicators per run.
    EXPECT_EQ(count_manifests(one.path() / "out"), 8);
    // at() throws if the study wrote no study.csv, so a missing file cannot pass as an empty one.
    const std::string csv = a.at("study.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "entry,problem,objectives,run,indicator,value");
    // One header line and 48 value lines, 49 newlines in all, which also requires the last line to
    // be terminated.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 8 * 2 * 3);
    // The leading newline ties the match to the start of a row. These two rows come from opposite
    // ends of the study: first entry, problem and run, then the last of each.
    EXPECT_NE(csv.find("\na,DTLZ2,2,1,HV,"), std::string::npos);
    EXPECT_NE(csv.find("\nb,WFG4,3,2,GD,"), std::string::npos);
    // The tables of the report module, from study.csv.
    EXPECT_TRUE(one.exists("out/report/tables.md"));
    // Progress, one line per finished experiment (standard error is no terminal).
    EXPECT_NE(r4.err.find("[optistudy] 8/8 done"), std::string::npos) << r4.err;
    // The log records start and end with the worker, and the command to rerun it.
    const std::string log = one.read("out/study.log");
    EXPECT_NE(log.find("start a/DTLZ2_02D worker 0: cd "), std::string::npos) << log;
    EXPECT_NE(log.find("end a/DTLZ2_02D worker 0: ok"), std::string::npos) << log;
}

// trace = K: every run of every entry (TARKU2's whole experiments, NSGA2's
// runs as tasks of their own) keeps its trace, the manifest holds it, and
// trace.csv gives each indicator at each checkpoint, the last one equal to
// study.csv's final value.
TEST(Optistudy, TracedRunsGiveEveryIndicatorAtEveryCheckpoint) {
    TempDir dir;
    populate(dir, "entry = c NSGA2 nsga2.txt\ntrace = 3\n");
    const auto r = study(dir, {"-j", "3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string manifest = dir.read("out/experiments/c/WFG4_03D/manifest.txt");
    EXPECT_NE(manifest.find("output\tNSGA2_WFG4_03D_R02.trace\t"), std::string::npos) << manifest;
    EXPECT_NE(dir.read("out/experiments/a/DTLZ2_02D/manifest.txt").find("TARKU2_DTLZ2_02D_R01.trace"),
              std::string::npos);

    // entry,problem,objectives,run,indicator -> values in file order
    std::map<std::string, std::vector<std::pair<long long, std::string>>> traced;
    std::istringstream in(dir.read("out/trace.csv"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "entry,problem,objectives,run,indicator,evaluations,value");
    while (std::getline(in, line)) {
        const std::size_t value = line.rfind(',');
        const std::size_t evals = line.rfind(',', value - 1);
        traced[line.substr(0, evals)].emplace_back(std::stoll(line.substr(evals + 1, value - evals - 1)),
                                                   line.substr(value + 1));
    }
    // entry,problem,objectives,run -> its runtimes.csv rows (targets, evaluations, reached)
    std::map<std::string, std::string> runtimes;
    std::istringstream runtime_lines(dir.read("out/runtimes.csv"));
    std::getline(runtime_lines, line);
    EXPECT_EQ(line, "entry,problem,objectives,run,target,evaluations,reached");
    while (std::getline(runtime_lines, line)) {
        std::size_t run_end = 0;
        for (int i = 0; i < 4; ++i) run_end = line.find(',', run_end + 1);
        runtimes[line.substr(0, run_end)] += line.substr(run_end + 1) + "\n";
    }
    int runs_with_runtimes = 0;
    std::istringstream final_values(dir.read("out/study.csv"));
    std::getline(final_values, line);
    int cells = 0;
    while (std::getline(final_values, line)) {
        const std::size_t value = line.rfind(',');
        ++cells;
        if (line.find(",HV(anytime),") != std::string::npos) {
            // The area under HV over log(evaluations), per unit of log and of
            // the reference set's HV (all of it beats the point 4).
            const auto& c = traced.at(line.substr(0, line.find("(anytime)")));
            double area = 0;
            for (std::size_t i = 1; i < c.size(); ++i)
                area += 0.5 * (std::stod(c[i - 1].second) + std::stod(c[i].second)) *
                        std::log(static_cast<double>(c[i].first) / static_cast<double>(c[i - 1].first));
            area /= std::log(static_cast<double>(c.back().first) / static_cast<double>(c.front().first));
            const bool two = line.find(",2,") == line.find(',', line.find(',') + 1);
            std::vector<double> ref;
            int rows = 0, cols = 0;
            KIV_File_read(&ref, &rows, &cols, dir.file(two ? "r2.txt" : "w3.txt").c_str(), 0);
            KIV_Hypervolume w;
            KIV_Hypervolume_alloc(&w, rows, cols);
            const std::vector<double> point(static_cast<std::size_t>(cols), 4.0);
            const double whole = KIV_Hypervolume_run(&w, ref.data(), nullptr, rows, point.data());
            KIV_Hypervolume_free(&w);
            EXPECT_NEAR(std::stod(line.substr(value + 1)), area / whole, 1e-12) << line;
            // The first checkpoint at each fraction of the reference set's HV
            // (never reached: the last checkpoint, marked 0).
            std::string first;
            for (double target : {0.1, 0.5, 0.8, 0.9, 0.95, 0.99}) {
                std::size_t i = 0;
                while (i < c.size() && std::stod(c[i].second) < target * whole) ++i;
                first += kiv::format("%g,%lld,%d\n", target, (i < c.size() ? c[i] : c.back()).first, i < c.size() ? 1 : 0);
            }
            EXPECT_EQ(runtimes[line.substr(0, line.find(",HV(anytime)"))], first) << line;
            ++runs_with_runtimes;
            continue;
        }
        const auto it = traced.find(line.substr(0, value));
        ASSERT_NE(it, traced.end()) << line;
        const auto& points = it->second;
        ASSERT_EQ(points.size(), 3u) << line;
        EXPECT_EQ(points.back().second, line.substr(value + 1)) << line;
        const std::size_t m = line.find(',', line.find(',') + 1) + 1;  // the objectives field
        EXPECT_EQ(points.front().first, line.compare(m, 2, "2,") == 0 ? 10 : 20) << line;  // the initial population
        EXPECT_TRUE(points[0].first < points[1].first && points[1].first < points[2].first) << line;
    }
    EXPECT_EQ(cells, 3 * 4 * 2 * 4);  // entries x cells x runs x (indicators + the anytime HV)
    EXPECT_EQ(runtimes.size(), static_cast<std::size_t>(runs_with_runtimes));
    EXPECT_EQ(traced.size(), static_cast<std::size_t>(cells / 4 * 3));

    // The anytime values are tabled and tested as the final ones.
    EXPECT_TRUE(dir.exists("out/report/tables/HV_anytime__03D.md"));
    EXPECT_NE(dir.read("out/report/tables.md").find("HV(anytime)"), std::string::npos);

    // The report measures the checkpoints anew, to the same values.
    const std::string before = dir.read("out/trace.csv");
    const std::string values = dir.read("out/study.csv");
    ASSERT_EQ(study(dir, {"--report"}).status, 0);
    EXPECT_EQ(dir.read("out/trace.csv"), before);
    EXPECT_EQ(dir.read("out/study.csv"), values);

    // With figures, the report draws the convergence figures and the runtime ECDFs from these.
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) return;
    dir.write("s.study", replaced(dir.read("s.study"), "figures = no", "figures = yes"));
    ASSERT_EQ(study(dir, {"--report"}).status, 0);
    const std::string page = dir.read("out/report/report.html");
    for (const char* fig : {"conv_HV_02D_DTLZ2", "conv_IGDplus_03D_WFG4", "ecdf_02D", "ecdf_03D"}) {
        EXPECT_TRUE(dir.exists(std::string("out/report/fig/") + fig + ".png")) << fig;
        EXPECT_NE(page.find(std::string("src=\"fig/") + fig + ".svg\""), std::string::npos) << fig;
    }
    EXPECT_EQ(dir.read("out/report/gnuplot.log"), "");
}

// Longest expected first: the expectation weighs each problem's measured
// evaluation time (WFG9's transformations cost many times DTLZ1's sums) and the
// budget, not the listed order.
// reference = merged: the non-dominated union of both entries' final runs,
// written to references/ and named in the tables; hv_normalize = yes: HV of
// objectives scaled by that set's ideal and nadir, from 1.1 x its scaled
// nadir, recorded in study.csv's column name; indicators.txt tells both.
TEST(Optistudy, MergedReferenceNormalisedHypervolumeAndTheirProvenance) {
    TempDir dir;
    populate(dir, "reference = merged\nhv_normalize = yes\n");
    std::string text = replaced(study_text("reference = merged\nhv_normalize = yes\n"),
                                "reference.DTLZ2.2 = r2.txt\nreference.DTLZ2.3 = w3.txt\n", "");
    dir.write("s.study", replaced(text, "hv_reference = point 4", "hv_reference = nadir 1.1"));
    const auto r = study(dir, {"-j", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path out = dir.path() / "out";
    auto rows_of = [](const std::string& path) {
        std::vector<double> data;
        int rows = 0, cols = 2;
        KIV_File_read(&data, &rows, &cols, path.c_str(), 0);
        std::vector<std::vector<double>> v;
        for (int i = 0; i < rows; ++i) v.push_back({data[2 * i], data[2 * i + 1]});
        return v;
    };
    // The merged set, by brute force over every run of both entries.
    std::vector<std::vector<double>> all;
    for (const char* e : {"a", "b"})
        for (const auto& f : fs::directory_iterator(out / "experiments" / e / "DTLZ2_02D"))
            if (f.path().extension() == ".pof")
                for (const auto& p : rows_of(f.path().string())) all.push_back(p);
    std::vector<std::vector<double>> front;
    for (const auto& p : all) {
        bool dominated = false;
        for (const auto& q : all)
            dominated = dominated || (q[0] <= p[0] && q[1] <= p[1] && (q[0] < p[0] || q[1] < p[1]));
        if (!dominated) front.push_back(p);
    }
    std::sort(front.begin(), front.end());
    front.erase(std::unique(front.begin(), front.end()), front.end());
    const std::string merged = (out / "references" / "DTLZ2_02D_merged.txt").string();
    EXPECT_EQ(rows_of(merged), front);
    EXPECT_FALSE(fs::exists(out / "references" / "WFG4_02D_merged.txt"));  // WFG4 has its file

    // Run 1 of a: normalised by the merged set, HV from (1.1, 1.1) by hand.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const auto& p : front)
        for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    std::vector<std::vector<double>> run;
    for (const auto& f : fs::directory_iterator(out / "experiments" / "a" / "DTLZ2_02D"))
        if (f.path().extension() == ".pof" && f.path().string().find("_R01") != std::string::npos)
            run = rows_of(f.path().string());
    ASSERT_FALSE(run.empty());
    for (auto& p : run)
        for (int k = 0; k < 2; ++k) p[k] = (p[k] - lo[k]) / (hi[k] - lo[k]);
    std::sort(run.begin(), run.end());
    double hv = 0, top = 1.1;
    for (const auto& p : run)
        if (p[0] < 1.1 && p[1] < top) hv += (1.1 - p[0]) * (top - p[1]), top = p[1];
    const std::string csv = kiv_test::read_file((out / "study.csv").string());
    const std::string line = "a,DTLZ2,2,1,HV(normalized),";
    const std::size_t at = csv.find(line);
    ASSERT_NE(at, std::string::npos) << csv;
    EXPECT_NEAR(std::stod(csv.substr(at + line.size())), hv, 1e-12);
    EXPECT_EQ(csv.find(",HV,"), std::string::npos);

    const std::string prov = kiv_test::read_file((out / "indicators.txt").string());
    const std::string digest = KIV_Sha256_text(kiv_test::read_file(merged));
    EXPECT_NE(prov.find("HV(normalized)\tDTLZ2\t2\t1.1000000000000001 1.1000000000000001\tideal "), std::string::npos)
        << prov;
    EXPECT_NE(prov.find("\tmerged references/DTLZ2_02D_merged.txt\t" + digest + "\t-\texact\n"), std::string::npos) << prov;
    EXPECT_NE(prov.find("IGD+\tWFG4\t3\t-\tnone\t"), std::string::npos) << prov;
    EXPECT_NE(prov.find("GD\tDTLZ2\t3\t-\tnone\tmerged references/DTLZ2_03D_merged.txt\t"), std::string::npos) << prov;
    EXPECT_NE(prov.find("\t1\t-\n"), std::string::npos);  // p of GD, no HV method
    EXPECT_NE(
        kiv_test::read_file((out / "report" / "tables" / "HV_normalized__02D.md").string())
            .find("Reference sets: DTLZ2: merged from every entry's final runs (references/DTLZ2\\_02D\\_merged.txt)."),
        std::string::npos);
}

// hv_method: Monte Carlo values are the library's estimate with the run's
// seed from the seed file, listed with their intervals, marked in the tables
// and named in indicators.txt; auto with a generous budget is exact, with a
// tiny one Monte Carlo.
TEST(Optistudy, HypervolumeMethodsAreRecordedAndMarked) {
    auto value_of = [](const std::string& csv, const std::string& head) {
        const std::size_t at = csv.find(head);
        return at == std::string::npos ? -1.0 : std::stod(csv.substr(at + head.size()));
    };
    std::map<std::string, std::string> csv;
    for (const char* method : {"exact", "mc 5000", "auto 1000", "auto 0.000000001 5000"}) {
        TempDir dir;
        populate(dir, std::string("hv_method = ") + method + "\n");
        const auto r = study(dir, {"-j", "2"});
        ASSERT_EQ(r.status, 0) << method << r.out << r.err;
        const fs::path out = dir.path() / "out";
        csv[method] = kiv_test::read_file((out / "study.csv").string());
        const std::string prov = kiv_test::read_file((out / "indicators.txt").string());
        const bool mc = method[0] == 'm' || std::string(method).find("0.0") != std::string::npos;
        EXPECT_NE(prov.find(mc ? "\tmc 5000\n" : "\texact\n"), std::string::npos) << method << prov;
        if (!mc) continue;
        // Run 2 of b on WFG4 with 3 objectives, by hand: rows inside (4, 4, 4), seed 22.
        std::vector<double> data;
        int rows = 0, cols = 3;
        for (const auto& f : fs::directory_iterator(out / "experiments" / "b" / "WFG4_03D"))
            if (f.path().extension() == ".pof" && f.path().string().find("_R02") != std::string::npos)
                KIV_File_read(&data, &rows, &cols, f.path().c_str(), 0);
        ASSERT_GT(rows, 0);
        std::vector<double> inside;
        for (int i = 0; i < rows; ++i)
            if (data[3 * i] < 4 && data[3 * i + 1] < 4 && data[3 * i + 2] < 4)
                inside.insert(inside.end(), data.begin() + 3 * i, data.begin() + 3 * i + 3);
        KIV_HypervolumeMC w;
        KIV_HypervolumeMC_alloc(&w, 3);
        const double ref[3] = {4, 4, 4};
        const KIV_HVEstimate e =
            KIV_HypervolumeMC_run(&w, inside.data(), nullptr, static_cast<int>(inside.size() / 3), ref, 5000, 22);
        KIV_HypervolumeMC_free(&w);
        EXPECT_EQ(value_of(csv[method], "b,WFG4,3,2,HV,"), e.value) << method;
        const std::string est = kiv_test::read_file((out / "hv_estimates.csv").string());
        EXPECT_NE(est.find(kiv::format("b,WFG4,3,2,HV,%.17g,%.17g,%.17g,5000,22\n", e.value, e.lo, e.hi)), std::string::npos)
            << est;
        EXPECT_NE(kiv_test::read_file((out / "report" / "tables" / "HV_03D.md").string()).find("[2 of 2 by Monte Carlo]"),
                  std::string::npos);
        // Measured again exactly, the estimates are not taken for exact values.
        dir.write("s.study", study_text("hv_method = exact\n"));
        const auto again = study(dir, {"--report"});
        ASSERT_EQ(again.status, 0) << again.out << again.err;
        csv[std::string(method) + " then exact"] = kiv_test::read_file((out / "study.csv").string());
    }
    EXPECT_EQ(csv["auto 1000"], csv["exact"]);
    EXPECT_EQ(csv["mc 5000 then exact"], csv["exact"]);
    EXPECT_NE(csv["mc 5000"], csv["exact"]);
    EXPECT_EQ(csv["auto 0.000000001 5000"], csv["mc 5000"]);
}

// Longest expected first: the expectation weighs each problem's measured
// evaluation time (WFG9's transformations cost many times DTLZ1's sums) and the
// budget, not the listed order.
TEST(Optistudy, ExpensiveExperimentsStartFirst) {
    TempDir dir;
    populate(dir);
    dir.write("s.study", "output = out\nruns = 1\nseed = seeds.txt\nentry = a TARKU2 base.txt\n"
                         "problems = DTLZ1 WFG9\nobjectives = 2 3\ndivisions.2 = 9\npsize.2 = 10\n"
                         "feval.2 = 300\nfeval.3 = 3000\nwfile.3 = w3.txt\nindicators = HV\n"
                         "hv_reference = point 4\nfigures = no\n");
    // One worker, so the start lines in the log appear in the order in which the scheduler chose
    // the experiments.
    const auto r = study(dir, {"-j", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream log(dir.read("out/study.log"));
    std::string line;
    std::vector<std::string> started;
    // The name begins 7 characters after the match, the length of " start ". Eleven characters
    // hold "a/DTLZ1_03D" exactly; the shorter WFG9 names bring along the space that follows them,
    // hence the trailing blanks in expected.
    while (std::getline(log, line))
        if (line.find(" start ") != std::string::npos) started.push_back(line.substr(line.find(" start ") + 7, 11));
    // The listed order would begin with a/DTLZ1_02D. With 3000 evaluations against 300, both
    // three-objective experiments lead, and within each objective count WFG9 precedes DTLZ1.
    const std::vector<std::string> expected = {"a/WFG9_03D ", "a/DTLZ1_03D", "a/WFG9_02D ", "a/DTLZ1_02D"};
    EXPECT_EQ(started, expected);
}

// MOEAD's population is its weight count (10 for 9 divisions, 6 in w3.txt),
// odd or not, beside the study's psize.2 = 12 for the others.
TEST(Optistudy, EntryOwnPopulationSize) {
    TempDir dir;
    populate(dir);
    dir.write("moead.txt", "nvar = 0\nnobj = 3\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 300\n"
                           "psize = 6\nplot = 0\nterm = dumb\ndebug = 1\nwfile = w3.txt\nvariant = sbx\n"
                           "neighbours = 3\nscalarizing = pbi\ntheta = 5\npc = 1\npm = -1\nnc = 20\nnm = 20\n");
    // The replacement hits the general psize.2 line and leaves psize.2.m alone, because the search
    // text has a space after the 2. So m keeps its own 10 while the other entries get 12.
    const std::string text = replaced(study_text("entry = m MOEAD moead.txt\npsize.2.m = 10\n"), "psize.2 = 10",
                                      "psize.2 = 12");
    dir.write("s.study", replaced(text, "problems = DTLZ2 WFG4", "problems = DTLZ2"));
    const auto r = study(dir, {"-j", "4"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The newlines on both sides make the match cover the whole line, so psize = 100 would not
    // pass for 10.
    EXPECT_NE(dir.read("out/experiments/m/DTLZ2_02D/params.txt").find("\npsize = 10\n"), std::string::npos);
    // No psize.3 is given, so this 6 comes from moead.txt and equals the number of weights in
    // w3.txt.
    EXPECT_NE(dir.read("out/experiments/m/DTLZ2_03D/params.txt").find("\npsize = 6\n"), std::string::npos);
    EXPECT_NE(dir.read("out/experiments/a/DTLZ2_02D/params.txt").find("\npsize = 12\n"), std::string::npos);
    EXPECT_NE(dir.read("out/study.csv").find("\nm,DTLZ2,2,1,HV,"), std::string::npos);
}

TEST(Optistudy, LoggedCommandRerunsAnExperimentToTheSameRunFiles) {
    TempDir dir;
    populate(dir);
    ASSERT_EQ(study(dir, {"-j", "2"}).status, 0);
    const fs::path work = dir.path() / "out/experiments/b/WFG4_03D";
    const std::string log = dir.read("out/study.log");
    const std::string mark = "start b/WFG4_03D worker ";
    const std::size_t at = log.find(mark);
    ASSERT_NE(at, std::string::npos);
    // From the mark to the end of that log line, which contains the complete command.
    const std::string cmd = log.substr(at, log.find('\n', at) - at);
    // The final 2 is the number of runs, the same as runs = 2 in the study.
    EXPECT_NE(cmd.find("optirun TARKU2 params.txt WFG4 2"), std::string::npos) << cmd;
    // The second run is compared, so the rerun also has to step through the seeds as the study
    // did.
    const std::string pof = kiv_test::read_file((work / "TARKU2_WFG4_03D_R02.pof").string());
    const std::string pos = kiv_test::read_file((work / "TARKU2_WFG4_03D_R02.pos").string());
    // By hand, in a copy of the working directory at the same depth.
    const fs::path copy = dir.path() / "out/experiments/b/again";
    // The copy sits beside the original under out/experiments/b, so the relative paths in
    // params.txt still reach the same seed and weight files. At another depth optirun would look
    // for them in the wrong place.
    fs::create_directories(copy);
    fs::copy_file(work / "params.txt", copy / "params.txt");
    const auto r = run_program("optirun", {"TARKU2", "params.txt", "WFG4", "2"}, copy);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(kiv_test::read_file((copy / "TARKU2_WFG4_03D_R02.pof").string()), pof);
    EXPECT_EQ(kiv_test::read_file((copy / "TARKU2_WFG4_03D_R02.pos").string()), pos);
    // Paths in the parameter file lead from the working directory to the inputs.
    const std::string params = kiv_test::read_file((work / "params.txt").string());
    // Four steps up lead from out/experiments/b/WFG4_03D to the directory that holds seeds.txt.
    EXPECT_NE(params.find("seed = ../../../../seeds.txt\n"), std::string::npos) << params;
    EXPECT_NE(params.find("output = .\n"), std::string::npos) << params;
}

// Starts optistudy in a process group of its own, kills the group with
// SIGKILL once `finished` experiments have manifests, and reaps it.
void kill_midway(const TempDir& dir, int finished) {
    const std::string exe = kiv_test::bin_path("optistudy");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Makes the child leader of a new group, so the later kill reaches optistudy and the
        // programs it started, but not the test itself.
        setpgid(0, 0);
        // The child leaves through _exit, never through a return, so it cannot carry on running
        // the tests or flush output buffers copied from the parent.
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(exe.c_str(), exe.c_str(), "-j", "3", "s.study", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Done in the parent as well, because either process may run first after fork. Whichever call
    // comes first creates the group, so it exists before kill is sent; a failure here once the
    // child has called exec does no harm.
    setpgid(pid, pid);
    const auto t0 = std::chrono::steady_clock::now();
    // Polls every 2 ms, to kill soon after the wanted manifest appears, and gives up after 60
    // seconds so that a stuck study cannot hang the test.
    while (count_manifests(dir.path() / "out") < finished &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The negative pid addresses the whole group. The child has not been waited for yet, so its
    // pid cannot have been reused even if it has already ended.
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // A study that finished by itself exits normally, and the resume test would then have nothing
    // left to resume.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the study ended before it could be killed";
}

TEST(Optistudy, KilledStudyResumesToTheSameResultsWithoutRerunningFinishedOnes) {
    TempDir whole, killed;
    // Bigger budgets, so that the kill lands while experiments run.
    const std::string budget = "feval.3 = 20000\n";
    populate(whole, budget);
    populate(killed, budget);
    ASSERT_EQ(study(whole, {"-j", "2"}).status, 0);

    kill_midway(killed, 2);
    const int done = count_manifests(killed.path() / "out");
    EXPECT_GE(done, 2);
    EXPECT_LT(done, 8);
    std::map<std::string, fs::file_time_type> before;
    for (const auto& e : fs::recursive_directory_iterator(killed.path() / "out/experiments"))
        if (e.path().filename() == "manifest.txt") before[e.path().string()] = fs::last_write_time(e.path());
    // Experiments cut short with some runs written: the log says they start over.
    std::vector<std::string> cut;
    for (const auto& e : fs::recursive_directory_iterator(killed.path() / "out/experiments")) {
        if (!e.is_directory() || fs::exists(e.path() / "manifest.txt")) continue;
        int runs = 0;
        for (const auto& f : fs::directory_iterator(e.path())) runs += f.path().extension() == ".pof";
        if (runs > 0)
            cut.push_back("rerun " + e.path().parent_path().filename().string() + "/" + e.path().filename().string() +
                          " from its first run: an earlier attempt was cut short after " + std::to_string(runs) +
                          (runs == 1 ? " run" : " runs"));
    }

    const auto again = study(killed, {"-j", "3"});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    expect_same(results(whole.path() / "out"), results(killed.path() / "out"));
    for (const auto& [path, time] : before) EXPECT_EQ(fs::last_write_time(path), time) << path << " ran again";
    const std::string log = killed.read("out/study.log");
    EXPECT_NE(log.find(std::to_string(done) + " finished before, " + std::to_string(8 - done) + " to run"),
              std::string::npos)
        << log;
    for (const std::string& c : cut) EXPECT_NE(log.find(c + "\n"), std::string::npos) << c << "\n" << log;
}

TEST(Optistudy, ChangedInputsOfFinishedExperimentsAreRefused) {
    TempDir dir;
    populate(dir);
    ASSERT_EQ(study(dir, {"-j", "4"}).status, 0);
    const auto finished = results(dir.path() / "out");
    // One edit to one input: the file, its complete new content, and a part of the message that
    // names what changed.
    struct Change {
        std::string file, content, message;
    };
    // The edits cover a seed in use, one weight, a parameter of entry b alone, a budget set in the
    // study file, and the number of runs. Seed and weight paths appear as seen from an
    // experiment's working directory.
    const std::vector<Change> changes = {
        {"seeds.txt", "11\n23\n33\n", "seed file ../../../../seeds.txt"},
        {"w3.txt", "# 6 3\n1 0 0\n0 1 0\n0 0 1\n0.5 0.5 0\n0.5 0 0.5\n0 0.4 0.6\n", "weight file ../../../../w3.txt"},
        {"other.txt", base_params(20, 300) + "epsilon = 0.02\n", "b/DTLZ2_02D: parameter file params.txt"},
        {"s.study", study_text("feval.3 = 500\n"), "a/DTLZ2_03D: parameter file params.txt"},
        {"s.study", replaced(study_text(), "runs = 2", "runs = 1"), "runs 1 (was 2)"},
    };
    for (const Change& c : changes) {
        // Kept so that the file can be restored below; otherwise the next change would be tested
        // on top of this one.
        const std::string old = dir.read(c.file);
        dir.write(c.file, c.content);
        const auto r = study(dir, {});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_NE(r.out.find("finished experiments whose inputs changed"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // --check has to report the same conflict through its status and its listing, without
        // starting anything.
        const auto check = study(dir, {"--check"});
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.out.find(" changed\n"), std::string::npos) << check.out;
        dir.write(c.file, old);
    }
    // None of the refused attempts may have touched the finished results, and with the inputs
    // restored the study is accepted again.
    expect_same(finished, results(dir.path() / "out"));
    EXPECT_EQ(study(dir, {}).status, 0);
}

TEST(Optistudy, FailingExperimentIsListedAndLeftOutWhileOthersFinish) {
    TempDir dir;
    populate(dir);
    // An odd population passes the study's checks but not TARKU2's.
    dir.write("other.txt", base_params(21, 300));
    // Without the psize.2 line the entries' own sizes apply to two objectives too: 20 for a, 21
    // for b. Had it stayed, b would run its two-objective experiments with 10 and only two would
    // fail instead of four.
    dir.write("s.study", replaced(study_text(), "psize.2 = 10", "# psize.2 default"));
    const auto r = study(dir, {"-j", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("4 experiments failed and are left out of the results:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  b/DTLZ2_02D: Error, population size must be even."), std::string::npos) << r.out;
    // The four manifests belong to entry a; a failed experiment gets none and so does not count as
    // finished.
    EXPECT_EQ(count_manifests(dir.path() / "out"), 4);
    const std::string csv = dir.read("out/study.csv");
    EXPECT_EQ(csv.find("\nb,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\na,WFG4,3,2,GD,"), std::string::npos) << csv;
    EXPECT_NE(dir.read("out/study.log").find("end b/WFG4_03D worker"), std::string::npos);
}

TEST(Optistudy, CheckListAndTask) {
    TempDir dir;
    populate(dir);
    const auto check = study(dir, {"--check", "-j", "2"});
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("0 a/DTLZ2_02D pending\n"), std::string::npos) << check.out;
    // What is left is calibrated, per entry and objective count.
    EXPECT_NE(check.out.find("expected processor time (calibrated on a few generations of each experiment):\n"
                             "  a, 2 objectives: "),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("\n  b, 3 objectives: "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(" of processor time; about "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(" on 2 cores\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("8 experiments (0 finished) of 2 entries, 2 problems, 2 objective counts, 2 runs each"),
              std::string::npos);
    EXPECT_FALSE(dir.exists("out")) << "--check wrote the study directory";

    const auto list = study(dir, {"--list"});
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(list.out,
              "0 a/DTLZ2_02D\n1 a/DTLZ2_03D\n2 a/WFG4_02D\n3 a/WFG4_03D\n"
              "4 b/DTLZ2_02D\n5 b/DTLZ2_03D\n6 b/WFG4_02D\n7 b/WFG4_03D\n");

    const auto task = study(dir, {"--task", "5"});
    ASSERT_EQ(task.status, 0) << task.out;
    EXPECT_EQ(count_manifests(dir.path() / "out"), 1);
    EXPECT_TRUE(dir.exists("out/experiments/b/DTLZ2_03D/manifest.txt"));
    EXPECT_EQ(study(dir, {"--task", "5"}).out, "b/DTLZ2_03D is finished\n");
    const auto range = study(dir, {"--task", "8"});
    EXPECT_EQ(range.status, 1);
    EXPECT_EQ(range.out, "Error, the study has 8 experiments (0 to 7)\n");
    EXPECT_NE(study(dir, {"--check"}).out.find("5 b/DTLZ2_03D finished\n"), std::string::npos);

    // The report leaves out what is not finished.
    ASSERT_EQ(study(dir, {"--report"}).status, 0);
    const std::string csv = dir.read("out/study.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 2 * 3);
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-j", "0"}, "Error, -j needs a count from 1 to 4096\n"},
             {{"--task", "x"}, "Error, --task needs an experiment number (see --list)\n"},
             {{"--check", "--list"}, "Syntax: "},
             {{"--frobnicate"}, "Syntax: "},
         }) {
        const auto r = study(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.rfind(message, 0), 0u) << r.out;
    }
    // Asked for, the usage is no error.
    const auto help = run_program("optistudy", {"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Syntax: ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--analyze"), std::string::npos);
}

// Every experiment is validated before the first starts: each fault ends
// with its message and status 1, and no study directory appears.
TEST(Optistudy, BadExperimentsStopTheStudyBeforeAnythingRuns) {
    struct Case {
        std::string file, content, message;
    };
    const std::vector<Case> cases = {
        {"s.study", study_text("entry = c NSGA9 base.txt\n"), "Error, entry c: unknown algorithm NSGA9"},
        {"s.study", study_text("problem = DTLZ99\n"), "Error, experiment a/DTLZ99_02D: unknown function DTLZ99."},
        {"s.study", study_text("problem = ZDT1\n"), "experiment a/ZDT1_03D: ZDT1 has 2 objectives, not 3"},
        {"s.study", study_text("entry = c TARKU2 none.txt\n"), "entry c: cannot open the parameter file"},
        {"base.txt", base_params() + "colour = 3\n", "Error, entry a: unknown key colour in"},
        {"base.txt", base_params() + "time = 10\n", "entry a: runs that stop on time cannot be reproduced"},
        {"base.txt", "nobj = 3\n", "experiment a/DTLZ2_02D: the parameter file"},
        {"seeds.txt", "11\n", "the seed file"},
        {"s.study", replaced(study_text(), "seed = seeds.txt", "seed = none.txt"), "cannot read the seed file"},
        {"s.study", replaced(study_text(), "seed = seeds.txt", "seed = my seeds.txt"),
         "seed = ../../../../my seeds.txt has a blank, which a parameter file cannot carry"},
        {"s.study", replaced(study_text(), "wfile.3 = w3.txt", "wfile.3 = w 3.txt"),
         "wfile = ../../../../w 3.txt has a blank"},
        {"w3.txt", "# 2 2\n0 1\n1 0\n", "the weight file"},
        {"s.study", replaced(study_text("wfile.2 = none.txt\n"), "divisions.2 = 9", ""),
         "cannot open the weight file"},
        {"s.study", replaced(study_text(), "output = out", "output = seeds.txt/out"), "the study directory"},
        {"s.study", replaced(study_text(), "reference.DTLZ2.2 = r2.txt", "reference.DTLZ2.2 = none.txt"),
         "cannot open the reference set"},
        {"s.study", replaced(study_text(), "reference.WFG4.2 = r2.txt", ""),
         "no reference set for WFG4 with 2 objectives"},
        // What used to pass the checks and fail later.
        {"s.study", replaced(study_text(), "reference.DTLZ2.2 = r2.txt", "reference.DTLZ2.2 = w3.txt"),
         "reference set for DTLZ2 with 2 objectives: dimension mismatch"},
        {"s.study", replaced(study_text(), "hv_reference = point 4", "hv_reference = point 1e308"),
         "the HV reference point for 2 objectives is too far out"},
        {"s.study", replaced(study_text(), "output = out", "output = /proc/xyz"),
         "the study directory /proc/xyz cannot be written"},
        {"s.study", study_text("entry = c MOEAD moead.txt\n"),
         "experiment c/DTLZ2_03D: psize 20 must equal the number of weight vectors (6)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        populate(dir);
        dir.write(c.file, c.content);
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--check"}}) {
            const auto r = study(dir, args);
            EXPECT_EQ(r.status, 1) << c.message;
            EXPECT_NE(r.out.find(c.message), std::string::npos) << "want: " << c.message << "\ngot: " << r.out;
            EXPECT_FALSE(dir.exists("out")) << c.message;
        }
    }
}

// One writer per experiment: while another process holds an experiment's
// lock, a task for it is refused, a report of the study is refused, and a
// runner leaves it alone until the lock is given up, then finds it to run.
TEST(Optistudy, LockedExperimentIsLeftToItsHolder) {
    TempDir dir, whole;
    populate(dir);
    populate(whole);
    ASSERT_EQ(study(whole, {"-j", "2"}).status, 0);
    const fs::path exp = dir.path() / "out/experiments/b/DTLZ2_03D";
    fs::create_directories(exp);
    // What the holder has written so far: nobody else may touch it.
    kiv_test::write_file((exp / "TARKU2_DTLZ2_03D_R01.pof").string(), "# 1 3\n1 2 3\n");
    auto lock = std::make_unique<KIV_Lock>();
    ASSERT_EQ(KIV_Lock_claim(lock.get(), (exp / "optistudy.lock").c_str()), KIV_LOCK_TAKEN);

    const auto task = study(dir, {"--task", "5"});
    EXPECT_EQ(task.status, 1);
    EXPECT_EQ(task.out.rfind("Error, experiment b/DTLZ2_03D is being run by another optistudy", 0), 0u) << task.out;
    EXPECT_EQ(kiv_test::read_file((exp / "TARKU2_DTLZ2_03D_R01.pof").string()), "# 1 3\n1 2 3\n");
    ASSERT_EQ(study(dir, {"--task", "0"}).status, 0);
    const auto report = study(dir, {"--report"});
    EXPECT_EQ(report.status, 1);
    EXPECT_NE(report.out.find("being run by another optistudy; report once they are done:\n  b/DTLZ2_03D\n"),
              std::string::npos)
        << report.out;

    // The runner does everything else, then waits for the held one.
    kiv_test::RunResult run;
    std::thread runner([&] { run = study(dir, {"-j", "3"}); });
    const auto t0 = std::chrono::steady_clock::now();
    while (count_manifests(dir.path() / "out") < 7 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(count_manifests(dir.path() / "out"), 7);
    EXPECT_EQ(kiv_test::read_file((exp / "TARKU2_DTLZ2_03D_R01.pof").string()), "# 1 3\n1 2 3\n")
        << "the runner touched an experiment another process holds";
    lock.reset();  // the holder ends without finishing it
    runner.join();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("b/DTLZ2_03D: another optistudy runs it; this one waits for it"), std::string::npos)
        << run.err;
    expect_same(results(whole.path() / "out"), results(dir.path() / "out"));
}

// KNAPSACK's data files, named relative to the study file: checked from
// there, and each recorded under its own key, so a finished study resumes.
TEST(Optistudy, KnapsackDataFilesAreFoundAndEachRecordedUnderItsKey) {
    TempDir dir;
    dir.write("seeds.txt", "11\n22\n");
    dir.write("kw.txt", "# 2 4\n10 10 20 20\n10 10 10 50\n");
    dir.write("kp.txt", "# 2 4\n20 30 20 60\n20 20 10 30\n");
    dir.write("n2.txt",
              "nvar = 4\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 200\npsize = 10\nplot = 0\n"
              "term = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\n"
              "knapsack_weights = kw.txt\nknapsack_profits = kp.txt\n");
    dir.write("s.study", "output = out\nruns = 2\nseed = seeds.txt\nentry = n NSGA2 n2.txt\nproblems = KNAPSACK\n"
                         "objectives = 2\nhv_reference = point 0\nfigures = no\n");
    const auto check = study(dir, {"--check"});
    ASSERT_EQ(check.status, 0) << check.out;
    ASSERT_EQ(study(dir, {}).status, 0);
    const std::string manifest = dir.read("out/experiments/n/KNAPSACK_02D/manifest.txt");
    EXPECT_NE(manifest.find("input\tknapsack_weights file\t../../../../kw.txt\t"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("input\tknapsack_profits file\t../../../../kp.txt\t"), std::string::npos) << manifest;
    const auto again = study(dir, {"--check"});
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("0 n/KNAPSACK_02D finished\n"), std::string::npos) << again.out;
    EXPECT_EQ(study(dir, {"--report"}).status, 0);
}

// A manifest proves an experiment finished only when it lists exactly the
// .pof and .pos of runs 1..R and each is there as listed: a dropped line, a
// missing file or an extra run file leaves it unfinished, the log says which,
// and the run that follows restores the results.
TEST(Optistudy, ManifestMustListExactlyTheRunFiles) {
    TempDir dir;
    populate(dir);
    ASSERT_EQ(study(dir, {"-j", "4"}).status, 0);
    const auto finished = results(dir.path() / "out");
    const fs::path exp = dir.path() / "out/experiments/a/DTLZ2_03D";
    const std::string r2 = "TARKU2_DTLZ2_03D_R02.pof";
    struct Damage {
        std::function<void()> apply;
        std::string why;
    };
    const std::vector<Damage> damages = {
        {[&] {
             // The line of R02.pof goes and the file is altered: nothing
             // would notice without the list of what must be there.
             std::string m = kiv_test::read_file((exp / "manifest.txt").string());
             const std::size_t at = m.find("output\t" + r2);
             m.erase(at, m.find('\n', at) + 1 - at);
             kiv_test::write_file((exp / "manifest.txt").string(), m);
             kiv_test::write_file((exp / r2).string(), "# 1 3\n9 9 9\n");
         },
         "a/DTLZ2_03D: its manifest does not list the run file " + r2 + "; it runs again"},
        {[&] { fs::remove(exp / "TARKU2_DTLZ2_03D_R01.pos"); },
         "a/DTLZ2_03D: its run file TARKU2_DTLZ2_03D_R01.pos is missing; it runs again"},
        {[&] { kiv_test::write_file((exp / "TARKU2_DTLZ2_03D_R03.pof").string(), "# 1 3\n1 1 1\n"); },
         "a/DTLZ2_03D: a run file TARKU2_DTLZ2_03D_R03.pof that it did not make is in its directory; it runs again"},
    };
    for (const Damage& d : damages) {
        d.apply();
        const auto check = study(dir, {"--check"});
        EXPECT_NE(check.out.find("1 a/DTLZ2_03D pending\n"), std::string::npos) << d.why << "\n" << check.out;
        const auto again = study(dir, {});
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_NE(dir.read("out/study.log").find(d.why), std::string::npos) << d.why;
        EXPECT_FALSE(fs::exists(exp / "TARKU2_DTLZ2_03D_R03.pof"));
        expect_same(finished, results(dir.path() / "out"));
    }
}

// A study of a constrained problem end to end: the manifests list each run's
// .pcv, every run's feasibility is counted, the indicators measure the
// feasible points only (no distance line for a run without any), the tables
// mark the cells, and an altered .pcv runs the experiment again.
TEST(Optistudy, ConstrainedProblemMeasuresFeasiblePointsAndCountsEveryRun) {
    TempDir dir;
    populate(dir);
    dir.write("s.study",
              "output = out\nruns = 2\nseed = seeds.txt\nentry = a NSGA2 nsga2.txt\nproblems = CF1 DTLZ2\n"
              "objectives = 2\npsize.2 = 20\nfeval.2 = 400\nindicators = HV IGD\nhv_reference = point 4\n"
              "reference.CF1.2 = r2.txt\nreference.DTLZ2.2 = r2.txt\nfigures = no\n");
    ASSERT_EQ(study(dir, {}).status, 0);
    const fs::path exp = dir.path() / "out/experiments/a/CF1_02D";
    const std::string manifest = kiv_test::read_file((exp / "manifest.txt").string());
    std::string feasibility = "entry,problem,objectives,run,points,feasible\n";
    int feasible_runs = 0;
    std::vector<double> shares;
    for (int r = 1; r <= 2; ++r) {
        const std::string pcv = kiv::format("NSGA2_CF1_02D_R%02d.pcv", r);
        EXPECT_NE(manifest.find("output\t" + pcv + "\t"), std::string::npos) << manifest;
        // CF1 has one constraint: a row is feasible when its value is <= 0.
        std::istringstream in(kiv_test::read_file((exp / pcv).string()));
        std::string line;
        int points = 0, feasible = 0;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#') {
                ++points;
                feasible += std::strtod(line.c_str(), nullptr) <= 0;
            }
        feasibility += kiv::format("a,CF1,2,%d,%d,%d\n", r, points, feasible);
        feasible_runs += feasible > 0;
        shares.push_back(static_cast<double>(feasible) / points);
    }
    EXPECT_EQ(dir.read("out/feasibility.csv"), feasibility);
    EXPECT_EQ(dir.read("out/experiments/a/DTLZ2_02D/manifest.txt").find(".pcv"), std::string::npos);
    const std::string csv = dir.read("out/study.csv");
    auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = csv.find(what); at != std::string::npos; at = csv.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("a,CF1,2,"), 2 + feasible_runs) << csv;  // HV of every run, IGD of the feasible ones
    const std::string mark = kiv::format("[%d of 2 feasible, median share %.2f]", feasible_runs,
                                         (shares[0] + shares[1]) / 2);
    const std::string table = dir.read("out/report/tables/HV_02D.md");
    EXPECT_NE(table.find("| CF1 | "), std::string::npos);
    EXPECT_NE(table.substr(table.find("| CF1 | ")).find(mark), std::string::npos) << mark << "\n" << table;
    const std::size_t unconstrained = table.find("| DTLZ2 | ");
    ASSERT_NE(unconstrained, std::string::npos) << table;
    EXPECT_EQ(table.substr(unconstrained, table.find('\n', unconstrained) - unconstrained).find("feasible"),
              std::string::npos);

    const auto finished = results(dir.path() / "out");
    kiv_test::write_file((exp / "NSGA2_CF1_02D_R01.pcv").string(), "# 1 1\n0\n");
    EXPECT_NE(study(dir, {"--check"}).out.find("a/CF1_02D pending\n"), std::string::npos);
    ASSERT_EQ(study(dir, {}).status, 0);
    EXPECT_NE(dir.read("out/study.log").find("its run file NSGA2_CF1_02D_R01.pcv differs from the manifest"),
              std::string::npos);
    expect_same(finished, results(dir.path() / "out"));
    EXPECT_EQ(dir.read("out/feasibility.csv"), feasibility);
}

// A generated weight file is known by its content: an edited one is made
// again before an experiment reads it, so one study never holds two weight
// sets; manifests that recorded the recipe instead still count.
TEST(Optistudy, GeneratedWeightFilesAreHashedByContent) {
    TempDir dir;
    populate(dir);
    ASSERT_EQ(study(dir, {"-j", "4"}).status, 0);
    const auto finished = results(dir.path() / "out");
    const std::string weights = dir.read("out/weights/W02D_H9.txt");
    const std::string manifest = dir.read("out/experiments/a/DTLZ2_02D/manifest.txt");
    const std::string digest = KIV_Sha256_text(weights);
    EXPECT_NE(manifest.find("input\tweight file\t../../../weights/W02D_H9.txt\t" + digest + "\n"), std::string::npos)
        << manifest;

    std::string edited = weights;
    edited.replace(edited.find("0.1"), 3, "0.2");
    dir.write("out/weights/W02D_H9.txt", edited);
    fs::remove_all(dir.path() / "out/experiments/a/DTLZ2_02D");
    const auto again = study(dir, {});
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.err.find("W02D_H9.txt no longer holds what its divisions make; it is made again"), std::string::npos)
        << again.err;
    EXPECT_EQ(dir.read("out/weights/W02D_H9.txt"), weights);
    expect_same(finished, results(dir.path() / "out"));

    std::string old = manifest;
    old.replace(old.find(digest), digest.size(), KIV_Sha256_text("weightgen 2 9"));
    dir.write("out/experiments/a/DTLZ2_02D/manifest.txt", old);
    EXPECT_NE(study(dir, {"--check"}).out.find("0 a/DTLZ2_02D finished\n"), std::string::npos);
}

// The runner deletes only what it or optirun wrote: a file placed in the
// directory of an experiment it would run again is named by --check, a run
// and a task, before anything is written or deleted.
TEST(Optistudy, FilesTheRunnerDidNotWriteAreRefusedNotDeleted) {
    TempDir dir;
    populate(dir);
    const fs::path exp = dir.path() / "out/experiments/a/WFG4_02D";
    fs::create_directories(exp);
    kiv_test::write_file((exp / "notes.txt").string(), "mine");
    kiv_test::write_file((exp / "TARKU2_WFG4_02D_R01.pof").string(), "# 1 2\n1 2\n");  // a cut-short run: ours
    const std::string listed = "move them away:\n  " + (exp / "notes.txt").string() + "\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check"}, std::vector<std::string>{}, std::vector<std::string>{"--task", "2"}}) {
        const auto r = study(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(listed), std::string::npos) << r.out;
        EXPECT_EQ(kiv_test::read_file((exp / "notes.txt").string()), "mine");
        EXPECT_EQ(count_manifests(dir.path() / "out"), 0);
        EXPECT_FALSE(dir.exists("out/study.log"));
    }
    EXPECT_EQ(study(dir, {"--task", "0"}).status, 0) << "another experiment's task is not concerned";
    fs::remove(exp / "notes.txt");
    const auto run = study(dir, {});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(count_manifests(dir.path() / "out"), 8);
}

// A reference point that no point of the reference set beats gives the
// hypervolume 0 everywhere: legitimate, but said, as qualind says it.
TEST(Optistudy, UnbeatableHvPointIsWarnedAbout) {
    TempDir dir;
    populate(dir);
    dir.write("s.study", replaced(study_text(), "hv_reference = point 4", "hv_reference = point -5"));
    const auto check = study(dir, {"--check"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.err.find("Warning, no point of the reference set " + dir.file("r2.txt") +
                             " of DTLZ2 with 2 objectives is better than the HV reference point"),
              std::string::npos)
        << check.err;
}

// Weights go only to the algorithms whose dispatcher row reads them: an
// NSGA2 entry beside divisions.M and wfile.M gets neither, and optirun has
// no unknown key to warn about.
TEST(Optistudy, WeightsOnlyForAlgorithmsThatReadThem) {
    TempDir dir;
    populate(dir, "entry = n NSGA2 nsga2.txt\n");
    ASSERT_EQ(study(dir, {"-j", "4"}).status, 0);
    for (const char* cell : {"DTLZ2_02D", "DTLZ2_03D"}) {
        const std::string exp = std::string("out/experiments/n/") + cell;
        EXPECT_EQ(dir.read(exp + "/params.txt").find("wfile"), std::string::npos) << cell;
        EXPECT_EQ(dir.read(exp + "/manifest.txt").find("weight file"), std::string::npos) << cell;
        EXPECT_EQ(dir.read(exp + "/optirun.out").find("wfile"), std::string::npos) << dir.read(exp + "/optirun.out");
    }
    EXPECT_NE(dir.read("out/experiments/a/DTLZ2_02D/params.txt").find("wfile = ../../../weights/W02D_H9.txt"),
              std::string::npos);
}

// --report reuses the indicator values whose inputs (the experiment's
// manifest, the reference point or set, p) have not changed: values planted
// in the cache come back, and only the indicator whose reference changed is
// computed again.
TEST(Optistudy, ReportReusesUnchangedIndicatorValues) {
    TempDir dir;
    populate(dir);
    ASSERT_EQ(study(dir, {"-j", "4"}).status, 0);
    const std::string csv = dir.read("out/study.csv");
    ASSERT_EQ(study(dir, {"--report"}).status, 0);
    EXPECT_EQ(dir.read("out/study.csv"), csv);

    // Every cached value replaced by 3.
    std::istringstream in(dir.read("out/indicator_cache.txt"));
    std::string line, planted;
    int lines = 0;
    while (std::getline(in, line)) {
        planted += line.substr(0, line.find('\t')) + "\t0x1.8p+1\t0x1.8p+1\n";
        ++lines;
    }
    EXPECT_EQ(lines, 8 * 3);
    dir.write("out/indicator_cache.txt", planted);
    ASSERT_EQ(study(dir, {"--report"}).status, 0);
    auto values = [&](const std::string& indicator) {
        std::map<std::string, std::string> v;
        std::istringstream rows(dir.read("out/study.csv"));
        std::string row;
        while (std::getline(rows, row)) {
            const std::size_t end = row.rfind(',');
            const std::size_t ind = row.rfind(',', end - 1);
            if (row.compare(ind + 1, end - ind - 1, indicator) == 0) v[row.substr(0, ind)] = row.substr(end + 1);
        }
        return v;
    };
    for (const char* indicator : {"HV", "IGD+", "GD"})
        for (const auto& [cell, value] : values(indicator)) EXPECT_EQ(value, "3") << indicator << " " << cell;

    // Another HV point: HV again, the distances still reused.
    dir.write("s.study", replaced(study_text(), "hv_reference = point 4", "hv_reference = point 5"));
    ASSERT_EQ(study(dir, {"--report"}).status, 0);
    for (const auto& [cell, value] : values("HV")) EXPECT_NE(value, "3") << cell;
    for (const auto& [cell, value] : values("GD")) EXPECT_EQ(value, "3") << cell;
}

// optistudy in `cwd` with standard error on a pseudo-terminal: what reached it.
std::string study_on_terminal(const TempDir& dir, const std::vector<std::string>& args) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return "";
    }
    const std::string slave = ptsname(master);
    const std::string exe = kiv_test::bin_path("optistudy");
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        const int tty = open(slave.c_str(), O_RDWR | O_NOCTTY);
        const int null = open("/dev/null", O_RDWR);
        if (tty < 0 || null < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        dup2(null, 0);
        dup2(null, 1);
        dup2(tty, 2);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    std::string terminal;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) terminal.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // EIO once the child's side is closed
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << terminal;
    return terminal;
}

// On a terminal the progress line is redrawn while an experiment runs, at
// most once a second, and counts its finished runs.
TEST(Optistudy, ProgressLineIsRedrawnOnTimeWithFinishedRuns) {
    TempDir dir;
    dir.write("seeds.txt", "11\n22\n33\n");
    dir.write("w.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
    dir.write("p.txt", "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 2000000\npsize = 20\n"
                       "plot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\nwfile = w.txt\n"
                       "max_hist = 5\nepsilon = 0.001\nalpha = 0.05\n");
    dir.write("s.study", "output = out\nruns = 3\nseed = seeds.txt\nentry = a TARKU2 p.txt\nproblems = DTLZ2\n"
                         "objectives = 2\nhv_reference = point 2\nfigures = no\n");
    const auto t0 = std::chrono::steady_clock::now();
    const std::string terminal = study_on_terminal(dir, {"-j", "1", "s.study"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Redrawn while the one experiment ran, with a run of it finished.
    const bool partial = terminal.find("0/1 done, 1 running, 1/3 runs") != std::string::npos ||
                         terminal.find("0/1 done, 1 running, 2/3 runs") != std::string::npos;
    EXPECT_TRUE(partial) << terminal;
    EXPECT_NE(terminal.find("1/1 done, 0 running, 3/3 runs"), std::string::npos) << terminal;
    int draws = 0;
    for (char c : terminal) draws += c == '\r';
    EXPECT_LE(draws, static_cast<int>(seconds) + 3) << terminal;
}

// An entry limited to some cells runs only there; its missing cells are
// left out of the results and shown as missing in the tables.
TEST(Optistudy, EntryLimitedToSomeCells) {
    TempDir dir;
    populate(dir, "only.b = objectives 3 problems DTLZ2\n");
    const auto list = study(dir, {"--list"});
    EXPECT_EQ(list.out, "0 a/DTLZ2_02D\n1 a/DTLZ2_03D\n2 a/WFG4_02D\n3 a/WFG4_03D\n4 b/DTLZ2_03D\n");
    ASSERT_EQ(study(dir, {"-j", "4"}).status, 0);
    const std::string csv = dir.read("out/study.csv");
    EXPECT_EQ(csv.find("\nb,DTLZ2,2,"), std::string::npos);
    EXPECT_NE(csv.find("\nb,DTLZ2,3,1,HV,"), std::string::npos);
    EXPECT_EQ(csv.find("\nb,WFG4,"), std::string::npos);
    // Its cells at 2 objectives and on WFG4 are marked missing in the tables.
    const std::string md = dir.read("out/report/tables.md");
    EXPECT_NE(md.find(" | – |"), std::string::npos) << md;
}

// The .pof, .pos and the summary without its time column of every run.
std::map<std::string, std::string> run_files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".pof" || ext == ".pos") {
            files[e.path().filename().string()] = kiv_test::read_file(e.path().string());
        } else if (ext == ".sum") {
            std::istringstream in(kiv_test::read_file(e.path().string()));
            std::string line, kept;
            while (std::getline(in, line)) kept += line.substr(0, line.rfind(' ')) + "\n";
            files[e.path().filename().string()] = kept;
        }
    }
    return files;
}

// Runs whose algorithm shares nothing between them are tasks of their own:
// a baseline's run files are those of its experiment run whole by optirun,
// for any worker count, a task and MPI alike; TARKU2's runs run alone only
// with independent_runs = yes, each then from its own seed line.
TEST(Optistudy, IndependentRunsAreTasksOfTheirOwn) {
    TempDir one, many;
    for (const TempDir* d : {&one, &many}) populate(*d, "entry = n NSGA2 nsga2.txt\n");
    ASSERT_EQ(study(one, {"-j", "1"}).status, 0);
    ASSERT_EQ(study(many, {"-j", "5"}).status, 0);
    expect_same(results(one.path() / "out"), results(many.path() / "out"));
    // The logged command, whole, by hand: the same run files.
    const fs::path work = many.path() / "out/experiments/n/WFG4_03D";
    const fs::path copy = many.path() / "out/experiments/n/again";
    fs::create_directories(copy);
    fs::copy_file(work / "params.txt", copy / "params.txt");
    const auto r = run_program("optirun", {"NSGA2", "params.txt", "WFG4", "2"}, copy);
    ASSERT_EQ(r.status, 0) << r.out;
    auto by_hand = run_files(copy);
    EXPECT_EQ(by_hand.size(), 5u);
    expect_same(by_hand, run_files(work));
    EXPECT_FALSE(fs::exists(work / "run01")) << "a run's directory was left behind";
    // As a task, one run after another: the same files again.
    fs::remove_all(many.path() / "out/experiments/n/WFG4_03D");
    fs::remove_all(copy);
    const auto list = study(many, {"--list"});
    const std::size_t at = list.out.find(" n/WFG4_03D\n");
    ASSERT_NE(at, std::string::npos);
    const std::string number = list.out.substr(list.out.rfind('\n', at) + 1, at - list.out.rfind('\n', at) - 1);
    ASSERT_EQ(study(many, {"--task", number}).status, 0);
    expect_same(by_hand, run_files(work));

    // TARKU2 with independent_runs = yes: run 2 is a one-run optirun from
    // seed line 2, and the manifest says the runs were independent.
    TempDir alone;
    populate(alone, "independent_runs = yes\n");
    ASSERT_EQ(study(alone, {"-j", "4"}).status, 0);
    const fs::path t = alone.path() / "out/experiments/a/DTLZ2_03D";
    EXPECT_NE(alone.read("out/experiments/a/DTLZ2_03D/manifest.txt").find("input\tindependent runs\tyes\t"),
              std::string::npos);
    const fs::path solo = alone.path() / "out/experiments/a/solo";
    fs::create_directories(solo);
    std::string params = kiv_test::read_file((t / "params.txt").string());
    params.replace(params.find("seed = ../../../../seeds.txt"), 28, "seed = seed2.txt");
    kiv_test::write_file((solo / "params.txt").string(), params);
    kiv_test::write_file((solo / "seed2.txt").string(), "22\n");
    ASSERT_EQ(run_program("optirun", {"TARKU2", "params.txt", "DTLZ2", "1"}, solo).status, 0);
    EXPECT_EQ(kiv_test::read_file((solo / "TARKU2_DTLZ2_03D_R01.pof").string()),
              kiv_test::read_file((t / "TARKU2_DTLZ2_03D_R02.pof").string()));
    // Without the key TARKU2's run 2 follows run 1 and differs.
    EXPECT_NE(kiv_test::read_file((solo / "TARKU2_DTLZ2_03D_R01.pof").string()),
              kiv_test::read_file((one.path() / "out/experiments/a/DTLZ2_03D/TARKU2_DTLZ2_03D_R02.pof").string()));
}

// A resume keeps the finished runs of an experiment whose runs run alone:
// killed after its first run, the study goes on from the second, and the
// results are those of a study that was never killed.
// Traced runs keep their traces too (the manifests, compared, hold their digests);
// a finished run whose constraint values were altered runs again.
TEST(Optistudy, ResumeKeepsFinishedRunsOfIndependentRuns) {
    struct Variant {
        std::string cell, extra;  // "PROBLEM_MMD"
        bool alter_pcv;
    };
    for (const Variant& v : {Variant{"DTLZ2_03D", "", false}, Variant{"DTLZ2_03D", "trace = 3\n", false},
                             Variant{"CF1_02D", "", true}}) {
        SCOPED_TRACE(v.cell + " " + v.extra);
        const std::string& extra = v.extra;
        const std::string problem = v.cell.substr(0, v.cell.find('_'));
        const std::string m = v.cell.substr(v.cell.size() - 2, 1);
        TempDir whole, killed;
        const std::string text = "output = out\nruns = 3\nseed = seeds.txt\nentry = n NSGA2 nsga2.txt\n"
                                 "problems = " + problem + "\nobjectives = " + m + "\nfeval." + m +
                                 " = 300000\nhv_reference = point 4\nfigures = no\n" + extra;
        for (const TempDir* d : {&whole, &killed}) {
            populate(*d);
            d->write("s.study", text);
        }
        ASSERT_EQ(study(whole, {"-j", "1"}).status, 0);
        const fs::path exp = killed.path() / ("out/experiments/n/" + v.cell);
        const std::string first = "NSGA2_" + v.cell + "_R01";
        const std::string exe = kiv_test::bin_path("optistudy");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setpgid(0, 0);
            if (chdir(killed.path().c_str()) != 0) _exit(126);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl(exe.c_str(), exe.c_str(), "-j", "1", "s.study", static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
        const auto t0 = std::chrono::steady_clock::now();
        // The record of run 1 is written once its files are in place.
        while (!fs::exists(exp / "runs.txt") && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(-pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the study ended before it could be killed";
        ASSERT_FALSE(fs::exists(exp / "manifest.txt"));
        const auto kept = fs::last_write_time(exp / (first + ".pof"));
        if (v.alter_pcv) kiv_test::write_file((exp / (first + ".pcv")).string(), "# 1 1\n0\n");

        const auto again = study(killed, {"-j", "1"});
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_EQ(killed.read("out/study.log").find("resume n/" + v.cell + ": 1 finished runs kept") ==
                      std::string::npos,
                  v.alter_pcv)
            << killed.read("out/study.log");
        EXPECT_EQ(fs::last_write_time(exp / (first + ".pof")) == kept, !v.alter_pcv) << "whether run 1 ran again";
        expect_same(results(whole.path() / "out"), results(killed.path() / "out"));
        EXPECT_FALSE(fs::exists(exp / "runs.txt"));
        EXPECT_EQ(fs::exists(exp / (first + ".trace")), !extra.empty());
    }
}

// Looks in three fixed directories instead of PATH, and requires execute permission for this user.
bool have(const char* program) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
    return false;
}

TEST(Optistudy, MpiRanksGiveTheSameResultsAsOneWorker) {
    TempDir here;
    if (run_program("optistudy", {"--help"}, here.path()).out.find("without MPI") != std::string::npos)
        GTEST_SKIP() << "built without MPI";
    if (!have("mpirun")) GTEST_SKIP() << "mpirun is not installed";
    TempDir one, ranks;
    populate(one);
    populate(ranks);
    ASSERT_EQ(study(one, {"-j", "1"}).status, 0);
    // OpenMPI's runtime keeps allocations to the end of the process; leak
    // checks of a sanitizer build would count them against every rank (the
    // other tests check optistudy's own).
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Appended after any options already set, with the colon as separator, so those stay in force.
    // It has to be set before run_program, since the ranks inherit the environment of this
    // process.
    setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
    // Four ranks may exceed the cores of a test machine, and mpirun refuses both that and running
    // as root, as in a container, unless told otherwise.
    const auto r = run_program("/usr/bin/mpirun",
                               {"--oversubscribe", "--allow-run-as-root", "-np", "4", kiv_test::bin_path("optistudy"),
                                "s.study"},
                               ranks.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_same(results(one.path() / "out"), results(ranks.path() / "out"));
    const std::string log = ranks.read("out/study.log");
    EXPECT_NE(log.find("MPI"), std::string::npos);
    // Rank 0 takes the first experiment itself while it answers the others.
    EXPECT_NE(log.find("worker rank 0"), std::string::npos) << log;
}

TEST(Optistudy, BatchTasksThroughGnuParallelGiveTheSameResults) {
    if (!have("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
    TempDir one, tasks;
    populate(one);
    populate(tasks);
    ASSERT_EQ(study(one, {"-j", "1"}).status, 0);
    // GNU parallel puts each value after ::: in place of {}, so eight separate optistudy processes
    // run, four at a time, on one study directory. Its exit status is nonzero if any of them
    // fails.
    const auto r = run_program("/usr/bin/parallel",
                               {"--will-cite", "-j", "4", kiv_test::bin_path("optistudy"), "--task", "{}", "s.study",
                                ":::", "0", "1", "2", "3", "4", "5", "6", "7"},
                               tasks.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Collects the results once all tasks have ended. The comparison includes study.csv, which
    // must then cover all eight experiments.
    ASSERT_EQ(study(tasks, {"--report"}).status, 0);
    expect_same(results(one.path() / "out"), results(tasks.path() / "out"));
}

}  // namespace

namespace {

// The job-array route on a real one-node Slurm that the script starts and
// stops; skipped where Slurm cannot be started (the script says why).
TEST(Optistudy, SlurmJobArrayGivesTheSameResults) {
    if (!have("sbatch")) GTEST_SKIP() << "Slurm is not installed";
    TempDir dir;
    populate(dir);
    // The script gets the optistudy binary and the populated directory; it compares the results
    // itself and reports through its exit status and output.
    const auto r = run_program("/bin/bash",
                               {kiv_test::source_path("tests/slurm_study.sh"), kiv_test::bin_path("optistudy"),
                                dir.path().string()},
                               dir.path());
    // Status 77 is how the script says that it could not run; any other nonzero status is a
    // failure.
    if (r.status == 77) GTEST_SKIP() << r.out;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("slurm array of 8 tasks: same results as -j 1"), std::string::npos) << r.out;
}

// The example study is valid as shipped (its true fronts need the
// reference-front module; a build without it says exactly that).
TEST(Optistudy, ExampleStudyChecks) {
    TempDir dir;
    const auto r = run_program("optistudy", {"--check", kiv_test::source_path("examples/study/study.txt")}, dir.path());
    if (r.status != 0) {
        EXPECT_NE(r.out.find("needs the reference-front module"), std::string::npos) << r.out;
        return;
    }
    EXPECT_NE(r.out.find("48 experiments (0 finished) of 2 entries, 12 problems, 2 objective counts, 30 runs each"),
              std::string::npos)
        << r.out;
    // The NSGA-III paper's comparison, its generations per problem as keys.
    const auto paper =
        run_program("optistudy", {"--check", kiv_test::source_path("examples/study/nsga3_paper.txt")}, dir.path());
    ASSERT_EQ(paper.status, 0) << paper.out;
    EXPECT_NE(paper.out.find("48 experiments (0 finished) of 3 entries, 4 problems, 4 objective counts, 20 runs each"),
              std::string::npos)
        << paper.out;
}

}  // namespace
