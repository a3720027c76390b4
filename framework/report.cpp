// Study analysis. The comparison follows J. Demšar, "Statistical comparisons
// of classifiers over multiple data sets", JMLR 7, 2006 (pairwise rank-sum
// tests against a base with a step-down correction, Friedman over blocks,
// Nemenyi critical difference diagrams), with the A12 effect size of Vargha
// and Delaney (2000) beside every test.
#include <kiv/framework/report.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/stattest.h>

namespace {

// Formats one double with a printf pattern. The buffer holds 63 characters, ample for the %e and
// %g patterns used here, and snprintf cuts anything longer instead of overrunning.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Writes a whole text file under a temporary name and renames it into place,
// so a report never holds a half-written table.
void write_text(const std::string& path, const std::string& text) {
    // The temporary file sits beside its target, so the rename stays within one file system and
    // replaces an older report file in one step.
    const std::string tmp = path + ".tmp";
    std::FILE* fp = std::fopen(tmp.c_str(), "w");
    // The write below uses fp without another test, so this path relies on fatalf not returning.
    if (fp == nullptr) kiv::fatalf("Error to open file %s\n", path.c_str());
    const bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
    // The order of the tests matters. fclose runs whatever fwrite returned, because buffered data
    // may fail only when it is flushed; rename runs only after both succeeded. On failure the
    // temporary file is removed and an earlier target stays as it was.
    if (std::fclose(fp) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        kiv::fatalf("Error to write file %s\n", path.c_str());
    }
}

// Rules out what would break the tables written later: csv_table writes names without quoting, so
// a comma, a double quote or a control character would shift or split fields. The loop variable is
// unsigned so that bytes from 0x80 up, as in UTF-8 names, pass instead of comparing as negative.
bool valid_name(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == ',' || c == '"' || c == 0x7f) return false;
    return true;
}

// File-name parts made of [A-Za-z0-9._-] ('+' spelled "plus"), unique within a list.
std::vector<std::string> file_parts(const std::vector<std::string>& names) {
    // The result is parallel to `names`: part i belongs to name i, and callers index it with the
    // positions used in the model's lists.
    std::vector<std::string> out;
    std::set<std::string> used;
    for (const std::string& n : names) {
        std::string s;
        for (unsigned char c : n) {
            if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
                s += static_cast<char>(c);
            else if (c == '+')
                s += "plus";
            else
                s += '_';
        }
        // An empty name, or one that starts with a dot, gets an "x" in front, so no part is empty,
        // hidden, "." or "..".
        if (s.empty() || s[0] == '.') s = "x" + s;
        std::string u = s;
        // Distinct names can map to the same part, so later ones get a number. With "a+b" followed
        // by "aplusb", the first gives "aplusb" and the second, finding that taken, gives
        // "aplusb-2". The part therefore depends on the order of the list.
        for (int k = 2; used.count(u) != 0; ++k) u = s + "-" + std::to_string(k);
        used.insert(u);
        out.push_back(u);
    }
    return out;
}

// Escapes both kinds of quote as well, so the result can stand in a double-quoted attribute such
// as alt or src and not only in element text.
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

// Works in a single pass over the input, so the braces and backslashes it emits are not escaped
// again. Separate replacements one after the other would damage "\textbackslash{}".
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

// gnuplot single-quoted string: only a quote is special (doubled).
std::string gp_quote(const std::string& s) {
    std::string o = "'";
    for (char c : s) o += c == '\'' ? std::string("''") : std::string(1, c);
    return o + "'";
}

// Linear interpolation between order statistics at position (n - 1) * q. For 1, 2, 3, 4 and q =
// 0.25, h is 0.75, lo is 0 and the result is 1 + 0.75 * (2 - 1) = 1.75. The input must be sorted
// and not empty; KIV_Report_summary ensures both.
double quantile7(const std::vector<double>& sorted, double q) {
    const double h = (static_cast<double>(sorted.size()) - 1) * q;
    const std::size_t lo = static_cast<std::size_t>(std::floor(h));
    // Keeps the upper neighbour in range when h falls on the last element, as with a single value
    // or q = 1.
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

// The results of one entry on one problem for one indicator and objective count. p, p_holm and a12
// stay NaN and the mark stays blank unless `tested` is set, so readers check `tested` before they
// print them.
struct Cell {
    std::vector<double> values;   // by run
    KIV_ReportSummary s;
    bool tested = false;
    double p = std::nan(""), p_holm = std::nan(""), a12 = std::nan("");
    char mark = ' ';              // '+' better than the base, '-' worse, '=' no significant difference
    bool best_median = false, best_mean = false;
};

// One indicator at one objective count. An absent key in `cell` means that the entry has no values
// on that problem; `problems` lists just the problems with at least one cell, in the order of the
// model's list.
struct Table {
    std::string indicator;
    int nobj = 0;
    std::vector<int> problems;                // indices into the problem list
    std::map<std::pair<int, int>, Cell> cell; // (problem, entry)
};

// The analysed study. Problems and entries are referred to by their position in these vectors, so
// their order must not change once analyse has filled the tables.
struct Model {
    std::vector<std::string> entries, problems, indicators;
    std::vector<int> nobjs;
    int base = 0;
    std::vector<Table> tables;
};

// Linear search that returns -1 when the string is absent. Callers that use the result as an index
// without a test rely on the name having come from the same list.
int index_of(const std::vector<std::string>& v, const std::string& s) {
    const auto it = std::find(v.begin(), v.end(), s);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Turns the flat rows into one table per indicator and objective count. It collects the names,
// groups the values by run, summarises each cell, tests the cells against the base and adjusts the
// p-values once a table is complete. Inconsistent input ends in fatalf.
Model analyse(const std::vector<KIV_ReportRow>& rows, const KIV_ReportOptions& opt) {
    Model m;
    for (const auto& r : rows) {
        // Problems, indicators and, without a given order, entries keep the order of their first
        // appearance in the file, which becomes the order of rows, sections and columns in the
        // report.
        if (index_of(m.problems, r.problem) < 0) m.problems.push_back(r.problem);
        if (index_of(m.indicators, r.indicator) < 0) m.indicators.push_back(r.indicator);
        if (std::find(m.nobjs.begin(), m.nobjs.end(), r.nobj) == m.nobjs.end()) m.nobjs.push_back(r.nobj);
        if (opt.entry_order.empty() && index_of(m.entries, r.entry) < 0) m.entries.push_back(r.entry);
    }
    // A given order may name entries without any rows. They keep a column of dashes, and since
    // friedman wants values from every entry in a block, one such entry leaves the report without
    // ranks. The reverse, a row whose entry is not listed, is an error.
    if (!opt.entry_order.empty()) {
        m.entries = opt.entry_order;
        for (const auto& r : rows)
            if (index_of(m.entries, r.entry) < 0)
                kiv::fatalf("Error, the entry %s of %s is not in the entry order.\n", r.entry.c_str(), opt.csv.c_str());
    }
    std::sort(m.nobjs.begin(), m.nobjs.end());
    // Without a named base the first entry serves: the head of the given order, or else the entry
    // of the first data row.
    m.base = opt.base_entry.empty() ? 0 : index_of(m.entries, opt.base_entry);
    if (m.base < 0) kiv::fatalf("Error, the base entry %s is not in %s.\n", opt.base_entry.c_str(), opt.csv.c_str());

    // (indicator, nobj, problem, entry) -> run -> value
    std::map<std::tuple<int, int, int, int>, std::map<int, double>> data;
    for (const auto& r : rows) {
        // The inner map is keyed by run, so values come out in run order whatever the order of the
        // rows in the file.
        auto& runs = data[{index_of(m.indicators, r.indicator), r.nobj, index_of(m.problems, r.problem),
                           index_of(m.entries, r.entry)}];
        // emplace does not overwrite, so a repeated run is reported here instead of one of its
        // values being dropped silently, which would change the sample.
        if (!runs.emplace(r.run, r.value).second)
            kiv::fatalf("Error, %s holds run %d of %s on %s with %d objectives twice for %s.\n", opt.csv.c_str(),
                        r.run, r.entry.c_str(), r.problem.c_str(), r.nobj, r.indicator.c_str());
    }
    const int E = static_cast<int>(m.entries.size());
    for (int ind = 0; ind < static_cast<int>(m.indicators.size()); ++ind) {
        const bool larger = KIV_Report_larger_is_better(m.indicators[static_cast<std::size_t>(ind)]);
        for (int nobj : m.nobjs) {
            Table t;
            t.indicator = m.indicators[static_cast<std::size_t>(ind)];
            t.nobj = nobj;
            for (int p = 0; p < static_cast<int>(m.problems.size()); ++p) {
                bool any = false;
                for (int e = 0; e < E; ++e) {
                    const auto it = data.find({ind, nobj, p, e});
                    if (it == data.end()) continue;
                    any = true;
                    // Indexing creates the cell, and it is reached only when data exists, which
                    // keeps "no key" equal to "no values".
                    Cell& c = t.cell[{p, e}];
                    for (const auto& [run, v] : it->second) c.values.push_back(v);
                    c.s = KIV_Report_summary(c.values);
                }
                if (any) t.problems.push_back(p);
            }
            // Not each indicator needs to occur at each objective count; a combination without
            // rows yields no table.
            if (t.problems.empty()) continue;
            // Tests against the base; one Holm family per table.
            std::vector<double> ps;
            // Pointers into the map's nodes, which stay put while other cells are looked up. They
            // are parallel to `ps`, so the adjusted p-values can be handed back by position below.
            std::vector<Cell*> tested;
            for (int p : t.problems) {
                const auto base = t.cell.find({p, m.base});
                for (int e = 0; e < E; ++e) {
                    const auto it = t.cell.find({p, e});
                    // The base is not tested against itself, and on a problem without base values
                    // no entry is tested. Such cells keep their summary but add nothing to the
                    // Holm family.
                    if (e == m.base || it == t.cell.end() || base == t.cell.end()) continue;
                    Cell& c = it->second;
                    const auto& x = c.values;
                    const auto& y = base->second.values;
                    // The entry's values come first and the base's second. The reading of a12
                    // further down depends on this order: above 0.5 the entry tends to the larger
                    // values.
                    c.p = KIV_Stattest_ranksum(x.data(), static_cast<int>(x.size()), y.data(),
                                               static_cast<int>(y.size()))
                              .p;
                    c.a12 = KIV_Stattest_a12(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()));
                    c.tested = true;
                    ps.push_back(c.p);
                    tested.push_back(&c);
                }
                // The best median and mean of the row.
                double bm = 0, bmean = 0;
                bool first = true;
                for (int e = 0; e < E; ++e) {
                    const auto it = t.cell.find({p, e});
                    if (it == t.cell.end()) continue;
                    const auto& s = it->second.s;
                    // `first` makes the first present entry set both bests, so the zeros they
                    // start from never compete with real values.
                    if (first || (larger ? s.median > bm : s.median < bm)) bm = s.median;
                    if (first || (larger ? s.mean > bmean : s.mean < bmean)) bmean = s.mean;
                    first = false;
                }
                for (int e = 0; e < E; ++e) {
                    const auto it = t.cell.find({p, e});
                    if (it == t.cell.end()) continue;
                    // Exact comparison is right here because bm is a copy of one of these medians.
                    // Tied entries are all marked as best, and the base takes part too.
                    it->second.best_median = it->second.s.median == bm;
                    it->second.best_mean = it->second.s.mean == bmean;
                }
            }
            std::vector<double> adj(ps.size());
            // The family spans all problems and entries of the table: with 3 entries and 10
            // complete problems, 2 * 10 = 20 p-values are adjusted together. That is why the marks
            // are set only after the loop over the problems.
            KIV_Stattest_holm(adj.data(), ps.data(), static_cast<int>(ps.size()));
            for (std::size_t i = 0; i < tested.size(); ++i) {
                Cell& c = *tested[i];
                c.p_holm = adj[i];
                c.mark = '=';
                // A mark needs both significance and a direction. With alpha 0.05, p_holm 0.01 and
                // a12 0.8, a larger-is-better indicator gives '+' and a smaller-is-better one '-';
                // with a12 0.2 the two swap. An adjusted p equal to alpha, or an a12 of exactly
                // 0.5, leaves '='.
                if (c.p_holm < opt.alpha && c.a12 != 0.5) c.mark = ((c.a12 > 0.5) == larger) ? '+' : '-';
            }
            m.tables.push_back(std::move(t));
        }
    }
    return m;
}

// The Friedman result of one indicator. While `done` is false no ranking was possible and `f` and
// `cd` hold no result, so each user skips such an entry.
struct Ranks {
    std::string indicator;
    int blocks = 0;
    KIV_Friedman f;
    double cd = std::nan("");
    bool done = false;
};

// Friedman over the (problem, objective count) blocks in which every entry
// has values, on medians; rank 1 is the best.
Ranks friedman(const Model& m, const std::string& indicator) {
    Ranks r;
    r.indicator = indicator;
    const int E = static_cast<int>(m.entries.size());
    if (E < 2) return r;
    const bool larger = KIV_Report_larger_is_better(indicator);
    std::vector<double> y;
    for (const Table& t : m.tables) {
        if (t.indicator != indicator) continue;
        for (int p : t.problems) {
            std::vector<double> row;
            for (int e = 0; e < E; ++e) {
                const auto it = t.cell.find({p, e});
                // A missing entry ends the row early; its short length then makes the test below
                // drop the whole block.
                if (it == t.cell.end()) break;
                // Medians of a larger-is-better indicator are negated so that ascending ranks put
                // the best first: 0.8 and 0.6 become -0.8 and -0.6, and 0.8 gets rank 1.
                row.push_back(larger ? -it->second.s.median : it->second.s.median);
            }
            if (static_cast<int>(row.size()) != E) continue;
            // Builds a row-major matrix with one block per row and E columns, the layout passed to
            // the test together with its dimensions.
            y.insert(y.end(), row.begin(), row.end());
            ++r.blocks;
        }
    }
    if (r.blocks == 0) return r;
    r.f = KIV_Stattest_friedman(y.data(), r.blocks, E);
    // The level is fixed at 0.05 and does not follow opt.alpha. The report texts and the key
    // nemenyi_cd_0.05 state the same number, so a change here has to be made there too.
    r.cd = KIV_Stattest_nemenyi_cd(0.05, E, r.blocks);
    r.done = true;
    return r;
}

// Anything other than '+' or '-' falls to the third sign, so callers ask only for tested cells;
// otherwise the blank mark of an untested cell would read as "no significant difference".
const char* mark_text(char mark, int format) {  // 0 Markdown/HTML, 1 LaTeX, 2 CSV
    static const char* const md[] = {"+", "−", "≈"};
    static const char* const tex[] = {"$+$", "$-$", "$\\approx$"};
    static const char* const csv[] = {"+", "-", "="};
    const int i = mark == '+' ? 0 : (mark == '-' ? 1 : 2);
    return format == 0 ? md[i] : (format == 1 ? tex[i] : csv[i]);
}

std::string title(const Table& t) { return t.indicator + ", " + std::to_string(t.nobj) + " objectives"; }

// File-name forms of the model's names, index for index the same as its `entries`, `problems` and
// `indicators`.
struct Names {
    std::vector<std::string> entry, problem, indicator;
};

// Gives for example "HV_03D" for HV with 3 objectives. The buffer suffices for the largest count
// the reader accepts, 1000000000, which needs 13 bytes with the terminator. Tables, box plots and
// the page's image lookup all use this stem, so they must agree on it.
std::string table_stem(const Table& t, const Model& m, const Names& n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "_%02dD", t.nobj);
    return n.indicator[static_cast<std::size_t>(index_of(m.indicators, t.indicator))] + buf;
}

// Counts of +, - and = of an entry in a table.
std::array<int, 3> counts(const Table& t, int e) {
    std::array<int, 3> c{0, 0, 0};
    for (int p : t.problems) {
        const auto it = t.cell.find({p, e});
        // Missing and untested cells are left out, so the three counts can add up to less than the
        // number of problems in the table.
        if (it == t.cell.end() || !it->second.tested) continue;
        ++c[it->second.mark == '+' ? 0 : (it->second.mark == '-' ? 1 : 2)];
    }
    return c;
}

// Handles Markdown (0) and LaTeX (1); the HTML page builds its own cells because its bold tags
// differ. The mark is added after the bold part, so it is not itself bold.
std::string median_cell(const Cell& c, int format) {
    std::string v = fmt("%.4e", c.s.median) + " (" + fmt("%.2e", c.s.iqr) + ")";
    if (c.best_median) v = format == 1 ? "\\textbf{" + v + "}" : "**" + v + "**";
    if (c.tested) v += std::string(" ") + mark_text(c.mark, format);
    return v;
}

std::string mean_cell(const Cell& c, int format) {
    std::string v = fmt("%.4e", c.s.mean) + " (" + fmt("%.2e", c.s.sd) + ")";
    if (c.best_mean) v = format == 1 ? "\\textbf{" + v + "}" : "**" + v + "**";
    return v;
}

std::string effect_cell(const Cell& c) {
    // The base and other untested cells give an empty string, which differs from the dash that the
    // tables print for an entry without values.
    if (!c.tested) return "";
    return fmt("%.3f", c.a12) + " (p " + fmt("%.2e", c.p_holm) + ")";
}

// One table in Markdown: kind 0 median (IQR) with marks, 1 mean (sd), 2 A12 and Holm p.
std::string markdown_table(const Table& t, const Model& m, int kind) {
    std::ostringstream o;
    const int E = static_cast<int>(m.entries.size());
    o << "| problem |";
    for (const auto& e : m.entries) o << ' ' << md_escape(e) << " |";
    o << "\n|---|";
    for (int e = 0; e < E; ++e) o << "---|";
    o << '\n';
    for (int p : t.problems) {
        o << "| " << md_escape(m.problems[static_cast<std::size_t>(p)]) << " |";
        for (int e = 0; e < E; ++e) {
            const auto it = t.cell.find({p, e});
            std::string v = "—";
            // Cell texts are not passed through md_escape: they hold only numbers and signs made
            // here, and escaping would destroy the ** of the bold ones.
            if (it != t.cell.end()) v = kind == 0 ? median_cell(it->second, 0) : kind == 1 ? mean_cell(it->second, 0) : effect_cell(it->second);
            o << ' ' << v << " |";
        }
        o << '\n';
    }
    if (kind == 0) {
        // The closing row sums up the marks of each column. It belongs only to the median table,
        // the one that shows marks.
        o << "| +/−/≈ |";
        for (int e = 0; e < E; ++e) {
            if (e == m.base) {
                o << " base |";
                continue;
            }
            const auto c = counts(t, e);
            o << ' ' << c[0] << '/' << c[1] << '/' << c[2] << " |";
        }
        o << '\n';
    }
    return o.str();
}

std::string latex_table(const Table& t, const Model& m) {
    std::ostringstream o;
    const int E = static_cast<int>(m.entries.size());
    // One left-aligned column for the problem and one for each entry. The rules come from
    // booktabs, so a document that includes the fragment on its own must load that package, as
    // tables.tex does.
    o << "\\begin{tabular}{l" << std::string(static_cast<std::size_t>(E), 'l') << "}\n\\toprule\nproblem";
    for (const auto& e : m.entries) o << " & " << tex_escape(e);
    o << " \\\\\n\\midrule\n";
    for (int p : t.problems) {
        o << tex_escape(m.problems[static_cast<std::size_t>(p)]);
        for (int e = 0; e < E; ++e) {
            const auto it = t.cell.find({p, e});
            o << " & " << (it == t.cell.end() ? std::string("---") : median_cell(it->second, 1));
        }
        o << " \\\\\n";
    }
    o << "\\midrule\n$+/-/\\approx$";
    for (int e = 0; e < E; ++e) {
        if (e == m.base) {
            o << " & base";
            continue;
        }
        const auto c = counts(t, e);
        o << " & " << c[0] << '/' << c[1] << '/' << c[2];
    }
    o << " \\\\\n\\bottomrule\n\\end{tabular}\n";
    return o.str();
}

// One row per cell that has values, in long form. Numbers are written with 17 significant digits,
// enough to read back the same double, whereas the other table formats round for display.
std::string csv_table(const Table& t, const Model& m) {
    std::ostringstream o;
    o << "problem,entry,runs,median,iqr,mean,sd,p,p_holm,mark,a12\n";
    for (int p : t.problems) {
        for (int e = 0; e < static_cast<int>(m.entries.size()); ++e) {
            const auto it = t.cell.find({p, e});
            if (it == t.cell.end()) continue;
            const Cell& c = it->second;
            o << m.problems[static_cast<std::size_t>(p)] << ',' << m.entries[static_cast<std::size_t>(e)] << ','
              << c.values.size() << ',' << fmt("%.17g", c.s.median) << ',' << fmt("%.17g", c.s.iqr) << ','
              << fmt("%.17g", c.s.mean) << ',' << fmt("%.17g", c.s.sd) << ',';
            if (c.tested)
                o << fmt("%.17g", c.p) << ',' << fmt("%.17g", c.p_holm) << ',' << mark_text(c.mark, 2) << ','
                  << fmt("%.17g", c.a12);
            else
                o << ",,base,";
            o << '\n';
        }
    }
    return o.str();
}

// Needs a Ranks with `done` set, since it reads a mean rank for each entry of the model.
std::string ranks_markdown(const Ranks& r, const Model& m) {
    std::ostringstream o;
    o << "| entry | mean rank |\n|---|---|\n";
    for (std::size_t e = 0; e < m.entries.size(); ++e)
        o << "| " << md_escape(m.entries[e]) << " | " << fmt("%.3f", r.f.mean_rank[e]) << " |\n";
    o << "\nFriedman chi-squared " << fmt("%.4f", r.f.statistic) << ", df " << r.f.df << ", p " << fmt("%.3e", r.f.p)
      << " over " << r.blocks << " blocks; Nemenyi critical difference (0.05) " << fmt("%.3f", r.cd) << ".\n";
    return o.str();
}

// ---- figures ----

bool have_gnuplot() {
    const char* path = std::getenv("PATH");
    std::string p = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The bound is inclusive so that a trailing colon still yields its last, empty element. In
    // "/bin:" the second round starts at 5, the length, and finds an empty directory.
    while (start <= p.size()) {
        const std::size_t end = p.find(':', start);
        std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH element stands for the current directory.
        if (dir.empty()) dir = ".";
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
        // The script names its data and output files relative to the report directory, so the
        // child must change there first. `script` and gnuplot.log are then relative to it as well.
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const int log = open("gnuplot.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard input comes from /dev/null so that gnuplot cannot wait for a terminal or
        // consume the caller's input.
        if (in >= 0) dup2(in, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit, unlike exit, does not flush the stdio buffers copied
        // from the parent or run its exit handlers, so no output appears twice. The status 127
        // makes the parent return false.
        _exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait; it is repeated so that the child is reaped and its real
    // status is read.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each figure is drawn twice: PNG for the page, PDF for papers.
void figure(std::ostringstream& gp, const std::string& stem, const std::string& plot, int w = 640, int h = 480) {
    gp << "set terminal pngcairo noenhanced size " << w << "," << h << "\nset output " << gp_quote(stem + ".png")
       << "\n"
       << plot << "set terminal pdfcairo noenhanced size " << w / 100.0 << "in," << h / 100.0 << "in\nset output "
       << gp_quote(stem + ".pdf") << "\n"
       << plot << "unset output\nreset\n";
}

// Puts the name of entry e at x = e + 1, the position at which box_plots draws its box.
std::string xtics(const Model& m) {
    std::string s = "set xtics (";
    for (std::size_t e = 0; e < m.entries.size(); ++e)
        s += (e ? ", " : "") + gp_quote(m.entries[e]) + " " + std::to_string(e + 1);
    return s + ")\n";
}

// Writes a data file for each box plot at once but only returns the gnuplot commands; nothing is
// drawn until the whole script is run. `box_of` maps table stem and problem index to the image,
// and the page builds the same key to find it.
std::string box_plots(const Model& m, const Names& n, const std::string& outdir, std::vector<std::string>* made,
                      std::map<std::string, std::string>* box_of) {
    std::ostringstream gp;
    for (const Table& t : m.tables) {
        for (int p : t.problems) {
            const std::string stem = "fig/box_" + table_stem(t, m, n) + "_" + n.problem[static_cast<std::size_t>(p)];
            std::ostringstream dat;
            int blocks = 0;
            std::string plot = "set style fill solid 0.3\nset style data boxplot\nset xrange [0.5:" +
                               std::to_string(m.entries.size() + 0.5) + "]\n" + xtics(m) + "set ylabel " +
                               gp_quote(t.indicator) + "\nset title " +
                               gp_quote(m.problems[static_cast<std::size_t>(p)] + ", " + title(t)) + "\nplot ";
            for (std::size_t e = 0; e < m.entries.size(); ++e) {
                const auto it = t.cell.find({p, static_cast<int>(e)});
                if (it == t.cell.end()) continue;
                for (double v : it->second.values) dat << fmt("%.17g", v) << '\n';
                dat << "\n\n";
                // `index` counts the blocks actually written, while position and colour follow the
                // entry. If the second of three entries is missing, the third is block 1 but is
                // still drawn at x = 3 in colour 3, so colours and labels agree across problems.
                plot += std::string(blocks ? ", " : "") + gp_quote(stem + ".dat") + " index " + std::to_string(blocks) +
                        " using (" + std::to_string(e + 1) + "):1 notitle lc " + std::to_string(e + 1);
                ++blocks;
            }
            plot += "\n";
            write_text(outdir + "/" + stem + ".dat", dat.str());
            figure(gp, stem, plot);
            made->push_back(stem + ".png");
            (*box_of)[table_stem(t, m, n) + "/" + std::to_string(p)] = stem + ".png";
        }
    }
    return gp.str();
}

// Critical difference diagram: entries on an axis of mean ranks, the
// critical difference as a bar, and entries closer than it joined.
std::string cd_diagram(const Ranks& r, const Model& m, const std::string& stem) {
    const int E = static_cast<int>(m.entries.size());
    std::vector<int> order(static_cast<std::size_t>(E));
    for (int e = 0; e < E; ++e) order[static_cast<std::size_t>(e)] = e;
    // The sort is stable, so entries of equal mean rank keep the model's order and the diagram is
    // the same on each run.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return r.f.mean_rank[static_cast<std::size_t>(a)] < r.f.mean_rank[static_cast<std::size_t>(b)]; });
    std::ostringstream s;
    s << "unset border\nunset ytics\nset xtics nomirror out\nset xrange [0.8:" << E + 0.2 << "]\nset yrange [0:"
      << E + 3 << "]\nset xlabel 'mean rank (1 = best)'\nset title "
      << gp_quote(r.indicator + ": Friedman p = " + fmt("%.3g", r.f.p) + ", Nemenyi CD = " + fmt("%.3f", r.cd)) << "\n";
    // The bar starts at rank 1 and is as long as the critical difference on the same axis, so it
    // can be compared by eye with the gaps between entries. It lies at height E + 2, above the
    // tallest stem at E.
    s << "set arrow from 1," << E + 2 << " to " << 1 + r.cd << "," << E + 2 << " nohead lw 3\n";
    s << "set label 'CD' at " << 1 + r.cd / 2 << "," << E + 2.5 << " center\n";
    for (int i = 0; i < E; ++i) {
        const int e = order[static_cast<std::size_t>(i)];
        const double x = r.f.mean_rank[static_cast<std::size_t>(e)];
        // The best entry gets the tallest stem. With 3 entries the heights are 3, 2 and 1, which
        // keeps the labels of close ranks on separate lines.
        const double y = E - i;
        s << "set arrow from " << x << ",0 to " << x << "," << y << " nohead\n";
        s << "set label " << gp_quote(m.entries[static_cast<std::size_t>(e)] + " (" + fmt("%.2f", x) + ")") << " at "
          << x << "," << y + 0.3 << " center\n";
    }
    // Groups: maximal runs of consecutive entries whose ranks differ by less than CD.
    int line = 0;
    for (int i = 0; i < E; ++i) {
        int j = i;
        // The distance is measured from entry i, not between neighbours. With ranks 1.2, 1.9 and
        // 2.9 and a critical difference of 1.1, the start at 1.2 reaches 1.9 but not 2.9, and the
        // start at 1.9 reaches 2.9.
        while (j + 1 < E && r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(j + 1)])] -
                                    r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] <
                                r.cd)
            ++j;
        const bool inside_previous = i > 0 && j <= i;
        if (j > i && !inside_previous) {
            // Bars cycle through four heights, 0.3, 0.55, 0.8 and 1.05, so that overlapping groups
            // stay distinguishable; the fifth is back at 0.3.
            const double y = 0.3 + 0.25 * (line++ % 4);
            s << "set arrow from " << r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] - 0.05
              << "," << y << " to "
              << r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])] + 0.05 << "," << y
              << " nohead lw 4 lc rgb 'red'\n";
        }
        // Once a group reaches the last entry, one that starts later would end there too and lie
        // inside this bar.
        if (j == E - 1) break;
    }
    // gnuplot draws arrows and labels only as part of a plot command. This one adds no points,
    // which works because both ranges are set explicitly.
    s << "plot NaN notitle\n";
    (void)stem;
    return s.str();
}

// Writes the front, and the reference front if there is one, to a data file and returns the
// commands that draw them. The form of the plot follows the number of columns in the file, not
// f.nobj, which appears only in the title.
std::string front_plot(const KIV_ReportFront& f, const std::string& stem, const std::string& outdir) {
    std::vector<double> F, R;
    int rows = 0, cols = 0, rrows = 0, rcols = 0;
    KIV_File_read(&F, &rows, &cols, f.front_file.c_str(), 0);
    if (!f.reference_file.empty()) KIV_File_read(&R, &rrows, &rcols, f.reference_file.c_str(), 0);
    // Both fronts are drawn on the same axes, so their column counts must agree.
    if (!R.empty() && rcols != cols)
        kiv::fatalf("Error, the reference front %s has %d columns, the front %s %d.\n", f.reference_file.c_str(),
                    rcols, f.front_file.c_str(), cols);
    std::ostringstream dat;
    auto block = [&](const std::vector<double>& M, int r, int c) {
        for (int i = 0; i < r; ++i) {
            for (int j = 0; j < c; ++j) dat << (j ? " " : "") << fmt("%.17g", M[static_cast<std::size_t>(i) * c + j]);
            dat << '\n';
        }
        // Two blank lines end a gnuplot data set. The front is written first and is index 0, the
        // reference front index 1, as the plot commands below expect.
        dat << "\n\n";
    };
    block(F, rows, cols);
    if (!R.empty()) block(R, rrows, rcols);
    write_text(outdir + "/" + stem + ".dat", dat.str());
    const std::string d = gp_quote(stem + ".dat");
    std::string plot = "set title " + gp_quote(f.entry + " on " + f.problem + ", " + std::to_string(f.nobj) +
                                               " objectives (median-HV run)") + "\n";
    if (cols == 2) {
        plot += "set xlabel 'f1'\nset ylabel 'f2'\nplot ";
        // The reference comes first in the plot command so that the entry's own points are drawn
        // on top of it.
        if (!R.empty()) plot += d + " index 1 with points pt 7 ps 0.3 lc rgb 'gray' title 'reference front', ";
        plot += d + " index 0 with points pt 7 ps 0.6 lc rgb 'blue' title " + gp_quote(f.entry) + "\n";
    } else if (cols == 3) {
        plot += "set xlabel 'f1'\nset ylabel 'f2'\nset zlabel 'f3'\nset view 60,30\nsplot ";
        if (!R.empty()) plot += d + " index 1 with points pt 7 ps 0.3 lc rgb 'gray' title 'reference front', ";
        plot += d + " index 0 with points pt 7 ps 0.6 lc rgb 'blue' title " + gp_quote(f.entry) + "\n";
    } else {
        // Any other column count uses parallel axes, with one axis per objective and one line per
        // solution. For 5 columns cols_spec becomes "1:2:3:4:5".
        plot += "set xtics (";
        for (int j = 0; j < cols; ++j) plot += (j ? ", " : "") + std::string("'f") + std::to_string(j + 1) + "' " + std::to_string(j + 1);
        plot += ")\nset for [j=1:" + std::to_string(cols) + "] paxis j tics\nplot ";
        std::string cols_spec;
        for (int j = 1; j <= cols; ++j) cols_spec += (j > 1 ? ":" : "") + std::to_string(j);
        if (!R.empty()) plot += d + " index 1 using " + cols_spec + " with parallelaxes lc rgb 'gray' title 'reference front', ";
        plot += d + " index 0 using " + cols_spec + " with parallelaxes lc rgb 'blue' title " + gp_quote(f.entry) + "\n";
    }
    return plot;
}

// Creates one level only, so the parent must exist. A directory left by an earlier report is
// accepted, and its files are replaced by name.
void mkdir_p(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) kiv::fatalf("Error, cannot create the directory %s.\n", dir.c_str());
}

}  // namespace

// An exact, case-sensitive match; any other indicator name counts as smaller-is-better. This
// decides the bold cells, the marks and the ranks, and the introductions of both the Markdown and
// the HTML report state the rule in words, so they must change with it.
bool KIV_Report_larger_is_better(const std::string& indicator) { return indicator == "HV"; }

// Takes the vector by value because it sorts it; the caller's values stay in run order. For 1, 2,
// 3, 4 it gives median 2.5, IQR 3.25 - 1.75 = 1.5 and mean 2.5. Empty input returns the default
// summary.
KIV_ReportSummary KIV_Report_summary(std::vector<double> v) {
    KIV_ReportSummary s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = quantile7(v, 0.5);
    s.iqr = quantile7(v, 0.75) - quantile7(v, 0.25);
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / static_cast<double>(v.size());
    // The sample standard deviation divides by n - 1, so a single value would divide by zero; sd
    // then keeps its default. For 1, 2, 3, 4 the sum of squares is 5 and sd is the root of 5 / 3,
    // about 1.29.
    if (v.size() > 1) {
        double ss = 0;
        for (double x : v) ss += (x - s.mean) * (x - s.mean);
        s.sd = std::sqrt(ss / static_cast<double>(v.size() - 1));
    }
    return s;
}

// Replaces the contents of `rows` with the parsed file. The format has no quoting: each comma
// separates, and the header must match to the letter. Errors name the line, counted from 1 with
// blank lines included.
void KIV_Report_read_csv(std::vector<KIV_ReportRow>* rows, const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) kiv::fatalf("Error to open file %s\n", path);
    std::string line;
    int n = 0;
    rows->clear();
    while (std::getline(in, line)) {
        ++n;
        // getline leaves the carriage return of files with CRLF line ends; kept, it would spoil
        // the header comparison and the number in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (n == 1) {
            if (line != "entry,problem,objectives,run,indicator,value")
                kiv::fatalf("Error, %s must start with the line entry,problem,objectives,run,indicator,value.\n", path);
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::size_t start = 0;
        for (;;) {
            const std::size_t c = line.find(',', start);
            // Empty fields are kept, so the number of fields is the number of commas plus one and
            // a trailing comma is noticed.
            f.push_back(line.substr(start, c == std::string::npos ? std::string::npos : c - start));
            if (c == std::string::npos) break;
            start = c + 1;
        }
        if (f.size() != 6) kiv::fatalf("Error, line %d of %s has %zu fields, 6 are expected.\n", n, path, f.size());
        KIV_ReportRow r;
        r.entry = f[0];
        r.problem = f[1];
        r.indicator = f[4];
        for (const std::string* s : {&r.entry, &r.problem, &r.indicator})
            if (!valid_name(*s)) kiv::fatalf("Error, line %d of %s has an empty or invalid name.\n", n, path);
        auto whole = [&](const std::string& s, int* out, const char* what) {
            char* end = nullptr;
            // strtol reports overflow only through errno, which it does not clear on success, so
            // it is reset first. The upper limit of 1000000000 makes the cast to int lossless.
            errno = 0;
            const long v = s.empty() ? 0 : std::strtol(s.c_str(), &end, 10);
            // The test for an empty string has to come first: `end` is still null in that case and
            // must not be read.
            if (s.empty() || *end != '\0' || errno != 0 || v < 1 || v > 1000000000)
                kiv::fatalf("Error, line %d of %s: invalid %s %s (a positive whole number is expected).\n", n, path,
                            what, s.c_str());
            *out = static_cast<int>(v);
        };
        whole(f[2], &r.nobj, "objective count");
        whole(f[3], &r.run, "run");
        char* end = nullptr;
        r.value = f[5].empty() ? 0 : std::strtod(f[5].c_str(), &end);
        // strtod accepts "nan" and "inf" and turns an overflow such as 1e999 into infinity. All
        // are refused here, since one of them would upset the sorting, means and ranks of a whole
        // cell.
        if (f[5].empty() || *end != '\0' || !std::isfinite(r.value))
            kiv::fatalf("Error, line %d of %s: invalid value %s (a finite number is expected).\n", n, path, f[5].c_str());
        rows->push_back(std::move(r));
    }
    // Catches a file without a single line, for which the header test in the loop never ran.
    if (n == 0) kiv::fatalf("Error, %s must start with the line entry,problem,objectives,run,indicator,value.\n", path);
    if (rows->empty()) kiv::fatalf("Error, %s holds no values.\n", path);
}

// Runs the whole report: read, analyse, rank, write the tables, draw the figures, write the page.
// Reading and analysis come before the first file is created, so bad data leaves the report
// directory untouched. The page comes last because its text depends on whether the drawing
// succeeded.
void KIV_Report_build(const KIV_ReportOptions& opt) {
    std::vector<KIV_ReportRow> rows;
    KIV_Report_read_csv(&rows, opt.csv.c_str());
    const Model m = analyse(rows, opt);
    Names n{file_parts(m.entries), file_parts(m.problems), file_parts(m.indicators)};
    const std::string& out = opt.outdir;
    struct stat st {};
    // The report directory itself must exist already; only tables and fig are created inside it.
    if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        kiv::fatalf("Error, the report directory %s does not exist.\n", out.c_str());
    mkdir_p(out + "/tables");

    std::vector<Ranks> ranks;
    // One element per indicator, including those without a ranking, whose `done` is false.
    for (const auto& ind : m.indicators) ranks.push_back(friedman(m, ind));

    // Tables: CSV, a LaTeX fragment per table plus one standalone document, Markdown.
    std::ostringstream md, tex, summary;
    md << "# Study report\n\nBase entry: " << md_escape(m.entries[static_cast<std::size_t>(m.base)])
       << ". Two-sided Wilcoxon rank-sum tests of each entry against the base, Holm-corrected within each table; "
          "+ better, − worse, ≈ no significant difference at "
       << opt.alpha << ". HV counts larger as better, the other indicators smaller.\n";
    tex << "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{booktabs}\n\\usepackage{amssymb}\n"
           "\\usepackage{graphicx}\n\\begin{document}\n\\small\n";
    for (const Table& t : m.tables) {
        const std::string stem = "tables/" + table_stem(t, m, n);
        write_text(out + "/" + stem + ".csv", csv_table(t, m));
        const std::string frag = latex_table(t, m);
        // The same fragment is written alone, for inclusion in a paper, and placed in tables.tex
        // below.
        write_text(out + "/" + stem + ".tex", frag);
        std::ostringstream one;
        one << "## " << md_escape(title(t)) << " — median (IQR)\n\n" << markdown_table(t, m, 0) << "\n### mean (sd)\n\n"
            << markdown_table(t, m, 1) << "\n### A12 against " << md_escape(m.entries[static_cast<std::size_t>(m.base)])
            << " (Holm-adjusted p)\n\n" << markdown_table(t, m, 2);
        write_text(out + "/" + stem + ".md", one.str());
        md << '\n' << one.str();
        // The table is scaled to the text width, as many entries would otherwise run off the page.
        // The % after the opening brace hides the line end, which LaTeX would read as a space.
        tex << "\\begin{table}[htbp]\n\\centering\n\\caption{" << tex_escape(title(t))
            << ": median (IQR); $+$/$-$/$\\approx$ against " << tex_escape(m.entries[static_cast<std::size_t>(m.base)])
            << "}\n\\resizebox{\\textwidth}{!}{%\n" << frag << "}\n\\end{table}\n";
    }
    for (const Ranks& r : ranks) {
        if (!r.done) continue;
        const std::string stem = "tables/ranks_" + n.indicator[static_cast<std::size_t>(index_of(m.indicators, r.indicator))];
        std::ostringstream csv;
        csv << "entry,mean_rank\n";
        for (std::size_t e = 0; e < m.entries.size(); ++e) csv << m.entries[e] << ',' << fmt("%.17g", r.f.mean_rank[e]) << '\n';
        // The test statistics follow the ranks on lines that start with '#', so a reader of the
        // table has to treat those as comments.
        csv << "# friedman_chisq," << fmt("%.17g", r.f.statistic) << "\n# df," << r.f.df << "\n# p,"
            << fmt("%.17g", r.f.p) << "\n# blocks," << r.blocks << "\n# nemenyi_cd_0.05," << fmt("%.17g", r.cd) << '\n';
        write_text(out + "/" + stem + ".csv", csv.str());
        const std::string rmd = "## Friedman ranks, " + md_escape(r.indicator) + "\n\n" + ranks_markdown(r, m);
        write_text(out + "/" + stem + ".md", rmd);
        md << '\n' << rmd;
        tex << "\\begin{table}[htbp]\n\\centering\n\\caption{" << tex_escape(r.indicator)
            << ": Friedman mean ranks (1 = best), $\\chi^2 = " << fmt("%.3f", r.f.statistic) << "$, $p = "
            << fmt("%.3g", r.f.p) << "$, Nemenyi CD $= " << fmt("%.3f", r.cd) << "$}\n\\begin{tabular}{lr}\n\\toprule\nentry & mean rank \\\\\n\\midrule\n";
        for (std::size_t e = 0; e < m.entries.size(); ++e)
            tex << tex_escape(m.entries[e]) << " & " << fmt("%.3f", r.f.mean_rank[e]) << " \\\\\n";
        tex << "\\bottomrule\n\\end{tabular}\n\\end{table}\n";
    }
    tex << "\\end{document}\n";
    write_text(out + "/tables.md", md.str());
    write_text(out + "/tables.tex", tex.str());

    // Figures.
    std::vector<std::string> made;
    std::map<std::string, std::string> box_of;
    std::vector<std::pair<std::string, std::string>> fronts, cds;  // (png, caption)
    bool drawn = false;
    // Figures are optional: a missing or failing gnuplot gives a warning, while the tables and the
    // page are written all the same.
    if (opt.figures) {
        if (!have_gnuplot()) {
            std::fprintf(stderr, "Warning, gnuplot is not available; the report has no figures.\n");
        } else {
            mkdir_p(out + "/fig");
            std::ostringstream gp;
            gp << box_plots(m, n, out, &made, &box_of);
            for (const Ranks& r : ranks) {
                if (!r.done) continue;
                const std::string stem = "fig/cd_" + n.indicator[static_cast<std::size_t>(index_of(m.indicators, r.indicator))];
                // The height grows with the number of stems and labels: 4 entries give 90 + 40 * 4
                // = 250 pixels.
                figure(gp, stem, cd_diagram(r, m, stem), 800, 90 + 40 * static_cast<int>(m.entries.size()));
                cds.push_back({stem + ".png", "Critical differences, " + r.indicator});
            }
            // Passing all front names through file_parts in one list keeps the stems unique, even
            // if the same entry, problem and objective count are listed twice. Element i belongs
            // to opt.fronts[i].
            const std::vector<std::string> fe = [&] {
                std::vector<std::string> v;
                for (const auto& f : opt.fronts) v.push_back(f.entry + "_" + f.problem + "_" + std::to_string(f.nobj));
                return file_parts(v);
            }();
            for (std::size_t i = 0; i < opt.fronts.size(); ++i) {
                const std::string stem = "fig/front_" + fe[i];
                figure(gp, stem, front_plot(opt.fronts[i], stem, out));
                fronts.push_back({stem + ".png", opt.fronts[i].entry + " on " + opt.fronts[i].problem + ", " +
                                                     std::to_string(opt.fronts[i].nobj) + " objectives"});
            }
            write_text(out + "/fig/figures.gp", gp.str());
            // All figures are drawn by a single gnuplot run, so one failure makes `drawn` false
            // and the page then shows no images, even if some files were produced.
            drawn = run_gnuplot(out, "fig/figures.gp");
            if (!drawn) std::fprintf(stderr, "Warning, gnuplot failed on %s/fig/figures.gp (see %s/gnuplot.log).\n", out.c_str(), out.c_str());
        }
    }

    // The page.
    std::ostringstream h;
    h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Study report</title>\n<style>\n"
         "body{font-family:sans-serif;margin:2em;max-width:80em}table{border-collapse:collapse;margin:1em 0}"
         "td,th{border:1px solid #ccc;padding:.2em .5em;text-align:right}td:first-child,th:first-child{text-align:left}"
         "b{color:#036}img{max-width:100%}figure{display:inline-block;margin:.5em}#missing{color:#b00}\n</style>\n"
         "</head>\n<body>\n<h1>Study report</h1>\n<p id=\"missing\"></p>\n<p>Base entry: <b>"
      << html_escape(m.entries[static_cast<std::size_t>(m.base)])
      << "</b>. Two-sided Wilcoxon rank-sum tests of each entry against the base, Holm-corrected within each table; "
         "+ better, − worse, ≈ no significant difference at "
      << opt.alpha << ". Best medians and means in bold. HV counts larger as better, the other indicators smaller. "
         "Tables as <a href=\"tables.md\">Markdown</a>, <a href=\"tables.tex\">LaTeX</a> and CSV under "
         "<a href=\"tables/\">tables/</a>.</p>\n";
    // The HTML counterpart of markdown_table, with the same kinds 0, 1 and 2. It appends directly
    // to `h`, so it must be called at the point where the table belongs. A change to the cells or
    // the closing row has to be made in both.
    auto html_table = [&](const Table& t, int kind) {
        const int E = static_cast<int>(m.entries.size());
        h << "<table class=\"results\">\n<tr><th>problem</th>";
        for (const auto& e : m.entries) h << "<th>" << html_escape(e) << "</th>";
        h << "</tr>\n";
        for (int p : t.problems) {
            h << "<tr><td>" << html_escape(m.problems[static_cast<std::size_t>(p)]) << "</td>";
            for (int e = 0; e < E; ++e) {
                const auto it = t.cell.find({p, e});
                std::string v = "—";
                if (it != t.cell.end()) {
                    const Cell& c = it->second;
                    if (kind == 0) {
                        v = fmt("%.4e", c.s.median) + " (" + fmt("%.2e", c.s.iqr) + ")";
                        if (c.best_median) v = "<b>" + v + "</b>";
                        if (c.tested) v += std::string(" ") + mark_text(c.mark, 0);
                    } else if (kind == 1) {
                        v = fmt("%.4e", c.s.mean) + " (" + fmt("%.2e", c.s.sd) + ")";
                        if (c.best_mean) v = "<b>" + v + "</b>";
                    } else {
                        v = effect_cell(c);
                    }
                }
                // `v` goes in unescaped because it may hold the <b> tags added above; apart from
                // them it contains just formatted numbers and fixed signs. Names are escaped where
                // they are written.
                h << "<td>" << v << "</td>";
            }
            h << "</tr>\n";
        }
        if (kind == 0) {
            h << "<tr><td>+/−/≈</td>";
            for (int e = 0; e < E; ++e) {
                if (e == m.base) {
                    h << "<td>base</td>";
                    continue;
                }
                const auto c = counts(t, e);
                h << "<td>" << c[0] << '/' << c[1] << '/' << c[2] << "</td>";
            }
            h << "</tr>\n";
        }
        h << "</table>\n";
    };
    for (const Table& t : m.tables) {
        h << "<h2>" << html_escape(title(t)) << "</h2>\n<h3>median (IQR)</h3>\n";
        html_table(t, 0);
        h << "<h3>mean (sd)</h3>\n";
        html_table(t, 1);
        h << "<h3>A12 against " << html_escape(m.entries[static_cast<std::size_t>(m.base)]) << " (Holm-adjusted p)</h3>\n";
        html_table(t, 2);
        if (drawn) {
            for (int p : t.problems) {
                // The key must be built exactly as in box_plots: table stem, a slash and the
                // problem's index.
                const auto it = box_of.find(table_stem(t, m, n) + "/" + std::to_string(p));
                if (it == box_of.end()) continue;
                h << "<figure><img src=\"" << html_escape(it->second) << "\" alt=\""
                  << html_escape(m.problems[static_cast<std::size_t>(p)] + ", " + title(t)) << "\"></figure>\n";
            }
        }
    }
    for (const Ranks& r : ranks) {
        if (!r.done) continue;
        h << "<h2>Friedman ranks, " << html_escape(r.indicator) << "</h2>\n<table class=\"ranks\">\n<tr><th>entry</th><th>mean rank</th></tr>\n";
        for (std::size_t e = 0; e < m.entries.size(); ++e)
            h << "<tr><td>" << html_escape(m.entries[e]) << "</td><td>" << fmt("%.3f", r.f.mean_rank[e]) << "</td></tr>\n";
        h << "</table>\n<p>Friedman chi-squared " << fmt("%.4f", r.f.statistic) << ", df " << r.f.df << ", p "
          << fmt("%.3e", r.f.p) << " over " << r.blocks << " blocks (problem × objective count, on medians); "
          << "Nemenyi critical difference at 0.05: " << fmt("%.3f", r.cd) << ".</p>\n";
    }
    // The image links are relative to the report directory, where report.html is written too, so
    // the directory can be moved as a whole.
    if (drawn) {
        for (const auto& [png, caption] : cds)
            h << "<figure><img src=\"" << html_escape(png) << "\" alt=\"" << html_escape(caption) << "\"><figcaption>"
              << html_escape(caption) << "</figcaption></figure>\n";
        if (!fronts.empty()) h << "<h2>Fronts of the median-HV runs</h2>\n";
        for (const auto& [png, caption] : fronts)
            h << "<figure><img src=\"" << html_escape(png) << "\" alt=\"" << html_escape(caption) << "\"><figcaption>"
              << html_escape(caption) << "</figcaption></figure>\n";
    } else if (opt.figures) {
        h << "<p>No figures: gnuplot was not available or failed.</p>\n";
    }
    // Says so on the page when a figure did not load.
    h << "<script>\nwindow.addEventListener('load', function () {\n"
         "  var bad = Array.prototype.filter.call(document.images, function (i) { return !i.complete || i.naturalWidth === 0; });\n"
         "  document.body.setAttribute('data-missing-images', String(bad.length));\n"
         "  if (bad.length) document.getElementById('missing').textContent = bad.length + ' figure(s) could not be loaded.';\n"
         "});\n</script>\n</body>\n</html>\n";
    write_text(out + "/report.html", h.str());
}
