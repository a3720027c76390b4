// The toolkit's own benchmark/benchmark.h (the problem registry) shadows the
// Google Benchmark header of the same name, since the source root is on the
// include path. Include this file as <bench/google_benchmark.h>: found through
// that root, its #include_next resumes the search after it and reaches the
// library's header.
#pragma once

#include_next <benchmark/benchmark.h>
