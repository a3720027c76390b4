#include <kiv/framework/report.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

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

// Runs gnuplot on a script file in `dir`, without a shell; its messages go
// to gnuplot.log there. It dies with the report. Returns true on exit status 0.
bool run_gnuplot(const std::string& dir, const std::string& script) {
    KIV_ProcessOptions o;
    o.workdir = dir;
    o.output = o.errors = "gnuplot.log";
    o.die_with_parent = true;
    return KIV_Process_run({"gnuplot", script}, o, nullptr) == 0;
}

void mkdir_p(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot create the directory %s.\n", dir.c_str());
}

// Writes a plot's data file and returns the commands that draw it.
std::string plot_commands(const ReportPlot& p, const std::string& out) {
    if (!p.data.empty()) write_text(out + "/" + p.stem + ".dat", p.data);
    return report_gnuplot_commands(p);
}

}  // namespace

void KIV_Report_build(const KIV_ReportOptions& opt) {
    std::vector<KIV_ReportRow> rows;
    KIV_Report_read_csv(&rows, opt.csv.c_str());
    const ReportModel m = report_analyse(rows, {opt.csv, opt.base_entry, opt.entry_order, opt.alpha});
    const ReportNames n(m);
    const std::string& out = opt.outdir;
    struct stat st {};
    if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        kiv::fatalf("Error, the report directory %s does not exist.\n", out.c_str());
    mkdir_p(out + "/tables");

    std::vector<ReportRanks> ranks;
    for (const auto& ind : m.indicators) ranks.push_back(report_friedman(m, ind));

    // Tables: CSV, Markdown and a LaTeX fragment per table, the documents that gather them.
    for (const ReportTable& t : m.tables) {
        const std::string stem = out + "/tables/" + report_table_stem(t, m, n);
        write_text(stem + ".csv", report_table_csv(t, m));
        write_text(stem + ".tex", report_table(t, m, kReportTableKinds[0], ReportFormat::Latex));
        write_text(stem + ".md", report_table_markdown(t, m));
    }
    for (const ReportRanks& r : ranks) {
        if (!r.done) continue;
        const std::string stem = out + "/tables/ranks_" + n.of_indicator(m, r.indicator);
        write_text(stem + ".csv", report_ranks_csv(r, m));
        write_text(stem + ".md", report_ranks_markdown(r, m));
    }
    write_text(out + "/tables.md", report_markdown_document(m, ranks, opt.alpha));
    write_text(out + "/tables.tex", report_latex_document(m, ranks));

    // Figures.
    ReportGallery g;
    g.wanted = opt.figures;
    if (opt.figures) {
        if (!have_gnuplot()) {
            kiv::warnf("Warning, gnuplot is not available; the report has no figures.\n");
        } else {
            mkdir_p(out + "/fig");
            std::ostringstream gp;
            for (const ReportPlot& p : report_box_plots(m, n, &g)) gp << plot_commands(p, out);
            for (const ReportRanks& r : ranks) {
                if (!r.done) continue;
                const std::string stem = "fig/cd_" + n.of_indicator(m, r.indicator);
                gp << plot_commands(report_cd_diagram(r, m, stem), out);
                g.cds.push_back({stem + ".png", "Critical differences, " + r.indicator});
            }
            std::vector<std::string> names;
            for (const auto& f : opt.fronts) names.push_back(f.entry + "_" + f.problem + "_" + std::to_string(f.nobj));
            const std::vector<std::string> fe = report_file_parts(names);
            for (std::size_t i = 0; i < opt.fronts.size(); ++i) {
                const KIV_ReportFront& f = opt.fronts[i];
                const std::string stem = "fig/front_" + fe[i];
                gp << plot_commands(report_front_plot(f, stem), out);
                g.fronts.push_back(
                    {stem + ".png", f.entry + " on " + f.problem + ", " + std::to_string(f.nobj) + " objectives"});
            }
            write_text(out + "/fig/figures.gp", gp.str());
            g.drawn = run_gnuplot(out, "fig/figures.gp");
            if (!g.drawn)
                kiv::warnf("Warning, gnuplot failed on %s/fig/figures.gp (see %s/gnuplot.log).\n", out.c_str(), out.c_str());
        }
    }
    write_text(out + "/report.html", report_html_page(m, ranks, g, opt.alpha));
}
