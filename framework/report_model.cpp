// Study analysis. The comparison follows J. Demšar, "Statistical comparisons
// of classifiers over multiple data sets", JMLR 7, 2006 (pairwise rank-sum
// tests against a base with a step-down correction, Friedman over blocks,
// Nemenyi critical difference diagrams), with the A12 effect size of Vargha
// and Delaney (2000) beside every test.
#include <kiv/framework/report_model.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include <kiv/lib/error.h>
#include <kiv/lib/indicator.h>

namespace {




// Rejects names that would break a comma-separated line or the text built from them: empty ones,
// control bytes, DEL, commas and double quotes. The bytes are read as unsigned char so that UTF-8
// bytes from 0x80 up pass; as signed values they would be negative and fall below 0x20.
bool valid_name(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == ',' || c == '"' || c == 0x7f) return false;
    return true;
}

// Every pair of entries on every problem of the table, one Holm family.
void pairwise(kiv::detail::ReportTable* t, int E, bool larger, double alpha) {
    // Only a < b is visited, so three entries give (0,1), (0,2) and (1,2) per problem.
    // report_pair_counts relies on this and turns the mark round when it is asked for the reverse
    // order.
    for (int p : t->problems)
        for (int a = 0; a < E; ++a)
            for (int b = a + 1; b < E; ++b) {
                const kiv::detail::ReportCell* x = t->find(p, a);
                const kiv::detail::ReportCell* y = t->find(p, b);
                // An entry without runs on the problem yields no pair, so it does not enlarge the
                // Holm family either.
                if (x == nullptr || y == nullptr) continue;
                const int nx = static_cast<int>(x->values.size()), ny = static_cast<int>(y->values.size());
                kiv::detail::ReportPair q;
                q.problem = p;
                q.a = a;
                q.b = b;
                q.p = KIV_Stattest_ranksum(x->values.data(), nx, y->values.data(), ny).p;
                // Swapping the samples for a minimised indicator keeps one reading for both
                // directions: above 0.5 means that a is better than b.
                q.a12 = larger ? KIV_Stattest_a12(x->values.data(), nx, y->values.data(), ny)
                               : KIV_Stattest_a12(y->values.data(), ny, x->values.data(), nx);
                t->pairs.push_back(q);
            }
    // ps, adj and t->pairs share one index, which is how each adjusted value finds its pair again
    // below.
    std::vector<double> ps, adj(t->pairs.size());
    for (const auto& q : t->pairs) ps.push_back(q.p);
    KIV_Stattest_holm(adj.data(), ps.data(), static_cast<int>(ps.size()));
    for (std::size_t i = 0; i < t->pairs.size(); ++i) {
        auto& q = t->pairs[i];
        q.p_holm = adj[i];
        // A mark needs both a significant adjusted p and a direction. An effect size of exactly
        // 0.5 favours neither entry, so the pair keeps its initial mark.
        if (q.p_holm < alpha && q.a12 != 0.5) q.mark = q.a12 > 0.5 ? '+' : '-';
    }
}

// The indicator table's row of a column name; a qualifier in parentheses
// (HV(normalized)) keeps the indicator's row.
const KIV_Indicator* indicator_row(const std::string& name) {
    // The full name is tried first, so an indicator listed with its parentheses takes precedence
    // over the one named before them.
    const KIV_Indicator* row = KIV_Indicator_find(name);
    const std::size_t open = name.find('(');
    if (row == nullptr && open != std::string::npos && open > 0 && name.back() == ')')
        row = KIV_Indicator_find(std::string_view(name).substr(0, open));
    return row;
}

// Quantile by linear interpolation at position (n - 1) * q of an ascending sample. For 1, 2, 3, 4
// and q = 0.25 the position is 0.75, which gives 1 + 0.75 * (2 - 1) = 1.75. The sample must not be
// empty, since size() - 1 would wrap round.
double quantile7(const std::vector<double>& sorted, double q) {
    const double h = (static_cast<double>(sorted.size()) - 1) * q;
    const std::size_t lo = static_cast<std::size_t>(std::floor(h));
    // Clamped so that q = 1 or a single value does not read past the end.
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

}  // namespace

// An indicator without a row in the indicator table counts as minimised, which sets the direction
// of its tests, best values and ranks.
bool KIV_Report_larger_is_better(const std::string& indicator) {
    const KIV_Indicator* row = indicator_row(indicator);
    return row != nullptr && row->larger_is_better;
}

// Takes the sample by value because it has to sort it, leaving the caller's run order alone. For
// 1, 2, 3, 4 the median is 2.5, the interquartile range 3.25 - 1.75 = 1.5 and the mean 2.5. An
// empty sample returns the summary as initialised.
KIV_ReportSummary KIV_Report_summary(std::vector<double> v) {
    KIV_ReportSummary s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = quantile7(v, 0.5);
    s.iqr = quantile7(v, 0.75) - quantile7(v, 0.25);
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / static_cast<double>(v.size());
    // The sample deviation divides by n - 1, so a single run has none and sd keeps its initial
    // value.
    if (v.size() > 1) {
        double ss = 0;
        for (double x : v) ss += (x - s.mean) * (x - s.mean);
        s.sd = std::sqrt(ss / static_cast<double>(v.size() - 1));
    }
    return s;
}

// Replaces the contents of *rows with the parsed lines. Every malformed line is fatal instead of
// being skipped, and the code after each check relies on kiv::fatalf not returning: the fields are
// indexed right after their count is checked.
void KIV_Report_read_csv(std::vector<KIV_ReportRow>* rows, const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) kiv::fatalf(kiv::ErrorCategory::file, "Error to open file %s\n", path);
    std::string line;
    int n = 0;
    rows->clear();
    while (std::getline(in, line)) {
        ++n;
        // The stream is binary, so the carriage return of a CRLF file is removed here; otherwise
        // the header comparison and the check of the last field would fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (n == 1) {
            if (line != "entry,problem,objectives,run,indicator,value")
                kiv::fatalf("Error, %s must start with the line entry,problem,objectives,run,indicator,value.\n", path);
            continue;
        }
        // Blank lines are skipped after n was raised, so the line numbers in messages still match
        // the file.
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::size_t start = 0;
        // Splits at every comma and keeps empty fields, so a trailing comma adds a seventh field
        // and is refused below. Quoting is not supported, which is why names may not hold commas
        // or quotes.
        for (;;) {
            const std::size_t c = line.find(',', start);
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
            errno = 0;
            const long v = s.empty() ? 0 : std::strtol(s.c_str(), &end, 10);
            // The empty case comes first because end is still null then. *end catches trailing
            // text such as 3x, errno catches values out of range for long, and the upper bound of
            // 1000000000 keeps the conversion to int exact.
            if (s.empty() || *end != '\0' || errno != 0 || v < 1 || v > 1000000000)
                kiv::fatalf("Error, line %d of %s: invalid %s %s (a positive whole number is expected).\n", n, path,
                            what, s.c_str());
            *out = static_cast<int>(v);
        };
        whole(f[2], &r.nobj, "objective count");
        whole(f[3], &r.run, "run");
        char* end = nullptr;
        r.value = f[5].empty() ? 0 : std::strtod(f[5].c_str(), &end);
        // Infinities and NaN parse as numbers but are refused here, as they would spoil the
        // sorting, means and tests later on.
        if (f[5].empty() || *end != '\0' || !std::isfinite(r.value))
            kiv::fatalf("Error, line %d of %s: invalid value %s (a finite number is expected).\n", n, path, f[5].c_str());
        rows->push_back(std::move(r));
    }
    if (n == 0) kiv::fatalf("Error, %s must start with the line entry,problem,objectives,run,indicator,value.\n", path);
    if (rows->empty()) kiv::fatalf("Error, %s holds no values.\n", path);
}

namespace kiv::detail {

// Position of the first match, or -1. These positions serve as the problem and entry keys of the
// tables.
int report_index_of(const std::vector<std::string>& v, const std::string& s) {
    const auto it = std::find(v.begin(), v.end(), s);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Turns the flat rows into one table per indicator and objective count that has data. Names become
// indices first, then the rows are grouped by run, and each table gets its cell summaries, its
// tests against the base and, if asked for, its pairwise tests.
ReportModel report_analyse(const std::vector<KIV_ReportRow>& rows, const ReportModelOptions& opt) {
    ReportModel m;
    m.values = opt.values;
    m.compare_all = opt.compare_all;
    for (const auto& r : rows) {
        if (report_index_of(m.problems, r.problem) < 0) m.problems.push_back(r.problem);
        if (report_index_of(m.indicators, r.indicator) < 0) m.indicators.push_back(r.indicator);
        if (std::find(m.nobjs.begin(), m.nobjs.end(), r.nobj) == m.nobjs.end()) m.nobjs.push_back(r.nobj);
        if (opt.entry_order.empty() && report_index_of(m.entries, r.entry) < 0) m.entries.push_back(r.entry);
    }
    // With a given order the entries are taken from it as they stand, so it may list entries
    // without rows, which simply get no cells. A row whose entry is not listed is fatal, since it
    // would have no index.
    if (!opt.entry_order.empty()) {
        m.entries = opt.entry_order;
        for (const auto& r : rows)
            if (report_index_of(m.entries, r.entry) < 0)
                kiv::fatalf("Error, the entry %s of %s is not in the entry order.\n", r.entry.c_str(), opt.source.c_str());
    }
    std::sort(m.nobjs.begin(), m.nobjs.end());
    // Without a named base the first entry serves as the base.
    m.base = opt.base_entry.empty() ? 0 : report_index_of(m.entries, opt.base_entry);
    if (m.base < 0) kiv::fatalf("Error, the base entry %s is not in %s.\n", opt.base_entry.c_str(), opt.source.c_str());

    // (indicator, nobj, problem, entry) -> run -> value
    std::map<std::tuple<int, int, int, int>, std::map<int, double>> data;
    // The inner map is keyed by run, so a cell's values come out in ascending run order whatever
    // the order of the rows.
    for (const auto& r : rows) {
        auto& runs = data[{report_index_of(m.indicators, r.indicator), r.nobj, report_index_of(m.problems, r.problem),
                           report_index_of(m.entries, r.entry)}];
        // emplace leaves an existing run untouched and reports false, which exposes duplicates
        // that would otherwise be counted twice or silently dropped.
        if (!runs.emplace(r.run, r.value).second)
            kiv::fatalf("Error, %s holds run %d of %s on %s with %d objectives twice for %s.\n", opt.source.c_str(),
                        r.run, r.entry.c_str(), r.problem.c_str(), r.nobj, r.indicator.c_str());
    }
    const int E = static_cast<int>(m.entries.size());
    for (int ind = 0; ind < static_cast<int>(m.indicators.size()); ++ind) {
        const bool larger = KIV_Report_larger_is_better(m.indicators[static_cast<std::size_t>(ind)]);
        const KIV_Indicator* row = indicator_row(m.indicators[static_cast<std::size_t>(ind)]);
        const bool hypervolume = row != nullptr && row->basis == KIV_IndicatorBasis::point;
        for (int nobj : m.nobjs) {
            ReportTable t;
            t.indicator = m.indicators[static_cast<std::size_t>(ind)];
            t.nobj = nobj;
            for (int p = 0; p < static_cast<int>(m.problems.size()); ++p) {
                bool any = false;
                for (int e = 0; e < E; ++e) {
                    const auto it = data.find({ind, nobj, p, e});
                    if (it == data.end()) continue;
                    any = true;
                    // A cell is created only where runs exist, so a missing cell means no data and
                    // a present one has at least one value.
                    ReportCell& c = t.cell[{p, e}];
                    for (const auto& [run, v] : it->second) {
                        c.values.push_back(v);
                        if (hypervolume && v == 0) ++c.at_zero;
                    }
                    c.s = KIV_Report_summary(c.values);
                    // The key holds no indicator, so the same feasibility appears in the tables of
                    // all indicators.
                    const auto feasible = opt.feasibility.find(
                        {m.entries[static_cast<std::size_t>(e)], m.problems[static_cast<std::size_t>(p)], nobj});
                    if (feasible != opt.feasibility.end()) {
                        c.constrained = true;
                        c.feasibility = feasible->second;
                    }
                    if (hypervolume) {
                        const auto est = opt.estimated.find({m.entries[static_cast<std::size_t>(e)],
                                                             m.problems[static_cast<std::size_t>(p)], nobj});
                        if (est != opt.estimated.end()) c.estimated = est->second;
                    }
                }
                if (any) t.problems.push_back(p);
            }
            if (t.problems.empty()) continue;
            // Tests against the base; one Holm family per table.
            std::vector<double> ps;
            // These point into t.cell and are used again after the correction, so no cell may be
            // removed and t may not be moved before the marks are set.
            std::vector<ReportCell*> tested;
            for (int p : t.problems) {
                const auto base = t.cell.find({p, m.base});
                for (int e = 0; e < E; ++e) {
                    const auto it = t.cell.find({p, e});
                    // Without base runs on this problem nothing can be compared, so its cells stay
                    // untested and out of the Holm family.
                    if (e == m.base || it == t.cell.end() || base == t.cell.end()) continue;
                    ReportCell& c = it->second;
                    const auto& x = c.values;
                    const auto& y = base->second.values;
                    c.p = KIV_Stattest_ranksum(x.data(), static_cast<int>(x.size()), y.data(),
                                               static_cast<int>(y.size()))
                              .p;
                    // Oriented so that above 0.5 means the entry is better than
                    // the base: P(entry > base) for a maximised indicator,
                    // P(entry < base) for a minimised one.
                    const int nx = static_cast<int>(x.size()), ny = static_cast<int>(y.size());
                    c.a12 = larger ? KIV_Stattest_a12(x.data(), nx, y.data(), ny)
                                   : KIV_Stattest_a12(y.data(), ny, x.data(), nx);
                    c.tested = true;
                    ps.push_back(c.p);
                    tested.push_back(&c);
                }
                // The best median and mean of the row.
                double bm = 0, bmean = 0;
                // The first cell present sets the starting values; beginning at 0 would be wrong
                // for a minimised indicator with positive values.
                bool first = true;
                for (int e = 0; e < E; ++e) {
                    const auto it = t.cell.find({p, e});
                    if (it == t.cell.end()) continue;
                    const auto& s = it->second.s;
                    if (first || (larger ? s.median > bm : s.median < bm)) bm = s.median;
                    if (first || (larger ? s.mean > bmean : s.mean < bmean)) bmean = s.mean;
                    first = false;
                }
                for (int e = 0; e < E; ++e) {
                    const auto it = t.cell.find({p, e});
                    if (it == t.cell.end()) continue;
                    // Exact comparison is sound because bm is a copy of one of these medians.
                    // Entries that tie are all flagged as best.
                    it->second.best_median = it->second.s.median == bm;
                    it->second.best_mean = it->second.s.mean == bmean;
                }
            }
            std::vector<double> adj(ps.size());
            // Holm's step-down correction over the whole table: raw values 0.01, 0.04 and 0.03
            // become 0.03, 0.06 and 0.06, so at alpha = 0.05 only the first stays significant.
            KIV_Stattest_holm(adj.data(), ps.data(), static_cast<int>(ps.size()));
            for (std::size_t i = 0; i < tested.size(); ++i) {
                ReportCell& c = *tested[i];
                c.p_holm = adj[i];
                c.mark = '=';
                if (c.p_holm < opt.alpha && c.a12 != 0.5) c.mark = c.a12 > 0.5 ? '+' : '-';
            }
            // Runs as a family of its own, apart from the tests against the base, so the same two
            // entries can have different adjusted values in the two places.
            if (opt.compare_all) pairwise(&t, E, larger, opt.alpha);
            m.tables.push_back(std::move(t));
        }
    }
    return m;
}

// Ranks the entries over blocks, a block being one problem at one objective count, so all tables
// of the indicator contribute. With fewer than two entries or no complete block it returns before
// done is set.
ReportRanks report_friedman(const ReportModel& m, const std::string& indicator) {
    ReportRanks r;
    r.indicator = indicator;
    const int E = static_cast<int>(m.entries.size());
    if (E < 2) return r;
    const bool larger = KIV_Report_larger_is_better(indicator);
    std::vector<double> y;
    for (const ReportTable& t : m.tables) {
        if (t.indicator != indicator) continue;
        for (int p : t.problems) {
            std::vector<double> row;
            for (int e = 0; e < E; ++e) {
                const auto it = t.cell.find({p, e});
                if (it == t.cell.end()) break;
                // Maximised medians are negated so that smaller is better in both cases: 0.8 and
                // 0.6 become -0.8 and -0.6, and the better entry still has the lower value.
                row.push_back(larger ? -it->second.s.median : it->second.s.median);
            }
            // The loop above stops at the first missing entry, so a short row marks an incomplete
            // block. It is dropped whole, because the test needs a value of every entry in each
            // block.
            if (static_cast<int>(row.size()) != E) continue;
            y.insert(y.end(), row.begin(), row.end());
            ++r.blocks;
        }
    }
    if (r.blocks == 0) return r;
    r.f = KIV_Stattest_friedman(y.data(), r.blocks, E);
    // The level is fixed at 0.05 here and does not follow the alpha used for the marks in the
    // tables.
    r.cd = KIV_Stattest_nemenyi_cd(0.05, E, r.blocks);
    r.done = true;
    return r;
}

// Wins, losses and ties of entry e against the base, in that order, over the problems of one
// table. Cells without a test are not counted, so the sum can be below the number of problems.
std::array<int, 3> report_counts(const ReportTable& t, int e) {
    std::array<int, 3> c{0, 0, 0};
    for (int p : t.problems) {
        const auto it = t.cell.find({p, e});
        if (it == t.cell.end() || !it->second.tested) continue;
        ++c[it->second.mark == '+' ? 0 : (it->second.mark == '-' ? 1 : 2)];
    }
    return c;
}

// Wins, losses and ties of a against b, in that order. The counts are all zero when the pairwise
// tests were not asked for.
std::array<int, 3> report_pair_counts(const ReportTable& t, int a, int b) {
    std::array<int, 3> c{0, 0, 0};
    for (const ReportPair& q : t.pairs) {
        char mark = q.mark;
        // The pair is stored the other way round, so its mark is inverted: a '+' stored for (0,2)
        // counts as a loss when (2,0) is asked for.
        if (q.a == b && q.b == a) mark = mark == '+' ? '-' : (mark == '-' ? '+' : '=');
        else if (q.a != a || q.b != b) continue;
        ++c[mark == '+' ? 0 : (mark == '-' ? 1 : 2)];
    }
    return c;
}

}  // namespace kiv::detail
