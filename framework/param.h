// The run-parameter block of an experiment: parsed parameter file, log,
// generator, stop tracker, plot, variation parameters and output names.
#pragma once

#include <memory>
#include <string>

#include <kiv/framework/parallel.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/list.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>

struct KIV_MOP;
struct KIV_Population;

struct KIV_Param {
    std::unique_ptr<KIV_Parser> parser;
    std::unique_ptr<KIV_Debug> dbg;
    std::unique_ptr<KIV_Rand> rand;
    std::unique_ptr<KIV_Stop> stop;
    std::unique_ptr<KIV_Plot> plot;
    int threads = 1;                    // key "threads": evaluation threads of a generation's offspring
    std::unique_ptr<KIV_Parallel> parallel;  // the threads' pool; null until the problem exists
    KIV_MOP* mop = nullptr;             // the driver's problem; only its arrays are released here
    std::string algorithm;
    kiv::FilePtr fsum;                  // the summary file
    int mu = 0;
    double pc = 0;
    double pm = 0;
    double nc = 0;
    double nm = 0;
    std::unique_ptr<KIV_List> worst;
    std::unique_ptr<KIV_List> pairs;
    int nworst = 0;
    int npairs = 0;
    std::string prefix;
    std::string logname;
    std::string sumname;
};

// The keys the driver reads (output names, generator, stop conditions,
// population size, plot, log), null-terminated.
extern const char* const KIV_Param_keys[];

void KIV_Param_alloc_from_file(KIV_Param* param, KIV_MOP* mop, char* algorithm, const char* parameter_file,
                               const char* problem);
void KIV_Param_save(KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, int run);
void KIV_Param_free(KIV_Param* param);
void KIV_Param_alloc(KIV_Param* param, int capacity);
void KIV_Param_set(KIV_Param* param, const char* name, const char* value);
// Reads the variation keys pc, pm, nc and nm, in that order; a missing one is fatal.
void KIV_Param_need_variation(KIV_Param* param, KIV_Parser* parser);
// Hands a parallel driver its lists from the mu survivors ordered best first:
// worst gets the last nworst of them (worst first), pairs npairs / 2 pairs of
// the i-th best and the i-th worst. Lists the driver did not make stay absent.
void KIV_Param_publish_order(KIV_Param* param, const int* order, int mu);
// Offspring rows child and child + 1 of parents a and b: SBX and polynomial
// mutation of each child, with param's generator and variation keys. The
// children are evaluated afterwards, with the generation's other offspring
// (KIV_Param_evaluate).
void KIV_Param_sbx_pair(KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, int child, int a, int b);
void KIV_Param_to_upper(char* text);
// Arms param's stop tracker from the keys feval, time and fitness; without
// any of them: "Error, missing stopping condition in configuration file".
void KIV_Param_arm_stop(KIV_Param* param);
// Reads the optional key "threads" (default 1) and starts the pool that
// evaluates the offspring of a generation: a problem must be declared
// thread-safe for more than one thread.
void KIV_Param_threads(KIV_Param* param, KIV_MOP* mop);
// Evaluates rows [first, first + n) of pop on param's threads.
void KIV_Param_evaluate(KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, int first, int n);
