/*
 * Builds a report directory from a CSV of indicator values: tables, attainment surface files,
 * figures and one HTML page. KIV_Report_build reads and analyses the rows into a model, writes the
 * tables from it, then collects the plots and hands them to draw, which runs one gnuplot process
 * per plot. The gallery gathers which figures exist and which failed, so the page is rendered
 * last, when both are known. Files go through write_text, which ends the program if a file cannot
 * be written, whereas a figure that fails only causes a warning.
 */
#include <kiv/framework/report.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <kiv/framework/report_render.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/process.h>

namespace {

using namespace kiv::detail;

// Every file of a report is written whole, under a temporary name of its
// own: a reader never sees half a table, and two reports into one directory
// never write through each other's temporaries.
void write_text(const std::string& path, const std::string& text) {
    if (!KIV_File_write_whole(path, text, false, nullptr))
        kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", path.c_str());
}

// Walks PATH as a shell does: an empty element, as in "/bin::/usr/bin", stands for the current
// directory. The loop condition allows start to equal the length, so an empty element after a
// trailing colon is tried too.
bool have_gnuplot() {
    const char* path = std::getenv("PATH");
    std::string p = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        const std::size_t end = p.find(':', start);
        std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dir.empty()) dir.push_back('.');
        if (access((dir + "/gnuplot").c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// A file that cannot be opened yields an empty string, so a figure without a message log simply
// adds no messages.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

// Draws every plot with a gnuplot process of its own, a few at a time, so
// that a figure gnuplot cannot draw (or a crash of gnuplot) costs that figure
// alone. Each process dies with the report. gnuplot's messages, figure by
// figure, go to gnuplot.log. Returns the stems of the figures not drawn.
std::set<std::string> draw(const std::vector<ReportPlot>& plots, const std::string& out) {
    struct Running {
        std::size_t plot;
        pid_t pid;
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // process and stops at four on larger machines.
    const std::size_t at_once = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::set<std::string> failed;
    std::string log;
    std::deque<Running> running;
    // Folds one figure's own message file into the common log and deletes it. A figure that
    // succeeded is mentioned only if gnuplot printed something; a failed one is always listed,
    // with the start error or the exit status.
    auto finish = [&](const Running& r, int status, const std::string& why) {
        const std::string& stem = plots[r.plot].stem;
        const std::string messages = read_text(out + "/" + stem + ".log");
        std::remove((out + "/" + stem + ".log").c_str());
        if (status != 0) {
            failed.insert(stem);
            log += stem + ".gp: " + (why.empty() ? kiv::format("gnuplot ended with status %d", status) : why) + "\n";
        }
        if (!messages.empty()) log += (status == 0 ? stem + ".gp:\n" : std::string()) + messages;
    };
    // Runs one pass beyond the last plot, in which the inner loop waits for everything still
    // running. Before that it waits only when all places are taken: with four places, plot 4
    // starts once plot 0 has ended. Waiting for the oldest first keeps the messages of started
    // figures in plot order.
    for (std::size_t i = 0; i <= plots.size(); ++i) {
        while (!running.empty() && (running.size() >= at_once || i == plots.size())) {
            finish(running.front(), KIV_Process_wait(running.front().pid), "");
            running.pop_front();
        }
        if (i == plots.size()) break;
        const ReportPlot& p = plots[i];
        // Images of an earlier report are removed first, so a figure that fails now cannot leave
        // an old picture under its name.
        for (const char* ext : {".png", ".svg", ".pdf"}) std::remove((out + "/" + p.stem + ext).c_str());
        if (!p.data.empty()) write_text(out + "/" + p.stem + ".dat", p.data);
        write_text(out + "/" + p.stem + ".gp", report_gnuplot_commands(p));
        KIV_ProcessOptions o;
        // gnuplot runs inside the report directory because the stems, the data names in the
        // commands and the message file are all relative to it.
        o.workdir = out;
        o.output = o.errors = p.stem + ".log";
        o.die_with_parent = true;
        std::string error;
        const pid_t pid = KIV_Process_start({"gnuplot", p.stem + ".gp"}, o, &error);
        // A process that never started is finished at once with status -1 and is not queued, since
        // there is nothing to wait for.
        if (pid < 0) finish({i, pid}, -1, error);
        else running.push_back({i, pid});
    }
    write_text(out + "/gnuplot.log", log);
    return failed;
}

// Creates a single level, so the parent has to exist; a name that exists already is accepted,
// which lets a report be built again in the same directory.
void mkdir_p(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot create the directory %s.\n", dir.c_str());
}

}  // namespace

int KIV_Report_build(const KIV_ReportOptions& opt) {
    std::vector<KIV_ReportRow> rows;
    KIV_Report_read_csv(&rows, opt.csv.c_str());
    ReportModel m = report_analyse(
        rows, {opt.csv, opt.base_entry, opt.entry_order, opt.alpha, opt.values, opt.compare_all, opt.estimated,
                   opt.feasibility});
    m.reference_notes = opt.reference_notes;
    const ReportNames n(m);
    const std::string& out = opt.outdir;
    // Checked before the first write: the output directory itself is required from the caller, and
    // only its subdirectories are created here.
    struct stat st {};
    if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        kiv::fatalf("Error, the report directory %s does not exist.\n", out.c_str());
    mkdir_p(out + "/tables");

    // Once per experiment: runs with no point beating the reference point
    // (runs without a feasible point have their own warning).
    for (const ReportTable& t : m.tables)
        for (const auto& [key, c] : t.cell)
            if (const int beaten = c.at_zero - (c.feasibility.runs - c.feasibility.feasible_runs); beaten > 0)
                kiv::warnf("Warning, %d of %zu runs of %s on %s with %d objectives have %s 0: no point beats the "
                           "reference point.\n",
                           beaten, c.values.size(), m.entries[static_cast<std::size_t>(key.second)].c_str(),
                           m.problems[static_cast<std::size_t>(key.first)].c_str(), t.nobj, t.indicator.c_str());

    // One result per indicator, in the model's order. An indicator whose done flag is unset gets
    // neither rank files nor a critical difference diagram.
    std::vector<ReportRanks> ranks;
    for (const auto& ind : m.indicators) ranks.push_back(report_friedman(m, ind));

    // Tables: CSV, Markdown and a LaTeX fragment per table, the documents that gather them.
    for (const ReportTable& t : m.tables) {
        const std::string stem = out + "/tables/" + report_table_stem(t, m, n);
        write_text(stem + ".csv", report_table_csv(t, m));
        write_text(stem + ".tex", report_table(t, m, kReportTableKinds[0], ReportFormat::Latex));
        write_text(stem + ".md", report_table_markdown(t, m));
        if (m.compare_all) {
            write_text(stem + "_pairs.csv", report_pairs_csv(t, m));
            write_text(stem + "_pairs.tex", report_pairs_table(t, m, ReportFormat::Latex));
        }
    }
    for (const ReportRanks& r : ranks) {
        if (!r.done) continue;
        const std::string stem = out + "/tables/ranks_" + n.of_indicator(m, r.indicator);
        write_text(stem + ".csv", report_ranks_csv(r, m));
        write_text(stem + ".md", report_ranks_markdown(r, m));
    }
    write_text(out + "/tables.md", report_markdown_document(m, ranks, opt.alpha));
    write_text(out + "/tables.tex", report_latex_document(m, ranks));

    // Attainment surfaces of the 2- and 3-objective experiments, as the
    // attainment program writes them: attainment/ENTRY_PROBLEM_MMD.eafK.
    const std::vector<int> percents = {0, 25, 50, 75, 100};
    // Surface files are written for 2 and 3 objectives and do not depend on opt.figures or
    // gnuplot; the drawn surfaces further down take 2 objectives only.
    for (const KIV_ReportRuns& r : opt.attainment) {
        if (r.nobj != 2 && r.nobj != 3) continue;
        mkdir_p(out + "/attainment");
        const std::vector<std::string> files = report_eaf_surface_files(r, percents);
        const std::string stem = out + "/attainment/" +
                                 report_file_parts({r.entry})[0] + "_" + report_file_parts({r.problem})[0] +
                                 kiv::format("_%02dD.eaf", r.nobj);
        // Pairs files[i] with percents[i], so report_eaf_surface_files has to keep the order of
        // the percentages. The median of a 2-objective experiment ends in "_02D.eaf50".
        for (std::size_t i = 0; i < files.size(); ++i) write_text(stem + std::to_string(percents[i]), files[i]);
    }

    // Figures.
    ReportGallery g;
    g.wanted = opt.figures;
    if (opt.figures) {
        g.gnuplot = have_gnuplot();
        if (!g.gnuplot) {
            kiv::warnf("Warning, gnuplot is not available; the report has no figures.\n");
        } else {
            // Needed before draw: the stems start with "fig/", and each plot's files are written
            // under its stem.
            mkdir_p(out + "/fig");
            std::vector<ReportPlot> plots = report_box_plots(m, n, &g);
            if (m.compare_all)
                for (const ReportTable& t : m.tables) {
                    const std::string stem = "fig/pairs_" + report_table_stem(t, m, n);
                    plots.push_back(report_pairs_plot(t, m, stem));
                    g.pairs_of[report_table_stem(t, m, n)] = {stem, "Pairwise tests, " + report_title(t), t.nobj};
                }
            for (const ReportRanks& r : ranks) {
                if (!r.done) continue;
                const std::string stem = "fig/cd_" + n.of_indicator(m, r.indicator);
                plots.push_back(report_cd_diagram(r, m, stem));
                g.cd_of[r.indicator] = {stem, "Critical differences, " + r.indicator, 0};
            }
            if (!opt.trace_csv.empty())
                for (ReportPlot& p : report_convergence_plots(read_text(opt.trace_csv), m, n, &g))
                    plots.push_back(std::move(p));
            if (!opt.runtimes_csv.empty())
                for (ReportPlot& p : report_ecdf_plots(read_text(opt.runtimes_csv), m, &g)) plots.push_back(std::move(p));
            // The file name parts are made from the whole list in one call and used by index, so
            // names must hold one element per front, in the order of opt.fronts.
            std::vector<std::string> names;
            for (const auto& f : opt.fronts) names.push_back(f.entry + "_" + f.problem + "_" + std::to_string(f.nobj));
            const std::vector<std::string> fe = report_file_parts(names);
            for (std::size_t i = 0; i < opt.fronts.size(); ++i) {
                const KIV_ReportFront& f = opt.fronts[i];
                const std::string stem = "fig/front_" + fe[i];
                plots.push_back(report_front_plot(f, stem));
                g.fronts.push_back({stem, f.entry + " on " + f.problem + ", " + std::to_string(f.nobj) + " objectives",
                                    f.nobj});
            }
            // Attainment surfaces of the 2-objective experiments, problem by problem.
            std::vector<std::string> eaf_problems;
            for (const KIV_ReportRuns& r : opt.attainment)
                if (r.nobj == 2 && std::find(eaf_problems.begin(), eaf_problems.end(), r.problem) == eaf_problems.end())
                    eaf_problems.push_back(r.problem);
            const std::vector<std::string> pe = report_file_parts(eaf_problems);
            for (std::size_t i = 0; i < eaf_problems.size(); ++i) {
                // One slot per entry of the model, so the surfaces are drawn in display order
                // whatever the order of opt.attainment. Runs of an entry the model does not know
                // are left out.
                std::vector<const KIV_ReportRuns*> by_entry(m.entries.size(), nullptr);
                for (const KIV_ReportRuns& r : opt.attainment) {
                    const int e = report_index_of(m.entries, r.entry);
                    if (r.nobj == 2 && r.problem == eaf_problems[i] && e >= 0) by_entry[static_cast<std::size_t>(e)] = &r;
                }
                std::vector<const KIV_ReportRuns*> present;
                for (const KIV_ReportRuns* r : by_entry)
                    if (r != nullptr) present.push_back(r);
                // report_eaf_plot takes its title from the first run set, so it must not be called
                // with none.
                if (present.empty()) continue;
                const std::string stem = "fig/eaf_" + pe[i] + "_02D";
                plots.push_back(report_eaf_plot(present, stem));
                g.attainment.push_back({stem, "Median attainment surfaces, " + eaf_problems[i], 2});
                const KIV_ReportRuns* base = by_entry[static_cast<std::size_t>(m.base)];
                for (std::size_t e = 0; e < by_entry.size(); ++e) {
                    // Difference plots need the base entry's runs on this problem; without them
                    // only the median plot is made. The base is not compared with itself.
                    if (base == nullptr || by_entry[e] == nullptr || static_cast<int>(e) == m.base) continue;
                    const std::string diff = "fig/eafdiff_" + n.entry[e] + "_" + pe[i] + "_02D";
                    plots.push_back(report_eaf_diff_plot(*by_entry[e], *base, diff));
                    g.attainment.push_back(
                        {diff, "EAF of " + m.entries[e] + " against " + m.base_name() + ", " + eaf_problems[i], 2});
                }
            }
            // All plots are drawn in one call, and the failed stems are stored in the gallery
            // before the page below is rendered from it.
            g.failed = draw(plots, out);
            for (const std::string& stem : g.failed)
                kiv::warnf("Warning, gnuplot failed on %s/%s.gp (see %s/gnuplot.log).\n", out.c_str(), stem.c_str(),
                           out.c_str());
        }
    }
    write_text(out + "/report.html", report_html_page(m, ranks, g, opt.alpha));
    // Also 0 when figures were not wanted or gnuplot is absent, since no drawing was attempted.
    return static_cast<int>(g.failed.size());
}
