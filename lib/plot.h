// Progress plots through two gnuplot processes fed by pipes.
#pragma once

#include <cstdio>
#include <string>

#include <kiv/lib/lock.h>

struct KIV_Plot {
    std::FILE* pipes[2] = {nullptr, nullptr};  // parallel coordinates, scatter
    std::string term;
    std::string name;
    std::string front;
    int rows = 0;
    int nobj = 0;
    int mode = 0;     // 0 none, 2 forced plots only, other values also every 5th generation
    int off = 0;      // 1 once gnuplot was found missing or gone: no more plots, warned once
    // plot.out and gnuplot.out in the working directory, or plot.N.out and
    // gnuplot.N.out while another running process plots there; the claim on
    // the gnuplot output file keeps the pair ours.
    std::string data_file;
    std::string output_file;
    KIV_Lock claim;
    // Owner closes the pipes on destruction too, so an error exit leaks nothing.
    KIV_Plot() = default;
    KIV_Plot(const KIV_Plot&) = delete;
    KIV_Plot& operator=(const KIV_Plot&) = delete;
    ~KIV_Plot();
};

// A non-zero mode requires a plain terminal name (letters, digits and '_', at
// most 19 characters) and a name and front of at most 199 characters without
// control characters (and a name without quotes): these texts reach gnuplot's
// command stream, and gnuplot can run shell commands.
void KIV_Plot_alloc(KIV_Plot* plot, const char* term, const char* name, const char* front, int rows, int nobj,
                    int mode);
void KIV_Plot_run(KIV_Plot* plot, const double* F, int generation, int force);
void KIV_Plot_free(KIV_Plot* plot);
