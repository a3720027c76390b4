// Command-line values shared by qualind and volcalc: run counts, run file
// names and reference points. Malformed numbers are refused instead of being
// read as 0, which would silently measure against a wrong point.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <kiv/lib/error.h>

namespace indicator_args {

// A whole-argument decimal integer, or false.
inline bool parse_int(const char* text, int* out) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
    *out = static_cast<int>(v);
    return true;
}

// The number of runs of a series: a decimal integer of at least 1.
inline int parse_runs(const char* text) {
    int runs = 0;
    if (!parse_int(text, &runs) || runs < 1)
        kiv::fatalf("Error, invalid number of runs %s (a whole number of at least 1 is expected).", text);
    return runs;
}

// One reference-point value: a finite decimal number.
inline double parse_reference_value(const char* text) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v))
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
