// Command-line values shared by qualind and volcalc: run counts, run file
// names and reference points. Malformed numbers are refused instead of being
// read as 0, which would silently measure against a wrong point.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/text.h>

namespace indicator_args {

// The number of runs of a series: a decimal integer of at least 1.
inline int parse_runs(const char* text) {
    int runs = 0;
    if (!KIV_parse_int(text, &runs) || runs < 1)
        kiv::fatalf("Error, invalid number of runs %s (a whole number of at least 1 is expected).", text);
    return runs;
}

// One reference-point value: a finite decimal number.
inline double parse_reference_value(const char* text) {
    double v = 0;
    if (!KIV_parse_double(text, &v) || !std::isfinite(v))
        kiv::fatalf("Error, invalid reference point value %s (a finite number is expected).", text);
    return v;
}

// A run whose every point misses the reference point in some objective has
// the hypervolume 0, which reads like a result: say so on standard error.
inline void warn_if_none_beats(const std::string& file, const double* data, int rows, int cols, const double* ref) {
    for (int i = 0; i < rows; ++i) {
        const double* row = data + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols);
        int k = 0;
        while (k < cols && row[k] < ref[k]) ++k;
        if (k == cols) return;
    }
    std::fprintf(stderr, "Warning, no point of %s is better than the reference point.\n", file.c_str());
}

// Name of run `run` (from 1) of the series `prefix`.
inline std::string run_file(const std::string& prefix, int run) { return kiv::format("%s_R%.2d.pof", prefix.c_str(), run); }

}  // namespace indicator_args
