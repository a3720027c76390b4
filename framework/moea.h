// Choice of the algorithm by name, the algorithm's record, and the one run
// loop that every algorithm shares.
#pragma once

#include <string>

#include <kiv/algorithms/moead.h>
#include <kiv/algorithms/nsga2.h>
#include <kiv/algorithms/nsga3.h>
#include <kiv/algorithms/smsemoa.h>
#include <kiv/algorithms/tarku2.h>

struct KIV_Param;
struct KIV_Population;
struct KIV_MOP;

using KIV_MOEA_Op = void (*)(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
// One generation; nonzero when the stop tracker, asked inside it, ended the run.
using KIV_MOEA_Step = int (*)(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
using KIV_MOEA_Free = void (*)(void* data);
// Told after every generation of a run; returning true ends the run there.
using KIV_MOEA_Observer = bool (*)(void* context, int generation, const KIV_Population* pop, const KIV_MOP* mop);

struct KIV_MOEA {
    KIV_MOEA_Op alloc = nullptr;
    KIV_MOEA_Free free = nullptr;
    KIV_MOEA_Op start = nullptr;       // sets up a run on the initial population; may be null
    KIV_MOEA_Step generation = nullptr;
    KIV_MOEA_Op prun = nullptr;        // after a run: the parallel driver's lists
    const char* name = nullptr;        // the algorithm, as the log names its runs
    KIV_MOEA_Observer observer = nullptr;  // set by the caller after alloc; may stay null
    void* observer_context = nullptr;
    int generations = 0;               // of the last run
    KIV_TARKU2 tarku2;
    KIV_MOEAD moead;
    KIV_SMSEMOA smsemoa;
    KIV_NSGA2 nsga2;
    KIV_NSGA3 nsga3;
    void* data = nullptr;          // the active algorithm's record
};

// The parameter keys the algorithm `name` (any case) reads, null-terminated;
// null for a name the dispatcher does not know.
const char* const* KIV_MOEA_keys(const char* name);
// The algorithms' names in the dispatcher's order, aliases left out: "TARKU2, NSGA2, ...".
std::string KIV_MOEA_names();
// What a study needs to know of an algorithm before it runs it.
struct KIV_MOEA_Study {
    const char* const* required;   // keys a parameter file must give, null-terminated (null: optirun
                                   // reports what is missing)
    const char* const* file_keys;  // its own keys that name files it reads, null-terminated (null: none)
    double member_objective_seconds;  // the selection's share of one evaluation, per member and objective
    bool independent_runs;         // its runs share no state: each can run alone from its own seed line
    bool psize_is_weights;         // its population is one member per weight vector of wfile
};
// Null for a name the dispatcher does not know.
const KIV_MOEA_Study* KIV_MOEA_study(const char* name);

// Whether the algorithm computes the fitness that the `fitness` stop compares
// (false for a name the dispatcher does not know).
bool KIV_MOEA_computes_fitness(const char* name);

void KIV_MOEA_alloc(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, const char* name);
// One run on an initialized population: the algorithm's start, "run NAME" in
// the log, then generations until the stop tracker says stop. What the record
// keeps from one run to the next is the algorithm's.
void KIV_MOEA_run(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
// The parallel driver's run: KIV_MOEA_run, then the algorithm fills the
// driver's worst and pairs lists from its final ranking.
void KIV_MOEA_prun(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_MOEA_free(KIV_MOEA* moea);
