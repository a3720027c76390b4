// optirun: one experiment of an algorithm on a problem, repeated for a number
// of independently seeded runs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <kiv/framework/common.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/framework/progress.h>
#include <kiv/framework/runfiles.h>
#include <kiv/framework/stop.h>
#include <kiv/framework/trace.h>
#include <kiv/lib/error.h>
#include <kiv/lib/random.h>
#include "programs/experiment_checks.h"

namespace {

// The temporary log of an experiment that failed before its output directory
// was known, removed once the error message has been printed. Its stream
// stays open until then: the stream holds the log's lock, so no experiment
// starting meanwhile can have taken the name that is removed.
struct StrandedLog {
    std::string path;
    kiv::FilePtr stream;
};
StrandedLog stranded_log;

int body(int argc, char** argv) {
    if (argc != 5) {
        std::printf("Syntax: %s MOEA parameter_file test_problem runs\n", argv[0]);
        std::printf("MOEA = {%s}\n", KIV_MOEA_names().c_str());
        return 1;
    }
    const int runs = static_cast<int>(std::strtol(argv[4], nullptr, 10));

    KIV_Population pop;
    KIV_MOP mop;
    KIV_Param param;
    KIV_MOEA moea;

    const char* problem = argv[3];
    if (KIV_MOP_is_builtin(problem)) myMOP_alloc(&mop);
    try {
        KIV_Param_alloc_from_file(&param, &mop, argv[1], argv[2], problem);
    } catch (...) {  // an error message or an exhausted heap: both end the experiment here
        // A misspelled key may be why the file was refused ("fevals" leaves
        // no stopping condition): its warning still helps.
        try {
            experiment_checks::warn_unknown(&param, argv[2], problem, argv[1]);
        } catch (...) {  // the first error is the one reported
        }
        // Before the output names exist, or before the log has moved to its
        // output name, the open log is still the temporary one this
        // experiment created in the working directory (a log that could not
        // be created is not ours to remove).
        if (param.dbg != nullptr && param.dbg->fp != nullptr && !param.dbg->path.empty() &&
            (param.sumname.empty() || param.dbg->path != param.logname)) {
            stranded_log.path = param.dbg->path;
            stranded_log.stream = std::move(param.dbg->fp);
        }
        throw;
    }
    experiment_checks::check(&param, argv[2], problem);
    KIV_MOEA_alloc(&moea, &param, &pop, &mop, argv[1]);
    KIV_Trace trace;
    KIV_Trace_alloc(&trace, &param);
    if (trace.checkpoints > 0) {
        moea.observer = KIV_Trace_observe;
        moea.observer_context = &trace;
    }

    KIV_Progress progress;  // on standard error, only when it is a terminal
    KIV_Progress_alloc(&progress, runs, stderr);
    if (progress.out != nullptr) param.stop->progress = &progress;
    for (int r = 1; r <= runs; ++r) {
        KIV_Stop_start(param.stop.get());
        KIV_Progress_run(&progress, r);
        KIV_Population_init(&pop, param.rand.get(), &mop, param.parallel.get());
        if (trace.checkpoints > 0) KIV_Trace_begin(&trace, param.prefix, r, &pop, &mop);
        KIV_MOEA_run(&moea, &param, &pop, &mop);
        KIV_Population_write(&pop, nullptr, &mop, param.prefix.c_str(), r);
        if (trace.checkpoints > 0) KIV_Trace_end(&trace, &pop, &mop);
        KIV_Param_save(&param, &pop, &mop, r);
        KIV_Rand_next_seed(param.rand.get(), 0);
    }
    KIV_Progress_clear(&progress);
    param.stop->progress = nullptr;
    KIV_RunFiles_warn_leftover(param.prefix, runs);

    KIV_MOEA_free(&moea);
    KIV_Param_free(&param);
    KIV_Population_free(&pop);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = kiv::run_main(body, argc, argv);
    if (!stranded_log.path.empty()) std::remove(stranded_log.path.c_str());
    // main may run again in one process (the fuzz driver)
    stranded_log.stream.reset();
    stranded_log.path.clear();
    return status;
}
