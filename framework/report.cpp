#include <kiv/framework/report.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <kiv/framework/report_render.h>
#include <kiv/lib/error.h>

namespace {

using namespace kiv::detail;

// Writes a whole text file under a temporary name and renames it into place,
// so a report never holds a half-written table.
void write_text(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    std::FILE* fp = std::fopen(tmp.c_str(), "w");
    if (fp == nullptr) kiv::fatalf("Error to open file %s\n", path.c_str());
    const bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
    if (std::fclose(fp) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        kiv::fatalf("Error to write file %s\n", path.c_str());
    }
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
// to gnuplot.log there. Returns true on exit status 0.
bool run_gnuplot(const std::string& dir, const std::string& script) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const int log = open("gnuplot.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in >= 0) dup2(in, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void mkdir_p(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) kiv::fatalf("Error, cannot create the directory %s.\n", dir.c_str());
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
