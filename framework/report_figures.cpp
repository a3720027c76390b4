#include <kiv/framework/report_figures.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <kiv/lib/error.h>
#include <kiv/lib/io.h>

namespace kiv::detail {

namespace {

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

std::string xtics(const ReportModel& m) {
    std::string s = "set xtics (";
    for (std::size_t e = 0; e < m.entries.size(); ++e)
        s += (e ? ", " : "") + gp_quote(m.entries[e]) + " " + std::to_string(e + 1);
    return s + ")\n";
}

}  // namespace

std::string report_gnuplot_commands(const ReportPlot& p) {
    const int w = p.width, h = p.height;
    std::ostringstream gp;
    gp << "set terminal pngcairo noenhanced size " << w << "," << h << "\nset output " << gp_quote(p.stem + ".png")
       << "\n" << p.commands << "set terminal svg noenhanced size " << w << "," << h << "\nset output "
       << gp_quote(p.stem + ".svg") << "\n" << p.commands << "set terminal pdfcairo noenhanced size " << w / 100.0
       << "in," << h / 100.0 << "in\nset output " << gp_quote(p.stem + ".pdf") << "\n" << p.commands
       << "unset output\n";
    return gp.str();
}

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

ReportPlot report_pairs_plot(const ReportTable& t, const ReportModel& m, const std::string& stem) {
    const int E = static_cast<int>(m.entries.size());
    const double problems = static_cast<double>(std::max<std::size_t>(t.problems.size(), 1));
    std::string dat;
    for (int a = 0; a < E; ++a) {
        for (int b = 0; b < E; ++b) {
            const auto c = a == b ? std::array<int, 3>{0, 0, 0} : report_pair_counts(t, a, b);
            dat += kiv::format("%d %d %.17g \"%s\"\n", b + 1, a + 1, (c[0] - c[1]) / problems,
                               a == b ? "" : kiv::format("%d/%d/%d", c[0], c[1], c[2]).c_str());
        }
        dat += '\n';
    }
    std::string tics;
    for (int e = 0; e < E; ++e) tics += (e ? ", " : "") + gp_quote(m.entries[static_cast<std::size_t>(e)]) + " " + std::to_string(e + 1);
    const std::string d = gp_quote(stem + ".dat");
    ReportPlot plot;
    plot.stem = stem;
    plot.data = dat;
    plot.width = plot.height = std::max(480, 160 + 70 * E);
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
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return r.f.mean_rank[static_cast<std::size_t>(a)] < r.f.mean_rank[static_cast<std::size_t>(b)]; });
    std::ostringstream s;
    s << "unset border\nunset ytics\nset xtics nomirror out\nset xrange [0.8:" << E + 0.2 << "]\nset yrange [0:"
      << E + 3 << "]\nset xlabel 'mean rank (1 = best)'\nset title "
      << gp_quote(r.indicator + ": Friedman p = " + fmt("%.3g", r.f.p) + ", Nemenyi CD = " + fmt("%.3f", r.cd)) << "\n";
    s << "set arrow from 1," << E + 2 << " to " << 1 + r.cd << "," << E + 2 << " nohead lw 3\n";
    // A character's height above the bar, whatever the figure's height.
    s << "set label 'CD' at " << 1 + r.cd / 2 << "," << E + 2 << " center offset 0,1\n";
    for (int i = 0; i < E; ++i) {
        const int e = order[static_cast<std::size_t>(i)];
        const double x = r.f.mean_rank[static_cast<std::size_t>(e)];
        const double y = E - i;
        s << "set arrow from " << x << ",0 to " << x << "," << y << " nohead\n";
        s << "set label " << gp_quote(m.entries[static_cast<std::size_t>(e)] + " (" + fmt("%.2f", x) + ")") << " at "
          << x << "," << y << " center offset 0,0.7\n";
    }
    // Groups: maximal runs of consecutive entries whose ranks differ by less than CD.
    int line = 0;
    for (int i = 0; i < E; ++i) {
        int j = i;
        while (j + 1 < E && r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(j + 1)])] -
                                    r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] <
                                r.cd)
            ++j;
        const bool inside_previous = i > 0 && j <= i;
        if (j > i && !inside_previous) {
            const double y = 0.3 + 0.25 * (line++ % 4);
            s << "set arrow from " << r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] - 0.05
              << "," << y << " to "
              << r.f.mean_rank[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])] + 0.05 << "," << y
              << " nohead lw 4 lc rgb 'red'\n";
        }
        if (j == E - 1) break;
    }
    s << "plot NaN notitle\n";
    ReportPlot plot;
    plot.stem = stem;
    plot.commands = s.str();
    plot.width = 800;
    plot.height = 120 + 40 * E;
    return plot;
}

ReportPlot report_front_plot(const KIV_ReportFront& f, const std::string& stem) {
    std::vector<double> F, R;
    int rows = 0, cols = 0, rrows = 0, rcols = 0;
    KIV_File_read(&F, &rows, &cols, f.front_file.c_str(), 0);
    if (!f.reference_file.empty()) KIV_File_read(&R, &rrows, &rcols, f.reference_file.c_str(), 0);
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
            if (j != 1 && j != cols && j % every != 0) continue;
            plot += kiv::format("%s'f%d' %d", n++ ? ", " : "", j, j);
        }
        plot += ")\nset xtics nomirror\nset ylabel 'objective value'\nset key below\nset for [j=1:" +
                std::to_string(cols) + "] arrow j from j, graph 0 to j, graph 1 nohead lc rgb 'black' lw 0.5\nplot ";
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
