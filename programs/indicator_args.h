// Command-line values shared by qualind and volcalc: run counts, run file
// names and reference points. Malformed numbers are refused instead of being
// read as 0, which would silently measure against a wrong point.
#pragma once

#include <cmath>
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

// Name of run `run` (from 1) of the series `prefix`.
inline std::string run_file(const std::string& prefix, int run) { return kiv::format("%s_R%.2d.pof", prefix.c_str(), run); }

}  // namespace indicator_args
