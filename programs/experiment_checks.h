// optirun's checks of a configured experiment, made before its first run:
// keys that no part of the experiment reads, and stop conditions that can
// never end a run.
#pragma once

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>

namespace experiment_checks {

// Warns about unknown keys (see KIV_Parser_warn_unknown; `parameter_file` as
// given on the command line). False, and no warning, for an algorithm the
// dispatcher does not know: it is left to its own error.
inline bool warn_unknown(const KIV_Param* param, const char* parameter_file, const char* problem,
                         const char* algorithm) {
    const char* const* algorithm_keys = KIV_MOEA_keys(algorithm);
    if (algorithm_keys == nullptr || param->parser == nullptr) return false;
    const char* const* const lists[] = {KIV_Param_keys, KIV_Benchmark_keys(problem), algorithm_keys};
    KIV_Parser_warn_unknown(param->parser.get(), lists, 3, parameter_file);
    return true;
}

// Warns about unknown keys and refuses an experiment whose runs would never
// end.
inline void check(KIV_Param* param, const char* parameter_file, const char* problem) {
    const char* algorithm = param->algorithm.c_str();
    if (!warn_unknown(param, parameter_file, problem, algorithm)) return;
    if (!KIV_Stop_can_end(param->stop.get(), KIV_MOEA_computes_fitness(algorithm)))
        kiv::fatalf("Error, no stopping condition can end a run: feval is missing or negative, time is missing or 0, "
                    "and %s does not compute the fitness.",
                    algorithm);
}

}  // namespace experiment_checks
