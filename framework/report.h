// The analysis of a study: from a tidy table of indicator values (one line per
// entry, problem, objective count, run and indicator) to tables per indicator
// and objective count (median and IQR, mean and standard deviation, rank-sum
// tests against a base entry with Holm's correction, A12 effect sizes),
// Friedman ranks with Nemenyi critical differences, gnuplot figures and one
// HTML page that shows them all.
#pragma once

#include <string>
#include <vector>

struct KIV_ReportFront {
    std::string entry, problem;
    int nobj = 0;
    std::string front_file;      // matrix file of the front to draw (a run's .pof)
    std::string reference_file;  // matrix file of the reference front (may be empty)
};

struct KIV_ReportOptions {
    std::string csv;                       // tidy CSV: entry,problem,objectives,run,indicator,value
    std::string outdir;                    // tables, figures and report.html go here (must exist)
    std::string base_entry;                // entry the others are tested against (empty: the first)
    std::vector<std::string> entry_order;  // display order (empty: order of first appearance)
    std::vector<KIV_ReportFront> fronts;   // fronts to draw beside their reference fronts
    bool figures = true;                   // draw figures with gnuplot
    double alpha = 0.05;                   // significance level after Holm's correction
};

struct KIV_ReportRow {
    std::string entry, problem;
    int nobj = 0;
    int run = 0;
    std::string indicator;
    double value = 0;
};

// Reads a tidy CSV with the header line "entry,problem,objectives,run,indicator,value";
// every malformed line ends with kiv::fatal naming the file and the line.
void KIV_Report_read_csv(std::vector<KIV_ReportRow>* rows, const char* path);

// HV counts larger as better; every other indicator (distances) smaller.
bool KIV_Report_larger_is_better(const std::string& indicator);

// Median and interquartile range with R's default quantiles (type 7), mean
// and sample standard deviation (divisor n - 1; 0 for a single value).
struct KIV_ReportSummary {
    double median = 0, iqr = 0, mean = 0, sd = 0;
};
KIV_ReportSummary KIV_Report_summary(std::vector<double> values);

void KIV_Report_build(const KIV_ReportOptions& opt);
