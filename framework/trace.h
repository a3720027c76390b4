// A run followed over time: the population's objective vectors (and the
// constraint values of a constrained problem) at checkpoints spaced evenly in
// log(evaluations) from the initial population to the last generation, in
// ALG_PROB_NND_RMM.trace beside the run files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <kiv/lib/io.h>

struct KIV_MOP;
struct KIV_Param;
struct KIV_Population;
struct KIV_Stop;

// What the checkpoints are spaced by: evaluations up to the `feval` limit;
// without one, seconds up to the `time` limit; with neither (a `fitness` stop
// alone) the end is unknown and the evaluations double from one checkpoint to
// the next.
enum class KIV_TraceClock { evaluations, seconds, doubling };

struct KIV_Trace {
    int checkpoints = 0;             // key "trace": K; 0 when absent (no trace)
    KIV_TraceClock clock = KIV_TraceClock::evaluations;
    std::vector<double> targets;     // the clock at the checkpoints between the first and the last
    std::size_t next = 0;            // the next of them
    std::int64_t written = -1;       // evaluations of the last block written, -1 before the first
    const KIV_Stop* stop = nullptr;
    std::string path;
    kiv::WholeFile file;
};

// Reads the optional key "trace" (a number of checkpoints of at least 1).
void KIV_Trace_alloc(KIV_Trace* trace, KIV_Param* param);
// Starts run `run` on its evaluated initial population: the file
// prefix + "%.2d" + ".trace" is written under a temporary name, and the
// initial population is its first block (with K = 1, the last block only).
void KIV_Trace_begin(KIV_Trace* trace, const std::string& prefix, int run, const KIV_Population* pop,
                     const KIV_MOP* mop);
// After a generation: a block when the clock has reached the next checkpoint.
// At most one block per generation, so early checkpoints that fall within
// one generation move to the following ones. Allocates nothing.
void KIV_Trace_generation(KIV_Trace* trace, const KIV_Population* pop, const KIV_MOP* mop);
// The final population as the last block, then the file is renamed into place.
void KIV_Trace_end(KIV_Trace* trace, const KIV_Population* pop, const KIV_MOP* mop);
// One block of a trace file: the population at a checkpoint, rows x
// (objectives + constraints), row-major.
struct KIV_TraceBlock {
    std::int64_t evaluations = 0;
    int rows = 0;
    std::vector<double> values;
};
// Reads a trace file whole (one run's: K populations); kiv::fatal naming the
// file and line when it is not one.
void KIV_Trace_read(const std::string& path, int* nobj, int* ncon, std::vector<KIV_TraceBlock>* blocks);
// KIV_Trace_generation as a run loop observer (context: the trace); never
// ends a run.
bool KIV_Trace_observe(void* context, int generation, const KIV_Population* pop, const KIV_MOP* mop);
