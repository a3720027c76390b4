// Choice of the algorithm by name: four operations and the algorithm's record.
#pragma once

#include <kiv/algorithms/moead.h>
#include <kiv/algorithms/smsemoa.h>
#include <kiv/algorithms/tarku2.h>

struct KIV_Param;
struct KIV_Population;
struct KIV_MOP;

using KIV_MOEA_Op = void (*)(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
using KIV_MOEA_Free = void (*)(void* data);

struct KIV_MOEA {
    KIV_MOEA_Op alloc = nullptr;
    KIV_MOEA_Free free = nullptr;
    KIV_MOEA_Op run = nullptr;
    KIV_MOEA_Op prun = nullptr;
    KIV_TARKU2 tarku2;
    KIV_MOEAD moead;
    KIV_SMSEMOA smsemoa;
    void* data = nullptr;          // the active algorithm's record
};

// The parameter keys the algorithm `name` (any case) reads, null-terminated;
// null for a name the dispatcher does not know.
const char* const* KIV_MOEA_keys(const char* name);
// Whether the algorithm computes the fitness that the `fitness` stop compares
// (false for a name the dispatcher does not know).
bool KIV_MOEA_computes_fitness(const char* name);

void KIV_MOEA_alloc(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, const char* name);
void KIV_MOEA_run(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_MOEA_prun(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);
void KIV_MOEA_free(KIV_MOEA* moea);
