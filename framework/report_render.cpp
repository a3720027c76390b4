/*
 * Turns an analysed ReportModel, with its ReportRanks and a ReportGallery of figures, into
 * Markdown, LaTeX, HTML and CSV text, returned as strings. The three document builders loop over
 * the model's tables; report_table and report_pairs_table lay out each one between table_open and
 * table_close, and a ReportTableKind picks the function that writes a cell. What differs between
 * the formats sits in syntax(), row() and the escape functions, while the CSV writers build their
 * lines directly. Names are escaped once, just before they join markup, since row() inserts its
 * cells as they are. ReportNames supplies the file and anchor names that tie a table to its
 * figures.
 */
#include <kiv/framework/report_render.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

#include <kiv/lib/error.h>

namespace kiv::detail {

namespace {

// Puts one double through a printf format. %.17g takes at most 24 characters, and snprintf cuts a
// longer result rather than overrun the buffer. Seventeen significant digits let a double be read
// back exactly, so the CSV output loses no precision.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// The spelling of everything that differs between the formats.
struct Syntax {
    const char* bold_open;
    const char* bold_close;
    const char* marks[3];   // better, worse, no significant difference
    const char* missing;    // a cell without values
    const char* counts;     // label of the +/−/≈ row
};

// The tables are static, so a returned reference stays valid and report_table can hold one for its
// whole run. CSV has empty bold strings, which makes bold() leave its text unchanged there, and
// plain ASCII marks. The LaTeX marks carry their own math mode and can stand in running text.
const Syntax& syntax(ReportFormat f) {
    static const Syntax md{"**", "**", {"+", "−", "≈"}, "–", "+/−/≈"};
    static const Syntax html{"<b>", "</b>", {"+", "−", "≈"}, "–", "+/−/≈"};
    static const Syntax tex{"\\textbf{", "}", {"$+$", "$-$", "$\\approx$"}, "--", "$+/-/\\approx$"};
    static const Syntax csv{"", "", {"+", "-", "="}, "", ""};
    switch (f) {
        case ReportFormat::Markdown: return md;
        case ReportFormat::Html: return html;
        case ReportFormat::Latex: return tex;
        case ReportFormat::Csv: break;
    }
    return csv;
}

// Every character other than '+' and '-' gives the "no significant difference" mark, including the
// blank of an untested cell. Test `tested` before calling, as median_cell and report_table_csv do.
const char* mark_text(char mark, ReportFormat f) {
    return syntax(f).marks[mark == '+' ? 0 : (mark == '-' ? 1 : 2)];
}

std::string bold(const std::string& v, bool on, ReportFormat f) {
    return on ? syntax(f).bold_open + v + syntax(f).bold_close : v;
}

// A value with `digits` significant digits, trailing zeros kept, and the
// exponent without its '+' and leading zeros (1.180e10, 2.500e-3): two
// characters less per value is what lets six entries fit a page.
std::string significant(double v, int digits) {
    // The '#' flag keeps trailing zeros that %g would drop. With 4 digits, 1.18e10 prints as
    // 1.180e+10 and leaves here as 1.180e10; 2.5e-5 prints as 2.500e-05 and leaves as 2.500e-5.
    std::string s = kiv::format("%#.*g", digits, v);
    const std::size_t e = s.find('e');
    // Values that %g writes in fixed notation have no exponent to shorten, and neither do nan and
    // inf.
    if (e == std::string::npos) return s;
    std::size_t k = e + 1;
    const bool minus = s[k] == '-';
    if (s[k] == '+' || s[k] == '-') ++k;
    while (k + 1 < s.size() && s[k] == '0') ++k;
    return s.substr(0, e + 1) + (minus ? "-" : "") + s.substr(k);
}

// Gives a note such as "[3 of 31 at 0]", or an empty string when no run is at 0. Callers test the
// count themselves so that they add no stray space or empty line.
std::string at_zero(const ReportCell& c) {
    return c.at_zero > 0 ? kiv::format("[%d of %zu at 0]", c.at_zero, c.values.size()) : std::string();
}

// Runs without a feasible point are never silent: their distance indicators
// are not among the values.
std::string feasible(const ReportCell& c) {
    // The counts come from the experiment's runs, not from values.size(), because a run without a
    // feasible point can be missing from the values. An example is "[28 of 31 feasible, median
    // share 0.85]".
    return c.constrained ? kiv::format("[%d of %d feasible, median share %.2f]", c.feasibility.feasible_runs,
                                       c.feasibility.runs, c.feasibility.median_share)
                         : std::string();
}

// Estimates are never silent.
std::string estimated(const ReportCell& c) {
    return c.estimated > 0 ? kiv::format("[%d of %zu by Monte Carlo]", c.estimated, c.values.size()) : std::string();
}

// LaTeX cells stack the value over its spread, so that six entries fit the
// text width.
std::string latex_stack(const std::vector<std::string>& lines) {
    std::string o = "\\shortstack[l]{";
    // Braces keep a line that starts with '[' from reading as \\'s argument.
    for (std::size_t i = 0; i < lines.size(); ++i) o += i ? "\\\\{" + lines[i] + "}" : lines[i];
    return o + "}";
}

std::string median_cell(const ReportCell& c, const ReportModel& m, ReportFormat f) {
    const std::string mark = c.tested ? std::string(" ") + mark_text(c.mark, f) : std::string();
    if (f == ReportFormat::Latex) {
        std::vector<std::string> lines = {bold(significant(c.s.median, m.values), c.best_median, f) + mark,
                                          "(" + significant(c.s.iqr, m.values) + ")"};
        if (c.at_zero > 0) lines.push_back("\\scriptsize " + at_zero(c));
        if (c.estimated > 0) lines.push_back("\\scriptsize " + estimated(c));
        if (c.constrained) lines.push_back("\\scriptsize " + feasible(c));
        return latex_stack(lines);
    }
    std::string v = bold(fmt("%.4e", c.s.median) + " (" + fmt("%.2e", c.s.iqr) + ")", c.best_median, f);
    if (c.at_zero > 0) v += " " + at_zero(c);
    if (c.estimated > 0) v += " " + estimated(c);
    if (c.constrained) v += " " + feasible(c);
    return v + mark;
}

// Carries neither mark nor notes: the test result and the remarks on zero, estimated or infeasible
// runs appear only with the median. Its bold follows best_mean, which can fall on another entry
// than best_median.
std::string mean_cell(const ReportCell& c, const ReportModel& m, ReportFormat f) {
    if (f == ReportFormat::Latex)
        return latex_stack(
            {bold(significant(c.s.mean, m.values), c.best_mean, f), "(" + significant(c.s.sd, m.values) + ")"});
    return bold(fmt("%.4e", c.s.mean) + " (" + fmt("%.2e", c.s.sd) + ")", c.best_mean, f);
}

// An untested cell, such as the base entry's own, stays blank. That differs from the dash
// report_table writes when a problem and entry have no cell at all. The unnamed parameters are
// there to match the signature shared by the cell functions in kReportTableKinds.
std::string effect_cell(const ReportCell& c, const ReportModel&, ReportFormat) {
    if (!c.tested) return "";
    return fmt("%.3f", c.a12) + " (p " + fmt("%.2e", c.p_holm) + ")";
}

// One table row; `header` makes HTML's cells th.
std::string row(ReportFormat f, const std::vector<std::string>& cells, bool header = false) {
    std::string o;
    switch (f) {
        case ReportFormat::Markdown:
            o = "|";
            for (const auto& c : cells) o += " " + c + " |";
            return o + "\n";
        case ReportFormat::Html: {
            // Cells go in unescaped because they may already hold markup such as <b>; whoever
            // builds a cell escapes the names in it first.
            const std::string open = header ? "<th>" : "<td>", close = header ? "</th>" : "</td>";
            o = "<tr>";
            for (const auto& c : cells) o += open + c + close;
            return o + "</tr>\n";
        }
        case ReportFormat::Latex:
        case ReportFormat::Csv:
            break;
    }
    // LaTeX row: cells joined by " & " and ended by \\. `header` changes nothing here or in
    // Markdown, where the lines table_open adds below the first row set it apart.
    for (std::size_t i = 0; i < cells.size(); ++i) o += (i ? " & " : "") + cells[i];
    return o + " \\\\\n";
}

// Works in one pass over the input, so the '&' of an entity it has just written is not escaped
// again. Both quote characters are covered because the result also goes into attributes such as
// alt and href.
std::string html_escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '"': o += "&quot;"; break;
            case '\'': o += "&#39;"; break;
            default: o += c;
        }
    }
    return o;
}

// One pass matters here too: a backslash becomes \textbackslash{}, whose own backslash and braces
// would be mangled by a second round of replacement. "a_b" becomes "a\_b". Call it once per
// string, and never on text that already holds LaTeX commands.
std::string tex_escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '\\': o += "\\textbackslash{}"; break;
            case '&': case '%': case '$': case '#': case '_': case '{': case '}':
                o += '\\';
                o += c;
                break;
            case '~': o += "\\textasciitilde{}"; break;
            case '^': o += "\\textasciicircum{}"; break;
            default: o += c;
        }
    }
    return o;
}

// Markdown table cells: a '|' would end the cell.
std::string md_escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '|' || c == '*' || c == '_' || c == '\\') o += '\\';
        o += c;
    }
    return o;
}

}  // namespace

// The one entry point for code that takes the format as a parameter. CSV text comes back
// unchanged.
std::string report_escape(ReportFormat format, const std::string& s) {
    switch (format) {
        case ReportFormat::Markdown: return md_escape(s);
        case ReportFormat::Html: return html_escape(s);
        case ReportFormat::Latex: return tex_escape(s);
        case ReportFormat::Csv: break;
    }
    return s;
}

// The order counts: report_latex_document prints only element 0, and report_table_markdown joins
// element 0's heading to the table's title. The flag asks report_table for the closing row of
// +/−/≈ counts. A heading is used as a printf format, so a literal percent sign in one must be
// doubled.
const ReportTableKind kReportTableKinds[3] = {
    {"median (IQR)", median_cell, true},
    {"mean (sd)", mean_cell, false},
    {"A12 against %s (Holm-adjusted p)", effect_cell, false},
};

// Passes the base entry's name to every heading, though only the A12 one has a %s; printf-style
// formatting ignores a surplus argument. The name is already escaped for the format, so callers
// insert the result as it is.
std::string report_heading(const ReportTableKind& kind, const ReportModel& m, ReportFormat format) {
    return kiv::format(kind.heading, report_escape(format, m.base_name()).c_str());
}

// Returned unescaped, unlike report_heading and report_reference_note; the callers here escape it
// for their format.
std::string report_title(const ReportTable& t) { return t.indicator + ", " + std::to_string(t.nobj) + " objectives"; }

// Joins the notes of this table's problems, in table order, as in "Reference sets: P1: set A; P2:
// set B." Problems without a note at this objective count are skipped, and with none left the
// result is empty, which callers test before adding a separator or paragraph. Names and notes are
// already escaped.
std::string report_reference_note(const ReportTable& t, const ReportModel& m, ReportFormat f) {
    std::string o;
    for (int p : t.problems) {
        const std::string& problem = m.problems[static_cast<std::size_t>(p)];
        const auto it = m.reference_notes.find({problem, t.nobj});
        if (it == m.reference_notes.end()) continue;
        o += (o.empty() ? "Reference sets: " : "; ") + report_escape(f, problem) + ": " + report_escape(f, it->second);
    }
    return o.empty() ? o : o + ".";
}

namespace {

// The opening of a table with one column per entry (its header row written),
// and its closing: the same in the results and the pairwise tables.
std::string table_open(ReportFormat f, const ReportModel& m, const char* html_class, const char* first,
                       char align) {
    const int E = static_cast<int>(m.entries.size());
    std::vector<std::string> cells = {first};
    for (const auto& e : m.entries) cells.push_back(report_escape(f, e));
    std::string o;
    if (f == ReportFormat::Html) o = std::string("<table class=\"") + html_class + "\">\n";
    // The outer brace keeps \footnotesize and the narrower column gap local to this table;
    // table_close supplies the matching one. The column spec is one 'l' for the row names plus
    // `align` once per entry, so three entries with 'c' give {lccc}.
    if (f == ReportFormat::Latex)
        o = "{\\footnotesize\\setlength{\\tabcolsep}{2pt}%\n\\begin{tabular}{l" +
            std::string(static_cast<std::size_t>(E), align) + "}\n\\toprule\n";
    o += row(f, cells, true);
    if (f == ReportFormat::Markdown) {
        // Markdown needs this separator line under the header, with as many columns as the header
        // has: one for the row names and one per entry.
        o += "|---|";
        for (int e = 0; e < E; ++e) o += "---|";
        o += '\n';
    }
    if (f == ReportFormat::Latex) o += "\\midrule\n";
    return o;
}

// Must match table_open. The second closing brace in the LaTeX text ends the group opened before
// \begin{tabular}.
std::string table_close(ReportFormat f) {
    if (f == ReportFormat::Html) return "</table>\n";
    if (f == ReportFormat::Latex) return "\\bottomrule\n\\end{tabular}}\n";
    return "";
}

}  // namespace

// One row per problem of this table, one column per entry of the whole model. An entry without
// values on a problem still takes up its column, so the rows stay aligned with the header.
std::string report_table(const ReportTable& t, const ReportModel& m, const ReportTableKind& kind, ReportFormat f) {
    const int E = static_cast<int>(m.entries.size());
    const Syntax& sx = syntax(f);
    std::string o = table_open(f, m, "results", "problem", 'l');
    std::vector<std::string> cells;
    for (int p : t.problems) {
        cells = {report_escape(f, m.problems[static_cast<std::size_t>(p)])};
        for (int e = 0; e < E; ++e) {
            const ReportCell* c = t.find(p, e);
            cells.push_back(c == nullptr ? std::string(sx.missing) : kind.cell(*c, m, f));
        }
        o += row(f, cells);
    }
    if (kind.counts) {
        if (f == ReportFormat::Latex) o += "\\midrule\n";
        cells = {sx.counts};
        for (int e = 0; e < E; ++e) {
            // The base is not tested against itself, so its column holds a word instead of three
            // counts.
            if (e == m.base) {
                cells.push_back("base");
                continue;
            }
            const auto c = report_counts(t, e);
            cells.push_back(std::to_string(c[0]) + '/' + std::to_string(c[1]) + '/' + std::to_string(c[2]));
        }
        o += row(f, cells);
    }
    return o + table_close(f);
}

const char* const kReportPairsHeading =
    "pairwise: problems on which the row's entry is better / worse / not significantly different than the "
    "column's (Holm over every pair of the table)";

// A square table with entries as both rows and columns. A cell reads from the row's side, so 3/1/2
// at (a, b) stands opposite 1/3/2 at (b, a).
std::string report_pairs_table(const ReportTable& t, const ReportModel& m, ReportFormat f) {
    const int E = static_cast<int>(m.entries.size());
    std::string o = table_open(f, m, "pairs", "entry", 'c');
    std::vector<std::string> cells;
    for (int a = 0; a < E; ++a) {
        cells = {report_escape(f, m.entries[static_cast<std::size_t>(a)])};
        for (int b = 0; b < E; ++b) {
            if (a == b) {
                cells.push_back(syntax(f).missing);
                continue;
            }
            // Asked for both orders of each pair, although t.pairs stores a pair once, with a < b.
            const auto c = report_pair_counts(t, a, b);
            cells.push_back(std::to_string(c[0]) + '/' + std::to_string(c[1]) + '/' + std::to_string(c[2]));
        }
        o += row(f, cells);
    }
    return o + table_close(f);
}

// One line per stored pair and problem, with a as "entry" and b as "other"; the mark and A12 are
// from a's side, so '+' means a is better. The reverse pair is not written.
std::string report_pairs_csv(const ReportTable& t, const ReportModel& m) {
    std::string o = "problem,entry,other,p,p_holm,mark,a12\n";
    for (const ReportPair& q : t.pairs)
        o += m.problems[static_cast<std::size_t>(q.problem)] + ',' + m.entries[static_cast<std::size_t>(q.a)] + ',' +
             m.entries[static_cast<std::size_t>(q.b)] + ',' + fmt("%.17g", q.p) + ',' + fmt("%.17g", q.p_holm) + ',' +
             mark_text(q.mark, ReportFormat::Csv) + ',' + fmt("%.17g", q.a12) + '\n';
    return o;
}

// One line per cell that exists; combinations without values are left out, whereas report_table
// shows them as a dash. "runs" is the number of values behind the summary.
std::string report_table_csv(const ReportTable& t, const ReportModel& m) {
    std::ostringstream o;
    o << "problem,entry,runs,median,iqr,mean,sd,p,p_holm,mark,a12\n";
    for (int p : t.problems) {
        for (int e = 0; e < static_cast<int>(m.entries.size()); ++e) {
            const ReportCell* c = t.find(p, e);
            if (c == nullptr) continue;
            o << m.problems[static_cast<std::size_t>(p)] << ',' << m.entries[static_cast<std::size_t>(e)] << ','
              << c->values.size() << ',' << fmt("%.17g", c->s.median) << ',' << fmt("%.17g", c->s.iqr) << ','
              << fmt("%.17g", c->s.mean) << ',' << fmt("%.17g", c->s.sd) << ',';
            // Both branches fill the same last four columns. Without a test, p, p_holm and a12
            // stay empty and "base" stands in the mark column, so the line still has its eleven
            // fields.
            if (c->tested)
                o << fmt("%.17g", c->p) << ',' << fmt("%.17g", c->p_holm) << ',' << mark_text(c->mark, ReportFormat::Csv)
                  << ',' << fmt("%.17g", c->a12);
            else
                o << ",,base,";
            o << '\n';
        }
    }
    return o.str();
}

// Returns one name per input, in input order, so the result can be indexed like the list it came
// from. Letters, digits, '.', '-' and '_' stay, '+' becomes "plus" and other characters become
// '_': "HV(normalized)" gives "HV_normalized_".
std::vector<std::string> report_file_parts(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::set<std::string> used;
    for (const std::string& n : names) {
        std::string s;
        // unsigned char is required: std::isalnum is undefined for negative values, which a plain
        // char can hold for bytes outside ASCII.
        for (unsigned char c : n) {
            if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
                s += static_cast<char>(c);
            else if (c == '+')
                s += "plus";
            else
                s += '_';
        }
        // An empty name would leave nothing to name a file by, and a leading dot would make a
        // hidden file on Unix; "" becomes "x" and ".a" becomes "x.a".
        if (s.empty() || s[0] == '.') s = "x" + s;
        std::string u = s;
        // Different names can reduce to the same text: "a b" and "a_b" both give "a_b", and the
        // second becomes "a_b-2". The suffix therefore depends on the order of the input list.
        for (int k = 2; used.count(u) != 0; ++k) u = s + "-" + std::to_string(k);
        used.insert(u);
        out.push_back(u);
    }
    return out;
}

// Each list runs parallel to its vector in the model, so the same index serves both. Names are
// unique within a list but not between the three. Names built from the same model come out the
// same, which lets figures and page be matched by name.
ReportNames::ReportNames(const ReportModel& m)
    : entry(report_file_parts(m.entries)), problem(report_file_parts(m.problems)),
      indicator(report_file_parts(m.indicators)) {}

// The name must be one of m.indicators, because the index found is used without a check.
const std::string& ReportNames::of_indicator(const ReportModel& m, const std::string& name) const {
    return indicator[static_cast<std::size_t>(report_index_of(m.indicators, name))];
}

// For indicator HV and 3 objectives the stem is "HV_03D". The HTML page uses it both as the
// table's anchor and as the key into the gallery's maps, so a change here must reach whatever
// fills those maps.
std::string report_table_stem(const ReportTable& t, const ReportModel& m, const ReportNames& n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "_%02dD", t.nobj);
    return n.of_indicator(m, t.indicator) + buf;
}

std::string report_table_markdown(const ReportTable& t, const ReportModel& m) {
    const auto f = ReportFormat::Markdown;
    // The title line stays open so that the first kind's heading can finish it, as in "## HV, 3
    // objectives — median (IQR)"; the later kinds get their own ### line. The loop has to take
    // each kind by reference, since it recognises the first by its address.
    std::string o = "## " + md_escape(report_title(t));
    for (const ReportTableKind& kind : kReportTableKinds)
        o += (&kind == kReportTableKinds ? " — " : "\n### ") + report_heading(kind, m, f) + "\n\n" +
             report_table(t, m, kind, f);
    if (m.compare_all) o += std::string("\n### ") + kReportPairsHeading + "\n\n" + report_pairs_table(t, m, f);
    const std::string note = report_reference_note(t, m, f);
    if (!note.empty()) o += "\n" + note + "\n";
    return o;
}

// The test's summary follows the ranks on lines starting with '#', which a reader of the two
// columns has to skip. `done` is not checked here, and mean_rank must hold a value for every entry
// of the model.
std::string report_ranks_csv(const ReportRanks& r, const ReportModel& m) {
    std::ostringstream csv;
    csv << "entry,mean_rank\n";
    for (std::size_t e = 0; e < m.entries.size(); ++e) csv << m.entries[e] << ',' << fmt("%.17g", r.f.mean_rank[e]) << '\n';
    csv << "# friedman_chisq," << fmt("%.17g", r.f.statistic) << "\n# df," << r.f.df << "\n# p," << fmt("%.17g", r.f.p)
        << "\n# blocks," << r.blocks << "\n# nemenyi_cd_0.05," << fmt("%.17g", r.cd) << '\n';
    return csv.str();
}

// Expects ranks whose test was carried out; report_markdown_document checks `done` before calling.
std::string report_ranks_markdown(const ReportRanks& r, const ReportModel& m) {
    std::ostringstream o;
    o << "## Friedman ranks, " << md_escape(r.indicator) << "\n\n| entry | mean rank |\n|---|---|\n";
    for (std::size_t e = 0; e < m.entries.size(); ++e)
        o << "| " << md_escape(m.entries[e]) << " | " << fmt("%.3f", r.f.mean_rank[e]) << " |\n";
    o << "\nFriedman chi-squared " << fmt("%.4f", r.f.statistic) << ", df " << r.f.df << ", p " << fmt("%.3e", r.f.p)
      << " over " << r.blocks << " blocks; Nemenyi critical difference (0.05) " << fmt("%.3f", r.cd) << ".\n";
    return o.str();
}

// `alpha` is only printed here. The marks were settled when the model was analysed, so it must be
// the level used then, or the text will contradict the tables.
std::string report_markdown_document(const ReportModel& m, const std::vector<ReportRanks>& ranks, double alpha) {
    std::ostringstream md;
    md << "# Study report\n\nBase entry: " << md_escape(m.base_name())
       << ". Two-sided Wilcoxon rank-sum tests of each entry against the base, Holm-corrected within each table; "
          "+ better, − worse, ≈ no significant difference at "
       << alpha
       << ". HV counts larger as better, the other indicators smaller; A12 above 0.5 means the entry is better "
          "than the base.\n";
    for (const ReportTable& t : m.tables) md << '\n' << report_table_markdown(t, m);
    for (const ReportRanks& r : ranks)
        if (r.done) md << '\n' << report_ranks_markdown(r, m);
    return md.str();
}

// Holds only the median tables, then the pairwise ones if all entries were compared, then the
// ranks. Means and effect sizes are left to the other formats. The text is a complete document
// that can be compiled as it stands.
std::string report_latex_document(const ReportModel& m, const std::vector<ReportRanks>& ranks) {
    std::ostringstream tex;
    // booktabs provides the \toprule, \midrule and \bottomrule that the tables use. The T1
    // encoding matters for names: tex_escape leaves '<', '>' and '|' alone, and LaTeX's default
    // text encoding would print them as other characters.
    tex << "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{booktabs}\n\\usepackage{amssymb}\n"
           "\\usepackage{graphicx}\n\\begin{document}\n\\small\n";
    for (const ReportTable& t : m.tables)
        tex << "\\begin{table}[htbp]\n\\centering\n\\caption{" << tex_escape(report_title(t))
            << ": median (IQR); $+$/$-$/$\\approx$ against " << tex_escape(m.base_name())
            << (report_reference_note(t, m, ReportFormat::Latex).empty() ? "" : ". ")
            << report_reference_note(t, m, ReportFormat::Latex) << "}\n"
            << report_table(t, m, kReportTableKinds[0], ReportFormat::Latex) << "\\end{table}\n";
    if (m.compare_all)
        for (const ReportTable& t : m.tables)
            tex << "\\begin{table}[htbp]\n\\centering\n\\caption{" << tex_escape(report_title(t))
                << ": problems on which the row's entry is better/worse/not significantly different than the column's "
                   "(Holm over every pair)}\n"
                << report_pairs_table(t, m, ReportFormat::Latex) << "\\end{table}\n";
    for (const ReportRanks& r : ranks) {
        if (!r.done) continue;
        tex << "\\begin{table}[htbp]\n\\centering\n\\caption{" << tex_escape(r.indicator)
            << ": Friedman mean ranks (1 = best), $\\chi^2 = " << fmt("%.3f", r.f.statistic) << "$, $p = "
            << fmt("%.3g", r.f.p) << "$, Nemenyi CD $= " << fmt("%.3f", r.cd)
            << "$}\n\\begin{tabular}{lr}\n\\toprule\nentry & mean rank \\\\\n\\midrule\n";
        for (std::size_t e = 0; e < m.entries.size(); ++e)
            tex << tex_escape(m.entries[e]) << " & " << fmt("%.3f", r.f.mean_rank[e]) << " \\\\\n";
        tex << "\\bottomrule\n\\end{tabular}\n\\end{table}\n";
    }
    tex << "\\end{document}\n";
    return tex.str();
}

// Builds the page in one stream: introduction, contents, a section per indicator, then the figure
// groups that belong to no single indicator. Links in the contents and section ids come from the
// same helpers, so both must change together.
std::string report_html_page(const ReportModel& m, const std::vector<ReportRanks>& ranks, const ReportGallery& g,
                             double alpha) {
    const auto f = ReportFormat::Html;
    const ReportNames n(m);
    // Ids need no HTML escaping, because report_file_parts leaves only characters that are
    // harmless in an attribute.
    auto indicator_id = [&](const std::string& ind) { return "ind_" + n.of_indicator(m, ind); };
    auto fronts_id = [](int nobj) { return kiv::format("fronts_%02dD", nobj); };
    // A set, so each objective count appears once and in ascending order, in the contents as well
    // as in the sections below.
    std::set<int> front_nobjs;
    for (const ReportFigure& fig : g.fronts) front_nobjs.insert(fig.nobj);

    std::ostringstream h;
    // The paragraph with id "missing" starts empty. The script at the end of the page fills it
    // after the load event, when every image has either loaded or failed, with the number of
    // images that have no width.
    h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Study report</title>\n<style>\n"
         "body{font-family:sans-serif;margin:2em;max-width:80em}table{border-collapse:collapse;margin:1em 0}"
         "td,th{border:1px solid #ccc;padding:.2em .5em;text-align:right}td:first-child,th:first-child{text-align:left}"
         "b{color:#036}figure{margin:0}figcaption{font-size:90%}"
         ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(18em,1fr));gap:1em;margin:1em 0}"
         ".grid img{width:100%;height:auto;border:1px solid #ddd}.failed,#missing{color:#b00}\n</style>\n"
         "</head>\n<body>\n<h1>Study report</h1>\n<p id=\"missing\"></p>\n<p>Base entry: <b>"
      << html_escape(m.base_name())
      << "</b>. Two-sided Wilcoxon rank-sum tests of each entry against the base, Holm-corrected within each table; "
         "+ better, − worse, ≈ no significant difference at "
      << alpha
      << ". Best medians and means in bold. HV counts larger as better, the other indicators smaller; A12 above 0.5 "
         "means the entry is better than the base. "
         "Tables as <a href=\"tables.md\">Markdown</a>, <a href=\"tables.tex\">LaTeX</a> and CSV under "
         "<a href=\"tables/\">tables/</a>; figures as SVG, PNG and PDF under <a href=\"fig/\">fig/</a> "
         "(a thumbnail opens its figure full size).</p>\n";
    if (g.wanted && !g.gnuplot) h << "<p class=\"failed\">No figures: gnuplot is not available.</p>\n";
    if (!g.failed.empty()) {
        h << "<p class=\"failed\">" << g.failed.size() << " figure(s) could not be drawn (gnuplot's messages are in "
          << "<a href=\"gnuplot.log\">gnuplot.log</a>):";
        for (const std::string& stem : g.failed) h << ' ' << html_escape(stem);
        h << ".</p>\n";
    }

    // Contents.
    h << "<nav>\n<h2>Contents</h2>\n<ul>\n";
    for (const std::string& ind : m.indicators) {
        h << "<li><a href=\"#" << indicator_id(ind) << "\">" << html_escape(ind) << "</a>\n<ul>\n";
        for (const ReportTable& t : m.tables)
            if (t.indicator == ind)
                h << "<li><a href=\"#" << report_table_stem(t, m, n) << "\">" << t.nobj << " objectives</a></li>\n";
        for (const ReportRanks& r : ranks)
            if (r.done && r.indicator == ind)
                h << "<li><a href=\"#ranks_" << n.of_indicator(m, ind) << "\">Friedman ranks</a></li>\n";
        h << "</ul></li>\n";
    }
    if (!g.attainment.empty()) h << "<li><a href=\"#attainment\">Attainment surfaces, 2 objectives</a></li>\n";
    if (!g.ecdfs.empty()) h << "<li><a href=\"#ecdf\">Runtime ECDFs</a></li>\n";
    if (!g.fronts.empty()) {
        h << "<li><a href=\"#fronts\">Fronts of the median-HV runs</a>\n<ul>\n";
        for (int nobj : front_nobjs) h << "<li><a href=\"#" << fronts_id(nobj) << "\">" << nobj << " objectives</a></li>\n";
        h << "</ul></li>\n";
    }
    h << "</ul>\n</nav>\n";

    // Writes one figure straight into the page. A figure that gnuplot failed on gets a caption
    // naming its .gp script instead of a broken image. The link is the stem plus ".svg", so the
    // stem has to be a path relative to the page.
    auto figure = [&](const ReportFigure& fig) {
        if (g.failed.count(fig.stem) != 0) {
            h << "<figure class=\"failed\"><figcaption>" << html_escape(fig.caption) << ": not drawn, gnuplot failed on "
              << html_escape(fig.stem) << ".gp</figcaption></figure>\n";
            return;
        }
        const std::string svg = html_escape(fig.stem + ".svg");
        h << "<figure><a href=\"" << svg << "\"><img src=\"" << svg << "\" alt=\"" << html_escape(fig.caption)
          << "\"></a><figcaption>" << html_escape(fig.caption) << "</figcaption></figure>\n";
    };
    // If figures were not asked for or gnuplot is absent, the figure blocks below are skipped and
    // the tables still appear.
    const bool drawn = g.wanted && g.gnuplot;

    // One section per indicator, one per objective count within it: tables first, then figures.
    for (const std::string& ind : m.indicators) {
        h << "<section id=\"" << indicator_id(ind) << "\">\n<h2>" << html_escape(ind) << "</h2>\n";
        for (const ReportTable& t : m.tables) {
            if (t.indicator != ind) continue;
            const std::string stem = report_table_stem(t, m, n);
            h << "<section id=\"" << stem << "\">\n<h3>" << html_escape(report_title(t)) << "</h3>\n";
            for (const ReportTableKind& kind : kReportTableKinds)
                h << "<h4>" << report_heading(kind, m, f) << "</h4>\n" << report_table(t, m, kind, f);
            if (m.compare_all) h << "<h4>" << kReportPairsHeading << "</h4>\n" << report_pairs_table(t, m, f);
            const std::string note = report_reference_note(t, m, f);
            if (!note.empty()) h << "<p>" << note << "</p>\n";
            if (drawn) {
                h << "<div class=\"grid\">\n";
                for (int p : t.problems) {
                    // Box plots are keyed by table stem and problem index, such as "HV_03D/0" for
                    // the model's first problem. A figure absent from the gallery is passed over
                    // without a message; only those listed in g.failed get a placeholder.
                    const auto it = g.box_of.find(stem + "/" + std::to_string(p));
                    if (it != g.box_of.end()) figure(it->second);
                }
                const auto it = g.pairs_of.find(stem);
                if (it != g.pairs_of.end()) figure(it->second);
                const auto conv = g.convergence_of.find(stem);
                if (conv != g.convergence_of.end())
                    for (const ReportFigure& fig : conv->second) figure(fig);
                h << "</div>\n";
            }
            h << "</section>\n";
        }
        // The Friedman test pools all objective counts of an indicator, so its section stands
        // beside the per-count sections, not inside one.
        for (const ReportRanks& r : ranks) {
            if (!r.done || r.indicator != ind) continue;
            h << "<section id=\"ranks_" << n.of_indicator(m, ind) << "\">\n<h3>Friedman ranks, " << html_escape(ind)
              << "</h3>\n<table class=\"ranks\">\n<tr><th>entry</th><th>mean rank</th></tr>\n";
            for (std::size_t e = 0; e < m.entries.size(); ++e)
                h << "<tr><td>" << html_escape(m.entries[e]) << "</td><td>" << fmt("%.3f", r.f.mean_rank[e])
                  << "</td></tr>\n";
            h << "</table>\n<p>Friedman chi-squared " << fmt("%.4f", r.f.statistic) << ", df " << r.f.df << ", p "
              << fmt("%.3e", r.f.p) << " over " << r.blocks << " blocks (problem × objective count, on medians); "
              << "Nemenyi critical difference at 0.05: " << fmt("%.3f", r.cd) << ".</p>\n";
            // Keyed by the indicator's own name, unlike the maps above, which use the table stem.
            const auto it = g.cd_of.find(ind);
            if (drawn && it != g.cd_of.end()) {
                h << "<div class=\"grid\">\n";
                figure(it->second);
                h << "</div>\n";
            }
            h << "</section>\n";
        }
        h << "</section>\n";
    }
    if (drawn && !g.attainment.empty()) {
        h << "<section id=\"attainment\">\n<h2>Attainment surfaces, 2 objectives</h2>\n<p>Per problem the median (50 %) "
             "attainment surface of every entry, then where each entry's attainment function differs from the base's "
             "(blue: the entry's runs attain the region more often).</p>\n<div class=\"grid\">\n";
        for (const ReportFigure& fig : g.attainment) figure(fig);
        h << "</div>\n</section>\n";
    }
    if (drawn && !g.ecdfs.empty()) {
        h << "<section id=\"ecdf\">\n<h2>Runtime ECDFs</h2>\n<p>Per objective count and entry, the fraction of the "
             "(run, target) pairs of all its problems reached by each number of evaluations; the targets are 0.1, "
             "0.5, 0.8, 0.9, 0.95 and 0.99 of the reference set's HV.</p>\n<div class=\"grid\">\n";
        for (const ReportFigure& fig : g.ecdfs) figure(fig);
        h << "</div>\n</section>\n";
    }
    if (drawn && !g.fronts.empty()) {
        h << "<section id=\"fronts\">\n<h2>Fronts of the median-HV runs</h2>\n";
        for (int nobj : front_nobjs) {
            h << "<section id=\"" << fronts_id(nobj) << "\">\n<h3>" << nobj << " objectives</h3>\n<div class=\"grid\">\n";
            // Scans the whole list for each objective count, which groups the fronts by count and
            // keeps their gallery order within a group.
            for (const ReportFigure& fig : g.fronts)
                if (fig.nobj == nobj) figure(fig);
            h << "</div>\n</section>\n";
        }
        h << "</section>\n";
    }
    // Says so on the page when a figure did not load.
    h << "<script>\nwindow.addEventListener('load', function () {\n"
         "  var bad = Array.prototype.filter.call(document.images, function (i) { return !i.complete || i.naturalWidth === 0; });\n"
         "  document.body.setAttribute('data-missing-images', String(bad.length));\n"
         "  if (bad.length) document.getElementById('missing').textContent = bad.length + ' figure(s) could not be loaded.';\n"
         "});\n</script>\n</body>\n</html>\n";
    return h.str();
}

}  // namespace kiv::detail
