// optistudy: a whole benchmark study (entries × problems × objective counts,
// each a seeded optirun experiment) on every core, under MPI or as batch tasks,
// resumable, with the indicators of every run in study.csv.
#include <kiv/benchmark/benchmark.h>
#include <kiv/benchmark/refront.h>
#include <kiv/framework/study.h>
#include <kiv/framework/study_mpi.h>
#include <kiv/lib/error.h>

namespace {

// The MPI operations come from the kiv_mpi library, linked into this program
// (and KIV_HAVE_MPI defined) when the build found MPI.
int body(int argc, char** argv) {
    KIV_StudyProblems problems;
    problems.configure = KIV_Benchmark_alloc;
    problems.release = KIV_Benchmark_free;
    problems.front = KIV_Refront_make;
    problems.load_plugin = KIV_Benchmark_load_plugin;
    KIV_Study_set_problems(problems);
#ifdef KIV_HAVE_MPI
    return KIV_Study_run(argc, argv, &KIV_StudyMPI_ops);
#else
    return KIV_Study_run(argc, argv, nullptr);
#endif
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
