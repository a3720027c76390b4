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
// given on the command line) and refuses an experiment whose runs would never
// end. An algorithm the dispatcher does not know is left to its own error.
inline void check(KIV_Param* param, const char* parameter_file, const char* problem) {
    const char* algorithm = param->algorithm.c_str();
    const char* const* algorithm_keys = KIV_MOEA_keys(algorithm);
    if (algorithm_keys == nullptr) return;
    const char* const* const lists[] = {KIV_Param_keys, KIV_Benchmark_keys(problem), algorithm_keys};
    KIV_Parser_warn_unknown(param->parser.get(), lists, 3, parameter_file);
    if (!KIV_Stop_can_end(param->stop.get(), KIV_MOEA_computes_fitness(algorithm)))
        kiv::fatalf("Error, no stopping condition can end a run: feval is missing or negative, time is missing or 0, "
                    "and %s does not compute the fitness.",
                    algorithm);
}

}  // namespace experiment_checks
