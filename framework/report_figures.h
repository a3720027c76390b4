// The report's figures as gnuplot commands: a box plot per problem of each
// table, a critical-difference diagram per indicator, pairwise matrices, the
// attainment surfaces of 2-objective studies, and the fronts of chosen runs
// beside their reference fronts. Nothing here writes a file or runs gnuplot.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <kiv/framework/report_render.h>

struct KIV_ReportFront {
    std::string entry, problem;
    int nobj = 0;
    std::string front_file;      // matrix file of the front to draw (a run's .pof)
    std::string reference_file;  // matrix file of the reference front (may be empty)
};

// Every run of one 2- or 3-objective experiment, for its attainment surfaces.
struct KIV_ReportRuns {
    std::string entry, problem;
    int nobj = 0;
    std::vector<std::string> files;  // the runs' .pof matrix files
    std::string reference_file;      // may be empty
};

namespace kiv::detail {

struct ReportPlot {
    std::string stem;       // "fig/box_HV_03D_P1", relative to the report directory
    std::string commands;   // draw on the current terminal
    std::string data;       // the contents of stem.dat (empty: the figure reads none)
    int width = 640, height = 480;
};

// Box plots of every problem of every table, each entered in g->box_of.
std::vector<ReportPlot> report_box_plots(const ReportModel& m, const ReportNames& n, ReportGallery* g);
// compare = all: the pairwise matrix of a table, coloured by (wins - losses)
// per problem, each cell labelled wins/losses/ties.
ReportPlot report_pairs_plot(const ReportTable& t, const ReportModel& m, const std::string& stem);
ReportPlot report_cd_diagram(const ReportRanks& r, const ReportModel& m, const std::string& stem);
// trace.csv of a traced study (entry,problem,objectives,run,indicator,
// evaluations,value): per indicator, objective count and problem, the median
// and interquartile band of every entry's runs at each checkpoint, against
// evaluations on a log axis; each entered in g->convergence_of. Indicators
// or entries the model does not know are left out.
std::vector<ReportPlot> report_convergence_plots(const std::string& trace_csv, const ReportModel& m,
                                                 const ReportNames& n, ReportGallery* g);
// Runtime ECDFs: per objective count (the key) and entry (the index), the
// fraction of all (run, target) pairs of its problems reached by each
// evaluation count, as steps (evaluations, fraction), from runtimes.csv. The
// last step is at the largest evaluation count of the entry's pairs.
std::map<int, std::vector<std::vector<std::pair<long long, double>>>> report_runtime_ecdfs(
    const std::string& runtimes_csv, const ReportModel& m);
// One figure per objective count, each entered in g->ecdfs.
std::vector<ReportPlot> report_ecdf_plots(const std::string& runtimes_csv, const ReportModel& m, ReportGallery* g);
// Reads the front and reference files (kiv::fatal when their columns differ).
ReportPlot report_front_plot(const KIV_ReportFront& f, const std::string& stem);
// The experiment's k %-attainment surface for every k of `percents`, each as
// the text of a matrix file as the toolkit writes them ("%.17g " values).
std::vector<std::string> report_eaf_surface_files(const KIV_ReportRuns& runs, const std::vector<int>& percents);
// For one problem at 2 objectives: the median (50 %) attainment surface of
// every entry in one figure, over the reference front in grey.
ReportPlot report_eaf_plot(const std::vector<const KIV_ReportRuns*>& runs, const std::string& stem);
// Where the EAF of `entry` differs from the base's: boxes coloured by the
// difference of the fractions of runs attaining them (blue: the entry's runs
// attain the region more often, red: the base's).
ReportPlot report_eaf_diff_plot(const KIV_ReportRuns& entry, const KIV_ReportRuns& base, const std::string& stem);

// The script that draws a plot three times: PNG and SVG (which the page
// shows) and PDF for papers.
std::string report_gnuplot_commands(const ReportPlot& p);

}  // namespace kiv::detail
