#include <kiv/framework/report_figures.h>

#include <algorithm>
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
       << "\n"
       << p.commands << "set terminal pdfcairo noenhanced size " << w / 100.0 << "in," << h / 100.0
       << "in\nset output " << gp_quote(p.stem + ".pdf") << "\n"
       << p.commands << "unset output\nreset\n";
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
            box.commands = plot + "\n";
            box.data = dat.str();
            g->box_of[report_table_stem(t, m, n) + "/" + std::to_string(p)] = box.stem + ".png";
            plots.push_back(std::move(box));
        }
    }
    return plots;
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
    s << "set label 'CD' at " << 1 + r.cd / 2 << "," << E + 2.5 << " center\n";
    for (int i = 0; i < E; ++i) {
        const int e = order[static_cast<std::size_t>(i)];
        const double x = r.f.mean_rank[static_cast<std::size_t>(e)];
        const double y = E - i;
        s << "set arrow from " << x << ",0 to " << x << "," << y << " nohead\n";
        s << "set label " << gp_quote(m.entries[static_cast<std::size_t>(e)] + " (" + fmt("%.2f", x) + ")") << " at "
          << x << "," << y + 0.3 << " center\n";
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
    plot.height = 90 + 40 * E;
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
    std::ostringstream dat;
    auto block = [&](const std::vector<double>& M, int r, int c) {
        for (int i = 0; i < r; ++i) {
            for (int j = 0; j < c; ++j) dat << (j ? " " : "") << fmt("%.17g", M[static_cast<std::size_t>(i) * c + j]);
            dat << '\n';
        }
        dat << "\n\n";
    };
    block(F, rows, cols);
    if (!R.empty()) block(R, rrows, rcols);
    const std::string d = gp_quote(stem + ".dat");
    std::string plot = "set title " + gp_quote(f.entry + " on " + f.problem + ", " + std::to_string(f.nobj) +
                                               " objectives (median-HV run)") + "\n";
    if (cols == 2) {
        plot += "set xlabel 'f1'\nset ylabel 'f2'\nplot ";
        if (!R.empty()) plot += d + " index 1 with points pt 7 ps 0.3 lc rgb 'gray' title 'reference front', ";
        plot += d + " index 0 with points pt 7 ps 0.6 lc rgb 'blue' title " + gp_quote(f.entry) + "\n";
    } else if (cols == 3) {
        plot += "set xlabel 'f1'\nset ylabel 'f2'\nset zlabel 'f3'\nset view 60,30\nsplot ";
        if (!R.empty()) plot += d + " index 1 with points pt 7 ps 0.3 lc rgb 'gray' title 'reference front', ";
        plot += d + " index 0 with points pt 7 ps 0.6 lc rgb 'blue' title " + gp_quote(f.entry) + "\n";
    } else {
        plot += "set xtics (";
        for (int j = 0; j < cols; ++j) plot += (j ? ", " : "") + std::string("'f") + std::to_string(j + 1) + "' " + std::to_string(j + 1);
        plot += ")\nset for [j=1:" + std::to_string(cols) + "] paxis j tics\nplot ";
        std::string cols_spec;
        for (int j = 1; j <= cols; ++j) {
            if (j > 1) cols_spec += ':';
            cols_spec += std::to_string(j);
        }
        if (!R.empty()) plot += d + " index 1 using " + cols_spec + " with parallelaxes lc rgb 'gray' title 'reference front', ";
        plot += d + " index 0 using " + cols_spec + " with parallelaxes lc rgb 'blue' title " + gp_quote(f.entry) + "\n";
    }
    ReportPlot out;
    out.stem = stem;
    out.commands = plot;
    out.data = dat.str();
    return out;
}

}  // namespace kiv::detail
