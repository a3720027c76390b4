// What the problem families share: pi, squaring and filling the bounds.
#pragma once

#include <kiv/framework/common.h>

constexpr double KIV_PI = 3.14159265358979323846;

inline double KIV_sq(double v) { return v * v; }

// xmin and xmax of variables from..nvar-1 set to lo and hi.
void KIV_Benchmark_fill_range(KIV_MOP* mop, int from, double lo, double hi);
