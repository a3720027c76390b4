/*
 * Turns run files, CSV text and analysed tables into plots, each a stem, gnuplot commands and, for
 * most, the text of a data file; no gnuplot is started here. The commands find their data as stem
 * plus ".dat" and a block index, so the order in which blocks are appended must match the indices
 * written into the commands. Two blank lines end a block. Functions that take a gallery also enter
 * their figures there, while for the others the caller does it. report_gnuplot_commands finally
 * wraps a plot's commands into a script for three image formats.
 */
#include <kiv/framework/report_figures.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <sstream>

#include <kiv/lib/eaf.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/text.h>

namespace kiv::detail {

namespace {

// The format must take exactly one double. "%.17g", used for the data, is precise enough to give
// the same double back when read, and fits the buffer for any value.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// gnuplot single-quoted string: only a quote is special (doubled).
std::string gp_quote(const std::string& s) {
    std::string o = "'";
    for (char c : s) o += c == '\'' ? std::string("''") : std::string(1, c);
    return o + "'";
}

// Entry e gets its tick at e + 1, where report_box_plots puts its box: entries A and B give "set
// xtics ('A' 1, 'B' 2)".
std::string xtics(const ReportModel& m) {
    std::string s = "set xtics (";
    for (std::size_t e = 0; e < m.entries.size(); ++e)
        s += (e ? ", " : "") + gp_quote(m.entries[e]) + " " + std::to_string(e + 1);
    return s + ")\n";
}

// Every run of a 2-objective experiment in one array, with each row's run.
struct RunPoints {
    std::vector<double> points;
    std::vector<int> run;
    int nruns = 0;
    // Overwritten by read_runs; report_eaf_surface_files also loads sets of 3 objectives through
    // this struct.
    int nobj = 2;

    // The result only points into the vectors of this object, so the object must outlive it and
    // must not grow while it is in use.
    KIV_EAFInput input() const {
        KIV_EAFInput in;
        in.points = points.data();
        in.run = run.data();
        in.n = static_cast<int>(run.size());
        in.nobj = nobj;
        in.nruns = nruns;
        return in;
    }
};

// Joins the files into one array, row after row, and numbers the runs by file position: files of 2
// and 3 rows give run = 0 0 1 1 1.
RunPoints read_runs(const KIV_ReportRuns& r) {
    RunPoints s;
    s.nobj = r.nobj;
    for (const std::string& file : r.files) {
        std::vector<double> d;
        int rows = 0, cols = 0;
        KIV_File_read(&d, &rows, &cols, file.c_str(), 0);
        // The column count is checked only when there are rows, so an empty run file is accepted.
        if (rows > 0 && cols != r.nobj)
            kiv::fatalf("Error, the run file %s has %d columns, %d are expected.\n", file.c_str(), cols, r.nobj);
        s.points.insert(s.points.end(), d.begin(), d.begin() + static_cast<std::ptrdiff_t>(r.nobj) * rows);
        s.run.insert(s.run.end(), static_cast<std::size_t>(rows), s.nruns);
        // Counted for an empty file too. Such a run attains nothing but still belongs to the
        // number of runs from which levels and fractions are taken.
        ++s.nruns;
    }
    return s;
}

// Asks for one level only, the number of runs that stands for 50 percent, and so takes the single
// surface returned.
std::vector<double> median_surface(const RunPoints& s) {
    std::vector<std::vector<double>> surfaces;
    const int level = KIV_EAF_runs_for_level(50, s.nruns);
    KIV_EAF_surfaces(&surfaces, s.input(), std::span<const int>(&level, 1));
    return surfaces.front();
}

// The plot's upper bounds: 5 % beyond the largest values of the point sets.
struct Box {
    // Starting from reversed infinities lets the first point set both ends, and leaves lo above hi
    // while nothing was added, which is what empty tests.
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    void add(const std::vector<double>& pts) {
        // Reads the values as (f1, f2) pairs, so only 2-objective sets may be added;
        // KIV_Report_build passes no others to the plots that use this.
        for (std::size_t i = 0; i + 1 < pts.size(); i += 2)
            for (int k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], pts[i + k]);
                hi[k] = std::max(hi[k], pts[i + k]);
            }
    }
    // The floor of 1e-12 on the span keeps the margin above zero when all values are equal. Values
    // from 1 to 3 give 3 + 0.05 * 2 = 3.1; an empty box gives the range 0 to 1.
    double top(int k) const { return empty() ? 1 : hi[k] + 0.05 * std::max(hi[k] - lo[k], 1e-12); }
    double bottom(int k) const { return empty() ? 0 : lo[k]; }
    bool empty() const { return !(lo[0] <= hi[0]); }
};

// A surface as the staircase `with steps` draws: from above its first point
// down, along every point, and out to the right of its last. Ends its block.
std::string staircase(const std::vector<double>& s, const Box& b) {
    std::string o;
    // The extra first and last points carry the steps to the plot's edges. For the surface (1, 3),
    // (2, 1) in a box of just these points the tops are 2.05 and 3.1, so the block reads (1, 3.1),
    // (1, 3), (2, 1), (2.05, 1).
    if (s.size() >= 2) o += fmt("%.17g", s[0]) + ' ' + fmt("%.17g", b.top(1)) + '\n';
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) o += fmt("%.17g", s[i]) + ' ' + fmt("%.17g", s[i + 1]) + '\n';
    if (s.size() >= 2) o += fmt("%.17g", b.top(0)) + ' ' + fmt("%.17g", s[s.size() - 1]) + '\n';
    return o + "\n\n";
}

// Gives no points for an empty file name and for a file that does not have two columns, so the
// plot goes without its reference front instead of ending the report.
std::vector<double> read_points(const std::string& file) {
    std::vector<double> d;
    int rows = 0, cols = 0;
    if (!file.empty()) KIV_File_read(&d, &rows, &cols, file.c_str(), 0);
    if (rows > 0 && cols != 2) return {};
    d.resize(static_cast<std::size_t>(2 * rows));
    return d;
}

}  // namespace

// Returns one text per percentage, in the same order, which the caller relies on for the file
// names. Works for any objective count the runs have.
std::vector<std::string> report_eaf_surface_files(const KIV_ReportRuns& runs, const std::vector<int>& percents) {
    const RunPoints s = read_runs(runs);
    std::vector<int> levels;
    for (int k : percents) levels.push_back(KIV_EAF_runs_for_level(k, s.nruns));
    std::vector<std::vector<double>> surfaces;
    KIV_EAF_surfaces(&surfaces, s.input(), levels);
    std::vector<std::string> files;
    for (const auto& surface : surfaces) {
        const std::size_t m = static_cast<std::size_t>(runs.nobj);
        // The comment line holds the number of points and of objectives: six values with two
        // objectives start with "# 3 2".
        std::string text = kiv::format("# %zu %d\n", surface.size() / m, runs.nobj);
        for (std::size_t i = 0; i + m <= surface.size(); i += m)
            for (std::size_t k = 0; k < m; ++k) text += fmt("%.17g ", surface[i + k]) + (k + 1 < m ? "" : "\n");
        files.push_back(text);
    }
    return files;
}

// Draws one median surface per run set and the reference front of the first set. There must be at
// least one set, and all should concern the same problem, because title and reference come from
// the first.
ReportPlot report_eaf_plot(const std::vector<const KIV_ReportRuns*>& runs, const std::string& stem) {
    std::vector<std::vector<double>> surfaces;
    Box box;
    // Surfaces are computed before any is written, since each staircase ends at bounds that depend
    // on all of them.
    for (const KIV_ReportRuns* r : runs) {
        surfaces.push_back(median_surface(read_runs(*r)));
        box.add(surfaces.back());
    }
    const std::vector<double> ref = runs.empty() ? std::vector<double>() : read_points(runs.front()->reference_file);
    std::string dat;
    for (const auto& s : surfaces) dat += staircase(s, box);
    // The reference points follow the last staircase and so form the block whose index is the
    // number of surfaces.
    for (std::size_t i = 0; i + 1 < ref.size(); i += 2) dat += fmt("%.17g", ref[i]) + ' ' + fmt("%.17g", ref[i + 1]) + '\n';
    const std::string d = gp_quote(stem + ".dat");
    std::string plot = "set title " + gp_quote(runs.front()->problem + ", 2 objectives: median attainment surfaces") +
                       "\nset xlabel 'f1'\nset ylabel 'f2'\nset key top right\nplot ";
    // Plotted first, although its data come last, so that the surfaces are drawn over it.
    if (!ref.empty())
        plot += d + " index " + std::to_string(surfaces.size()) +
                " with points pt 7 ps 0.3 lc rgb 'gray' title 'reference front', ";
    for (std::size_t i = 0; i < runs.size(); ++i)
        plot += std::string(i ? ", " : "") + d + " index " + std::to_string(i) + " with steps lw 2 lc " +
                std::to_string(i + 1) + " title " + gp_quote(runs[i]->entry);
    ReportPlot p;
    p.stem = stem;
    p.commands = plot + "\n";
    p.data = dat;
    return p;
}

// Colours the plane by the share of entry's runs minus the share of base's runs that attain each
// region: 8 of 10 against 3 of 10 gives 0.5, on the blue side of the palette. Negative values,
// where the base does better, are red.
ReportPlot report_eaf_diff_plot(const KIV_ReportRuns& entry, const KIV_ReportRuns& base, const std::string& stem) {
    const RunPoints a = read_runs(entry), b = read_runs(base);
    std::vector<double> regions;
    KIV_EAF_diff(&regions, a.input(), b.input());
    const std::vector<double> sa = median_surface(a), sb = median_surface(b);
    Box box;
    box.add(sa);
    box.add(sb);
    // The runs' own points are added beside the medians, so the ranges also cover regions that
    // only the best or worst runs reach.
    box.add(a.points);
    box.add(b.points);
    // d is the difference of the fractions of runs that attain a box.
    std::string dat = staircase(sa, box) + staircase(sb, box), boxes;
    for (std::size_t i = 0; i + 5 <= regions.size(); i += 5) {
        // A region is five numbers: lower corner, upper corner, difference. The upper corner is
        // cut at the plot's top bounds, which also makes an infinite corner drawable: x from 1 to
        // infinity becomes 1 to 4 when the top is 4.
        const double x1 = std::min(regions[i + 2], box.top(0)), y1 = std::min(regions[i + 3], box.top(1));
        // Drops a region that lies wholly beyond the bounds, since the cut leaves it without width
        // or height.
        if (!(regions[i] < x1 && regions[i + 1] < y1)) continue;
        boxes += fmt("%.17g", regions[i]) + ' ' + fmt("%.17g", regions[i + 1]) + ' ' + fmt("%.17g", x1) + ' ' +
                 fmt("%.17g", y1) + ' ' + fmt("%.17g", regions[i + 4]) + '\n';
    }
    dat += boxes;
    const std::string d = gp_quote(stem + ".dat");
    std::string plot = "set title " +
                       gp_quote(entry.entry + " against " + base.entry + " on " + entry.problem + ": EAF difference") +
                       "\nset xlabel 'f1'\nset ylabel 'f2'\nset format x '%g'\nset format y '%g'\nset xrange [" +
                       fmt("%.17g", box.bottom(0)) + ":" + fmt("%.17g", box.top(0)) + "]\nset yrange [" +
                       fmt("%.17g", box.bottom(1)) + ":" + fmt("%.17g", box.top(1)) +
                       "]\nset palette defined (-1 '#d6604d', 0 'white', 1 '#4393c3')\nset cbrange [-1:1]\n"
                       "set cblabel " +
                       gp_quote("attained by " + entry.entry + " minus by " + base.entry + " (fraction of runs)") +
                       "\nset key top right\nplot ";
    // Without regions there is no block 2, so the element is left out rather than naming a missing
    // block. boxxyerror wants centre and half widths: x from 1 to 4 becomes centre 2.5 and half
    // width 1.5. Being first, the boxes lie under the two staircases.
    if (!boxes.empty())
        plot += d + " index 2 using (($1+$3)/2):(($2+$4)/2):(($3-$1)/2):(($4-$2)/2):5 with boxxyerror fs solid 1.0 "
                    "noborder lc palette notitle, ";
    plot += d + " index 0 with steps lw 2 lc rgb 'blue' title " + gp_quote(entry.entry + " median") + ", " + d +
            " index 1 with steps lw 2 lc rgb 'black' title " + gp_quote(base.entry + " median") + "\n";
    ReportPlot p;
    p.stem = stem;
    p.commands = plot;
    p.data = dat;
    return p;
}

// Repeats the plot's commands once per terminal, so they must end in a newline: the next "set
// terminal" follows directly. The pdf size is in inches, at 100 pixels to the inch, so 800 pixels
// become 8 inches.
std::string report_gnuplot_commands(const ReportPlot& p) {
    const int w = p.width, h = p.height;
    std::ostringstream gp;
    // noenhanced keeps underscores and carets in entry and problem names as plain characters
    // instead of markup.
    gp << "set terminal pngcairo noenhanced size " << w << "," << h << "\nset output " << gp_quote(p.stem + ".png")
       << "\n" << p.commands << "set terminal svg noenhanced size " << w << "," << h << "\nset output "
       << gp_quote(p.stem + ".svg") << "\n" << p.commands << "set terminal pdfcairo noenhanced size " << w / 100.0
       << "in," << h / 100.0 << "in\nset output " << gp_quote(p.stem + ".pdf") << "\n" << p.commands
       << "unset output\n";
    return gp.str();
}

namespace {

// Quantile of sorted values, R's default (type 7), as the tables' IQR.
double quantile(const std::vector<double>& v, double q) {
    // The values must be sorted and there must be at least one, as size() - 1 would wrap round for
    // none. For 1 2 3 4 and q = 0.25, h is 0.75 and the result 1 + 0.75 * (2 - 1) = 1.75.
    const double h = (static_cast<double>(v.size()) - 1) * q;
    const std::size_t lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (h - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

// A single checkpoint (trace = 1) or values all equal give gnuplot an empty
// range, which it warns about: widen it around the value instead.
std::string degenerate_ranges(long long first, long long last, double lo, double hi, bool y) {
    std::string s;
    // Widened by a factor of two on each side, which is symmetric on the logarithmic axis: 500
    // gives [250:1000]. The limits 1 and 2 keep the range positive and not empty for counts of 0
    // or 1.
    if (first == last) s += kiv::format("set xrange [%lld:%lld]\n", std::max(first / 2, 1LL), std::max(first * 2, 2LL));
    if (y && lo == hi) {
        // A tenth of the value on each side, so 0.5 gives [0.45:0.55]; for 0 a tenth would still
        // be empty, hence 1.
        const double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        s += kiv::format("set yrange [%.17g:%.17g]\n", lo - d, hi + d);
    }
    return s;
}

}  // namespace

// Makes one plot per indicator, objective count and problem, with a line for the median and a band
// for the quartiles of each entry. The nested maps do the sorting: the checkpoints of an entry
// come out in rising order of evaluations, as lines and bands need.
std::vector<ReportPlot> report_convergence_plots(const std::string& trace_csv, const ReportModel& m,
                                                 const ReportNames& n, ReportGallery* g) {
    // (indicator, objectives, problem) -> entry -> evaluations -> the runs' values.
    std::map<std::tuple<int, int, int>, std::map<int, std::map<long long, std::vector<double>>>> curves;
    std::istringstream in(trace_csv);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const std::vector<std::string> f = KIV_split_fields(line, ',');
        if (f.size() != 7) continue;
        const int ind = report_index_of(m.indicators, f[4]), e = report_index_of(m.entries, f[0]),
                  p = report_index_of(m.problems, f[1]);
        // Rows with an entry, problem or indicator the model does not have are skipped, so the
        // trace may cover more than the report shows.
        if (ind < 0 || e < 0 || p < 0) continue;
        curves[{ind, std::atoi(f[2].c_str()), p}][e][std::atoll(f[5].c_str())].push_back(
            std::strtod(f[6].c_str(), nullptr));
    }
    std::vector<ReportPlot> plots;
    for (const auto& [key, by_entry] : curves) {
        const auto [ind, nobj, p] = key;
        const std::string& indicator = m.indicators[static_cast<std::size_t>(ind)];
        const std::string table = n.of_indicator(m, indicator) + kiv::format("_%02dD", nobj);
        ReportPlot plot;
        plot.stem = "fig/conv_" + table + "_" + n.problem[static_cast<std::size_t>(p)];
        const std::string title = m.problems[static_cast<std::size_t>(p)] + ", " + indicator + ", " +
                                  std::to_string(nobj) + " objectives";
        std::string bands, lines;
        int block = 0;
        // Every map level was created by a push_back above, so a first entry, checkpoint and value
        // exist to start the limits from.
        long long first = by_entry.begin()->second.begin()->first, last = first;
        double lo = by_entry.begin()->second.begin()->second.front(), hi = lo;
        for (const auto& [e, by_evals] : by_entry) {
            // One block per entry: evaluations, median, first and third quartile.
            for (const auto& [evals, values] : by_evals) {
                std::vector<double> v = values;
                std::sort(v.begin(), v.end());
                first = std::min(first, evals);
                last = std::max(last, evals);
                // The limits come from all values, not only the quartiles drawn, so the y range is
                // widened only if every run agrees at every checkpoint.
                lo = std::min(lo, v.front());
                hi = std::max(hi, v.back());
                plot.data += kiv::format("%lld %.17g %.17g %.17g\n", evals, quantile(v, 0.5), quantile(v, 0.25),
                                         quantile(v, 0.75));
            }
            plot.data += "\n\n";
            const std::string src = gp_quote(plot.stem + ".dat") + " index " + std::to_string(block);
            // The colour follows the entry's index in the model, not the block number, so an entry
            // keeps its colour in a plot where others have no data.
            const std::string lc = " lc " + std::to_string(e + 1);
            bands += (block ? ", " : "") + src + " using 1:3:4 with filledcurves fs transparent solid 0.2" + lc +
                     " notitle";
            // Always starts with a comma because the lines follow the bands, of which there is at
            // least one. Bands come first so that no band covers a median line.
            lines += ", " + src + " using 1:2 with linespoints pt 7 ps 0.5" + lc + " title " +
                     gp_quote(m.entries[static_cast<std::size_t>(e)]);
            ++block;
        }
        plot.commands = degenerate_ranges(first, last, lo, hi, true) +
                        "set logscale x\nset xlabel 'evaluations'\nset ylabel " + gp_quote(indicator) + "\nset key outside right top\nset title " + gp_quote(title) + "\nplot " + bands + lines + "\n";
        // Filed under indicator and objective count, so the figures of all problems of one table
        // are found together.
        g->convergence_of[table].push_back(
            {plot.stem, "Convergence (median and interquartile band), " + title, nobj});
        plots.push_back(std::move(plot));
    }
    return plots;
}

// Gives, per objective count and entry, the steps (evaluations, fraction of the run and target
// pairs reached by then). Pairs are pooled over problems, runs and targets.
std::map<int, std::vector<std::vector<std::pair<long long, double>>>> report_runtime_ecdfs(
    const std::string& runtimes_csv, const ReportModel& m) {
    // (objectives, entry) -> the evaluations of its reached pairs; its pairs; its largest evaluation count.
    struct Pairs {
        std::vector<long long> reached;
        std::size_t all = 0;
        long long last = 0;
    };
    std::map<std::pair<int, int>, Pairs> pairs;
    std::istringstream in(runtimes_csv);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const std::vector<std::string> f = KIV_split_fields(line, ',');
        if (f.size() != 7) continue;
        const int e = report_index_of(m.entries, f[0]);
        if (e < 0) continue;
        Pairs& p = pairs[{std::atoi(f[2].c_str()), e}];
        const long long evals = std::atoll(f[5].c_str());
        // Unreached pairs count in the denominator too, so a curve rises to 1 only if each of its
        // pairs was reached.
        ++p.all;
        p.last = std::max(p.last, evals);
        if (f[6] == "1") p.reached.push_back(evals);
    }
    std::map<int, std::vector<std::vector<std::pair<long long, double>>>> ecdfs;
    for (auto& [key, p] : pairs) {
        auto& by_entry = ecdfs[key.first];
        // Resized to all entries so that the position is the entry's index; an entry without rows
        // keeps an empty list, which the plot skips.
        by_entry.resize(m.entries.size());
        auto& steps = by_entry[static_cast<std::size_t>(key.second)];
        std::sort(p.reached.begin(), p.reached.end());
        // Equal counts give one step, at the last of them. With 100, 100 and 300 reached out of
        // four pairs the steps are (100, 0.5) and (300, 0.75).
        for (std::size_t i = 0; i < p.reached.size(); ++i)
            if (i + 1 == p.reached.size() || p.reached[i + 1] != p.reached[i])
                steps.emplace_back(p.reached[i], static_cast<double>(i + 1) / static_cast<double>(p.all));
        // Carries the curve flat to the largest evaluation count seen, here (500, 0.75) if an
        // unreached pair ran to 500. An entry that reached nothing gets a single point with
        // fraction 0.
        if (steps.empty() || steps.back().first < p.last)
            steps.emplace_back(p.last, steps.empty() ? 0.0 : steps.back().second);
    }
    return ecdfs;
}

std::vector<ReportPlot> report_ecdf_plots(const std::string& runtimes_csv, const ReportModel& m, ReportGallery* g) {
    std::vector<ReportPlot> plots;
    for (const auto& [nobj, by_entry] : report_runtime_ecdfs(runtimes_csv, m)) {
        ReportPlot plot;
        plot.stem = kiv::format("fig/ecdf_%02dD", nobj);
        std::string lines;
        int block = 0;
        // -1 marks that no curve was seen yet; the first entry with steps sets the lower limit.
        long long first = -1, last = -1;
        for (std::size_t e = 0; e < by_entry.size(); ++e) {
            if (by_entry[e].empty()) continue;
            first = first < 0 ? by_entry[e].front().first : std::min(first, by_entry[e].front().first);
            last = std::max(last, by_entry[e].back().first);
            for (const auto& [evals, fraction] : by_entry[e]) plot.data += kiv::format("%lld %.17g\n", evals, fraction);
            plot.data += "\n\n";
            lines += std::string(block ? ", " : "") + gp_quote(plot.stem + ".dat") + " index " + std::to_string(block) +
                     " using 1:2 with steps lw 2 lc " + std::to_string(e + 1) + " title " + gp_quote(m.entries[e]);
            ++block;
        }
        const std::string title = kiv::format("Runtime ECDF, %d objectives", nobj);
        // Only the x range can need widening, because the y range is fixed below; the slight
        // excess over 1 keeps a complete curve off the frame.
        plot.commands = degenerate_ranges(first, last, 0, 1, false) +
                        "set logscale x\nset xlabel 'evaluations'\nset ylabel 'fraction of (run, target) pairs'\n"
                        "set yrange [0:1.05]\nset key outside right top\nset title " + gp_quote(title) + "\nplot " +
                        lines + "\n";
        g->ecdfs.push_back({plot.stem, title, nobj});
        plots.push_back(std::move(plot));
    }
    return plots;
}

// Makes one figure per table and problem, with a box per entry over the values of its runs.
std::vector<ReportPlot> report_box_plots(const ReportModel& m, const ReportNames& n, ReportGallery* g) {
    std::vector<ReportPlot> plots;
    for (const ReportTable& t : m.tables) {
        for (int p : t.problems) {
            ReportPlot box;
            box.stem = "fig/box_" + report_table_stem(t, m, n) + "_" + n.problem[static_cast<std::size_t>(p)];
            std::ostringstream dat;
            int blocks = 0;
            std::string plot = "set style fill solid 0.3\nset style data boxplot\nset xrange [0.5:" +
                               std::to_string(m.entries.size() + 0.5) + "]\n" + xtics(m) + "set ylabel " +
                               gp_quote(t.indicator) + "\nset title " +
                               gp_quote(m.problems[static_cast<std::size_t>(p)] + ", " + report_title(t)) + "\nplot ";
            for (std::size_t e = 0; e < m.entries.size(); ++e) {
                const ReportCell* c = t.find(p, static_cast<int>(e));
                // An entry without results leaves its place on the axis free. Blocks are numbered
                // by what was written, while position and colour follow the entry's index: if the
                // first of three entries is missing, the second is block 0 at x = 2.
                if (c == nullptr) continue;
                for (double v : c->values) dat << fmt("%.17g", v) << '\n';
                dat << "\n\n";
                plot += std::string(blocks ? ", " : "") + gp_quote(box.stem + ".dat") + " index " +
                        std::to_string(blocks) + " using (" + std::to_string(e + 1) + "):1 notitle lc " +
                        std::to_string(e + 1);
                ++blocks;
            }
            // Values all equal (HV 0 in every run, say) give gnuplot an empty
            // range: centre it on the value instead.
            double lo = 0, hi = 0;
            // Needed because the zeros in lo and hi are placeholders: without the flag, values
            // from 5 to 9 would give a lower limit of 0.
            bool first = true;
            for (const auto& [key, c] : t.cell)
                if (key.first == p)
                    for (double v : c.values) {
                        lo = first ? v : std::min(lo, v);
                        hi = first ? v : std::max(hi, v);
                        first = false;
                    }
            if (lo == hi) {
                const double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
                // Put in front of the commands, since a range set after the plot command would not
                // affect it.
                plot = kiv::format("set yrange [%.17g:%.17g]\n", lo - d, hi + d) + plot;
            }
            box.commands = plot + "\n";
            box.data = dat.str();
            g->box_of[report_table_stem(t, m, n) + "/" + std::to_string(p)] = {
                box.stem, m.problems[static_cast<std::size_t>(p)] + ", " + report_title(t), t.nobj};
            plots.push_back(std::move(box));
        }
    }
    return plots;
}

// Draws a square matrix of entries: the colour shows wins minus losses per problem, the text the
// three counts. Each pair appears twice, once from either side, and the diagonal is neutral and
// unlabelled.
ReportPlot report_pairs_plot(const ReportTable& t, const ReportModel& m, const std::string& stem) {
    const int E = static_cast<int>(m.entries.size());
    // A double, so that the division below keeps its fraction, and at least 1, so that a table
    // without problems does not divide by zero.
    const double problems = static_cast<double>(std::max<std::size_t>(t.problems.size(), 1));
    std::string dat;
    for (int a = 0; a < E; ++a) {
        for (int b = 0; b < E; ++b) {
            const auto c = a == b ? std::array<int, 3>{0, 0, 0} : report_pair_counts(t, a, b);
            // The column goes to x and the row to y. Three wins, one loss and one tie on five
            // problems give the colour value (3 - 1) / 5 = 0.4 and the label "3/1/1".
            dat += kiv::format("%d %d %.17g \"%s\"\n", b + 1, a + 1, (c[0] - c[1]) / problems,
                               a == b ? "" : kiv::format("%d/%d/%d", c[0], c[1], c[2]).c_str());
        }
        dat += '\n';
    }
    std::string tics;
    for (int e = 0; e < E; ++e)
        tics += (e ? ", " : "") + gp_quote(m.entries[static_cast<std::size_t>(e)]) + " " + std::to_string(e + 1);
    const std::string d = gp_quote(stem + ".dat");
    ReportPlot plot;
    plot.stem = stem;
    plot.data = dat;
    // Grows with the number of entries so that the labels fit: four entries stay at 480 pixels,
    // ten give 160 + 700 = 860.
    plot.width = plot.height = std::max(480, 160 + 70 * E);
    // The y range runs downwards from E.5 to 0.5, which puts the first entry's row at the top, as
    // in a table. The labels are plotted after the image so that they stay visible.
    plot.commands = "set title " + gp_quote(report_title(t) + ": row against column, better/worse/tie") +
                    "\nset xrange [0.5:" + std::to_string(E) + ".5]\nset yrange [" + std::to_string(E) +
                    ".5:0.5]\nset xtics (" + tics + ") rotate by -30 nomirror\nset ytics (" + tics +
                    ") nomirror\nset palette defined (-1 '#d6604d', 0 'white', 1 '#4393c3')\nset cbrange [-1:1]\n"
                    "set cblabel '(wins - losses) / problems'\nunset key\nplot " + d +
                    " using 1:2:3 with image, " + d + " using 1:2:4 with labels\n";
    return plot;
}

// Critical difference diagram: entries on an axis of mean ranks, the
// critical difference as a bar, and entries closer than it joined.
ReportPlot report_cd_diagram(const ReportRanks& r, const ReportModel& m, const std::string& stem) {
    const int E = static_cast<int>(m.entries.size());
    std::vector<int> order(static_cast<std::size_t>(E));
    for (int e = 0; e < E; ++e) order[static_cast<std::size_t>(e)] = e;
    // Sorts entry indices from the best mean rank to the worst; stable, so entries of equal rank
    // keep the model's order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return r.f.mean_rank[static_cast<std::size_t>(a)] < r.f.mean_rank[static_cast<std::size_t>(b)];
    });
    std::ostringstream s;
    // The y axis is only a layout grid: entries stand at heights 1 to E, the bar at E + 2, and the
    // top at E + 3 leaves room for its label.
    s << "unset border\nunset ytics\nset xtics nomirror out\nset xrange [0.8:" << E + 0.2 << "]\nset yrange [0:"
      << E + 3 << "]\nset xlabel 'mean rank (1 = best)'\nset title "
      << gp_quote(r.indicator + ": Friedman p = " + fmt("%.3g", r.f.p) + ", Nemenyi CD = " + fmt("%.3f", r.cd)) << "\n";
    // Drawn on the same scale as the ranks, so its length can be compared with distances between
    // entries: a difference of 1.2 spans 1 to 2.2.
    s << "set arrow from 1," << E + 2 << " to " << 1 + r.cd << "," << E + 2 << " nohead lw 3\n";
    // A character's height above the bar, whatever the figure's height.
    s << "set label 'CD' at " << 1 + r.cd / 2 << "," << E + 2 << " center offset 0,1\n";
    for (int i = 0; i < E; ++i) {
        const int e = order[static_cast<std::size_t>(i)];
        const double x = r.f.mean_rank[static_cast<std::size_t>(e)];
        // The best entry is placed highest, and each next one lower by one, so labels of entries
        // with close ranks do not overlap.
        const double y = E - i;
        s << "set arrow from " << x << ",0 to " << x << "," << y << " nohead\n";
        s << "set label " << gp_quote(m.entries[static_cast<std::size_t>(e)] + " (" + fmt("%.2f", x) + ")") << " at "
          << x << "," << y << " center offset 0,0.7\n";
    }
    // Groups: maximal runs of consecutive entries whose ranks differ by less than CD.
    int line = 0;
    for (int i = 0; i < E; ++i) {
        int j = i;
        // The ranks rise along order, so the distance to entry i never shrinks and the walk may
        // stop at the first entry that is too far. With a difference of 1.0 and ranks 1.2, 1.8 and
        // 2.9, it stops after 1.8.
        while (j + 1 < E && r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(j + 1)])] -
                                    r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] <
                                r.cd)
            ++j;
        const bool inside_previous = i > 0 && j <= i;
        if (j > i && !inside_previous) {
            // Cycles through four heights (0.3, 0.55, 0.8, 1.05), so that neighbouring bars that
            // overlap in x stay apart.
            const double y = 0.3 + 0.25 * (line++ % 4);
            s << "set arrow from " << r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] - 0.05
              << "," << y << " to "
              << r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])] + 0.05 << "," << y
              << " nohead lw 4 lc rgb 'red'\n";
        }
        if (j == E - 1) break;
    }
    // Arrows and labels appear only when something is plotted; NaN triggers the drawing without
    // adding a point.
    s << "plot NaN notitle\n";
    ReportPlot plot;
    plot.stem = stem;
    plot.commands = s.str();
    plot.width = 800;
    plot.height = 120 + 40 * E;
    return plot;
}

// Draws one front over its reference front: flat for two objectives, in space for three, and as
// parallel coordinates beyond that.
ReportPlot report_front_plot(const KIV_ReportFront& f, const std::string& stem) {
    std::vector<double> F, R;
    int rows = 0, cols = 0, rrows = 0, rcols = 0;
    KIV_File_read(&F, &rows, &cols, f.front_file.c_str(), 0);
    if (!f.reference_file.empty()) KIV_File_read(&R, &rrows, &rcols, f.reference_file.c_str(), 0);
    // Both sets are drawn on the same axes, so different column counts end the report; an empty
    // reference is simply left out.
    if (!R.empty() && rcols != cols)
        kiv::fatalf("Error, the reference front %s has %d columns, the front %s %d.\n", f.reference_file.c_str(),
                    rcols, f.front_file.c_str(), cols);
    // Up to three objectives a point is a row of its coordinates. From four
    // on, parallel coordinates: a point is a polyline through (j, f_j), one
    // "j value" line per objective, so that a plot command reads two columns
    // however many objectives there are (gnuplot's own parallelaxes style
    // takes one plot element per axis and a bounded number of columns).
    const bool parallel = cols > 3;
    std::string dat;
    auto block = [&](const std::vector<double>& M, int r, int c) {
        for (int i = 0; i < r; ++i) {
            for (int j = 0; j < c; ++j) {
                const std::string v = fmt("%.17g", M[static_cast<std::size_t>(i) * c + j]);
                if (parallel) dat += std::to_string(j + 1) + ' ' + v + '\n';
                else dat += (j ? " " : "") + v;
            }
            dat += '\n';   // a row's end, or a blank line between polylines
        }
        // In parallel form the last polyline has already ended with one blank line, so one more
        // completes the two that close the block; otherwise both are added here.
        dat += parallel ? "\n" : "\n\n";   // two blank lines end a data block
    };
    block(F, rows, cols);
    if (!R.empty()) block(R, rrows, rcols);
    const std::string d = gp_quote(stem + ".dat");
    std::string plot = "set title " + gp_quote(f.entry + " on " + f.problem + ", " + std::to_string(f.nobj) +
                                               " objectives (median-HV run)") + "\n";
    // The reference front first, in grey, so that the run is drawn on top.
    std::string style = " with points pt 7 ps ";
    if (cols == 2) {
        plot += "set xlabel 'f1'\nset ylabel 'f2'\nplot ";
    } else if (cols == 3) {
        // The floor at the lowest z, so that the z axis's first tick sits on it.
        plot += "set xlabel 'f1'\nset ylabel 'f2'\nset zlabel 'f3'\nset view 60,30\nset xyplane relative 0\nsplot ";
    } else {
        // One vertical axis per objective; at many objectives only every
        // k-th is labelled, so that the labels stay legible.
        const int every = cols <= 20 ? 1 : (cols + 9) / 10;
        plot += "set xrange [0.8:" + std::to_string(cols) + ".2]\nset xtics (";
        for (int j = 1, n = 0; j <= cols; ++j) {
            // The first and last objectives are always labelled, the others by multiples of the
            // step: 50 objectives give (50 + 9) / 10 = 5, hence f1, f5, f10 and so on up to f50.
            if (j != 1 && j != cols && j % every != 0) continue;
            plot += kiv::format("%s'f%d' %d", n++ ? ", " : "", j, j);
        }
        plot += ")\nset xtics nomirror\nset ylabel 'objective value'\nset key below\nset for [j=1:" +
                std::to_string(cols) + "] arrow j from j, graph 0 to j, graph 1 nohead lc rgb 'black' lw 0.5\nplot ";
        // Ends where a number is expected, as the point style does with its size; the plot
        // elements below append a line width or a point size to it.
        style = " using 1:2 with lines lw ";
    }
    if (!R.empty()) plot += d + " index 1" + style + (parallel ? "1" : "0.3") + " lc rgb 'gray' title 'reference front', ";
    plot += d + " index 0" + style + (parallel ? "1.5" : "0.6") + " lc rgb 'blue' title " + gp_quote(f.entry) + "\n";
    ReportPlot out;
    out.stem = stem;
    out.commands = plot;
    out.data = dat;
    return out;
}

}  // namespace kiv::detail
