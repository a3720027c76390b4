// The report's renderers: the model's tables as Markdown, HTML, LaTeX and CSV
// text, the documents that gather them (tables.md, tables.tex) and the page
// report.html. Each table kind is a row of one table, and every format draws
// its cells through the same formatting, so the formats cannot drift apart.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <kiv/framework/report_model.h>

namespace kiv::detail {

enum class ReportFormat { Markdown, Html, Latex, Csv };

// A name as text of the format (CSV names are written as they are).
std::string report_escape(ReportFormat format, const std::string& s);

// One kind of result table: its heading, its cells, and whether it closes
// with the row of +/−/≈ counts.
struct ReportTableKind {
    const char* heading;   // a %s stands for the base entry
    std::string (*cell)(const ReportCell& c, const ReportModel& m, ReportFormat format);
    bool counts;
};
// Median (IQR) with the test marks, mean (sd), A12 with the Holm-adjusted p.
extern const ReportTableKind kReportTableKinds[3];

std::string report_heading(const ReportTableKind& kind, const ReportModel& m, ReportFormat format);
// One table in Markdown, HTML or LaTeX.
std::string report_table(const ReportTable& t, const ReportModel& m, const ReportTableKind& kind, ReportFormat format);
// compare = all: the matrix of wins/losses/ties of each row's entry against
// each column's over the table's problems (Markdown, HTML or LaTeX), and every
// pairwise test in long form.
std::string report_pairs_table(const ReportTable& t, const ReportModel& m, ReportFormat format);
std::string report_pairs_csv(const ReportTable& t, const ReportModel& m);
extern const char* const kReportPairsHeading;
// The table's cells in long form, at full precision.
std::string report_table_csv(const ReportTable& t, const ReportModel& m);
std::string report_title(const ReportTable& t);
// "Reference sets: P: where it comes from." for the table's problems that have
// a note, in the format; empty when none has.
std::string report_reference_note(const ReportTable& t, const ReportModel& m, ReportFormat format);

// File-name parts made of [A-Za-z0-9._-] ('+' spelled "plus"), unique within a list.
std::vector<std::string> report_file_parts(const std::vector<std::string>& names);

struct ReportNames {
    std::vector<std::string> entry, problem, indicator;   // file-name parts
    explicit ReportNames(const ReportModel& m);
    const std::string& of_indicator(const ReportModel& m, const std::string& indicator) const;
};
// "HV_03D": the file stem of a table.
std::string report_table_stem(const ReportTable& t, const ReportModel& m, const ReportNames& n);

// The figures the page shows; each is stem.png, stem.svg and stem.pdf
// (stems relative to the report directory).
struct ReportFigure {
    std::string stem, caption;
    int nobj = 0;
};
struct ReportGallery {
    bool wanted = false;                         // figures were asked for
    bool gnuplot = false;                        // and gnuplot was there to draw them
    std::map<std::string, ReportFigure> box_of;  // "TABLESTEM/problem index" -> its box plot
    std::map<std::string, ReportFigure> cd_of;   // indicator -> its critical-difference diagram
    std::map<std::string, ReportFigure> pairs_of;  // table stem -> its pairwise matrix (compare = all)
    std::map<std::string, std::vector<ReportFigure>> convergence_of;  // table stem -> its problems' convergence figures
    std::vector<ReportFigure> ecdfs;             // runtime ECDFs, one per objective count
    std::vector<ReportFigure> fronts;
    std::vector<ReportFigure> attainment;        // median surfaces and EAF differences, 2 objectives
    std::set<std::string> failed;                // stems of the figures gnuplot did not draw
};

// The per-table Markdown file: the three kinds under the table's title.
std::string report_table_markdown(const ReportTable& t, const ReportModel& m);
std::string report_ranks_csv(const ReportRanks& r, const ReportModel& m);
std::string report_ranks_markdown(const ReportRanks& r, const ReportModel& m);
std::string report_markdown_document(const ReportModel& m, const std::vector<ReportRanks>& ranks, double alpha);
std::string report_latex_document(const ReportModel& m, const std::vector<ReportRanks>& ranks);
std::string report_html_page(const ReportModel& m, const std::vector<ReportRanks>& ranks, const ReportGallery& g,
                             double alpha);

}  // namespace kiv::detail
