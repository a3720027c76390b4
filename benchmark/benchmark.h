// The benchmark registry: a problem name and the parameter file give a filled
// problem record. The families' own headers declare their range and
// evaluation functions; this header brings them all in.
#pragma once

#include <kiv/benchmark/classic.h>
#include <kiv/benchmark/dtlz.h>
#include <kiv/benchmark/uf.h>
#include <kiv/benchmark/wfg.h>
#include <kiv/benchmark/zdt.h>
#include <kiv/framework/common.h>

struct KIV_Param;

void KIV_Benchmark_alloc(KIV_MOP* mop, KIV_Param* param, const char* name);
void KIV_Benchmark_free(KIV_MOP* mop);

// The knapsack row's evaluation: the knapsack module's objectives, feval + 1.
void knapsack_mop(KIV_MOP* mop, double* f, const double* x);
void knapsack_mopRange(KIV_MOP* mop);
