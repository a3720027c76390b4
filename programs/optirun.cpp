// optirun: one experiment of an algorithm on a problem, repeated for a number
// of independently seeded runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kiv/framework/common.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/framework/progress.h>
#include <kiv/framework/runfiles.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/error.h>
#include <kiv/lib/random.h>

namespace {

int body(int argc, char** argv) {
    if (argc != 5) {
        std::printf("Syntax: %s MOEA parameter_file test_problem runs\n", argv[0]);
        std::printf("MOEA = {TARKU2}\n");
        return 1;
    }
    const int runs = static_cast<int>(std::strtol(argv[4], nullptr, 10));

    KIV_Population pop;
    KIV_MOP mop;
    KIV_Param param;
    KIV_MOEA moea;

    const char* problem = argv[3];
    if (KIV_MOP_is_builtin(problem)) myMOP_alloc(&mop);
    KIV_Param_alloc_from_file(&param, &mop, argv[1], argv[2], problem);
    KIV_MOEA_alloc(&moea, &param, &pop, &mop, argv[1]);

    KIV_Progress progress;  // on standard error, only when it is a terminal
    KIV_Progress_alloc(&progress, runs, stderr);
    if (progress.out != nullptr) param.stop->progress = &progress;
    for (int r = 1; r <= runs; ++r) {
        KIV_Stop_start(param.stop.get());
        KIV_Progress_run(&progress, r);
        KIV_Population_init(&pop, param.rand.get(), &mop);
        KIV_MOEA_run(&moea, &param, &pop, &mop);
        KIV_Population_write(&pop, nullptr, &mop, param.prefix.c_str(), r);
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

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
