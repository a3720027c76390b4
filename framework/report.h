// The analysis of a study: from a tidy table of indicator values (one line per
// entry, problem, objective count, run and indicator) to tables per indicator
// and objective count (median and IQR, mean and standard deviation, rank-sum
// tests against a base entry with Holm's correction, A12 effect sizes),
// Friedman ranks with Nemenyi critical differences, gnuplot figures and one
// HTML page that shows them all. The model and its statistics live in
// report_model, the text formats in report_render, the figures' gnuplot
// commands in report_figures; this module writes the report's files.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <kiv/framework/report_figures.h>
#include <kiv/framework/report_model.h>

struct KIV_ReportOptions {
    std::string csv;                       // tidy CSV: entry,problem,objectives,run,indicator,value
    std::string outdir;                    // tables, figures and report.html go here (must exist)
    std::string base_entry;                // entry the others are tested against (empty: the first)
    std::vector<std::string> entry_order;  // display order (empty: order of first appearance)
    std::vector<KIV_ReportFront> fronts;   // fronts to draw beside their reference fronts
    std::vector<KIV_ReportRuns> attainment;  // 2-objective experiments whose attainment surfaces to draw
    std::string trace_csv;                 // a traced study's trace.csv (empty: no convergence figures)
    // entry,problem,objectives,run,target,evaluations,reached: when each run
    // first reached each target (empty: no runtime ECDFs).
    std::string runtimes_csv;
    bool figures = true;                   // draw figures with gnuplot
    double alpha = 0.05;                   // significance level after Holm's correction
    int values = 4;                        // significant digits of the LaTeX tables' values
    bool compare_all = false;              // compare = all: every pair of entries tested too
    // (problem, objective count) -> where its reference set comes from, when
    // the tables should say so (a set merged from the runs).
    std::map<std::pair<std::string, int>, std::string> reference_notes;
    // (entry, problem, objective count) -> how many of its HV values are Monte Carlo estimates.
    std::map<std::tuple<std::string, std::string, int>, int> estimated;
    // (entry, problem, objective count) -> the feasibility of the runs of an
    // experiment on a constrained problem, marked in its cells.
    std::map<std::tuple<std::string, std::string, int>, KIV_ReportFeasibility> feasibility;
};

// Writes the report; returns the number of figures gnuplot failed to draw
// (each named on the page, in gnuplot.log and in a warning). A missing
// gnuplot is only a warning: the report then has no figures.
int KIV_Report_build(const KIV_ReportOptions& opt);
