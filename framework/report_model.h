// The report's model: a study's tidy table of indicator values (one line per
// entry, problem, objective count, run and indicator) read and arranged into
// one table per indicator and objective count, with each cell's summary
// (median and IQR, mean and standard deviation), its rank-sum test against
// the base entry with Holm's correction over the table and its A12 effect
// size, and Friedman ranks with Nemenyi's critical difference per indicator.
#pragma once

#include <array>
#include <limits>
#include <map>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include <kiv/lib/stattest.h>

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

// As the library's indicator table orients it (HV larger, the distances
// smaller), a qualified name (HV(normalized)) as its indicator; a name the
// table does not know counts smaller as better.
bool KIV_Report_larger_is_better(const std::string& indicator);

// Median and interquartile range with R's default quantiles (type 7), mean
// and sample standard deviation (divisor n - 1; 0 for a single value).
struct KIV_ReportSummary {
    double median = 0, iqr = 0, mean = 0, sd = 0;
};
KIV_ReportSummary KIV_Report_summary(std::vector<double> values);

// The runs of an experiment on a constrained problem: how many have at least
// one feasible final point, and the median over its runs of the feasible share
// of the final population.
struct KIV_ReportFeasibility {
    int runs = 0;
    int feasible_runs = 0;
    double median_share = 0;
};

namespace kiv::detail {

struct ReportCell {
    std::vector<double> values;   // by run
    KIV_ReportSummary s;
    bool tested = false;
    double p = std::numeric_limits<double>::quiet_NaN(), p_holm = p, a12 = p;
    char mark = ' ';              // '+' better than the base, '-' worse, '=' no significant difference
    bool best_median = false, best_mean = false;
    int at_zero = 0;              // runs whose hypervolume is 0 (no point beats the reference point)
    int estimated = 0;            // runs whose hypervolume is a Monte Carlo estimate
    bool constrained = false;     // feasibility holds its runs' feasibility
    KIV_ReportFeasibility feasibility;
};

// One test of `compare = all`: entry a against entry b (a < b) on a problem.
struct ReportPair {
    int problem = 0, a = 0, b = 0;
    double p = 0, p_holm = 0;
    double a12 = 0.5;   // above 0.5: a better than b
    char mark = '=';    // '+' a significantly better, '-' worse
};

struct ReportTable {
    std::string indicator;
    int nobj = 0;
    std::vector<int> problems;                        // indices into the problem list
    std::map<std::pair<int, int>, ReportCell> cell;   // (problem, entry)
    std::vector<ReportPair> pairs;                    // compare = all: every pair on every problem

    const ReportCell* find(int problem, int entry) const {
        const auto it = cell.find({problem, entry});
        return it == cell.end() ? nullptr : &it->second;
    }
};

struct ReportModel {
    std::vector<std::string> entries, problems, indicators;
    std::vector<int> nobjs;
    int base = 0;
    bool compare_all = false;          // pairs of all entries tested too
    std::map<std::pair<std::string, int>, std::string> reference_notes;  // (problem, nobj) -> its set
    std::vector<ReportTable> tables;   // by indicator, then objective count
    int values = 4;                    // significant digits of the LaTeX cells

    const std::string& base_name() const { return entries[static_cast<std::size_t>(base)]; }
};

// Friedman over the (problem, objective count) blocks in which every entry
// has values, on medians; rank 1 is the best.
struct ReportRanks {
    std::string indicator;
    int blocks = 0;
    KIV_Friedman f;
    double cd = std::numeric_limits<double>::quiet_NaN();
    bool done = false;
};

struct ReportModelOptions {
    std::string source;                    // the CSV's name, for messages
    std::string base_entry;                // empty: the first entry
    std::vector<std::string> entry_order;  // empty: order of first appearance
    double alpha = 0.05;
    int values = 4;
    bool compare_all = false;
    std::map<std::tuple<std::string, std::string, int>, int> estimated;  // (entry, problem, nobj) -> HV estimates
    std::map<std::tuple<std::string, std::string, int>, KIV_ReportFeasibility> feasibility;  // constrained ones
};

ReportModel report_analyse(const std::vector<KIV_ReportRow>& rows, const ReportModelOptions& opt);
ReportRanks report_friedman(const ReportModel& m, const std::string& indicator);

// Counts of +, - and = of an entry's tests in a table.
std::array<int, 3> report_counts(const ReportTable& t, int entry);
// compare = all: on how many problems entry a is significantly better than b,
// worse, or neither.
std::array<int, 3> report_pair_counts(const ReportTable& t, int a, int b);

int report_index_of(const std::vector<std::string>& v, const std::string& s);

}  // namespace kiv::detail
