// The benchmark registry: a problem name and the parameter file give a filled
// problem record. The families' own headers declare their range and
// evaluation functions; this header brings them all in.
#pragma once

#include <kiv/benchmark/cdtlz.h>
#include <kiv/benchmark/cf.h>
#include <kiv/benchmark/classic.h>
#include <kiv/benchmark/dtlz.h>
#include <kiv/benchmark/mw.h>
#include <kiv/benchmark/re.h>
#include <kiv/benchmark/refront.h>
#include <kiv/benchmark/uf.h>
#include <kiv/benchmark/wfg.h>
#include <kiv/benchmark/zdt.h>
#include <kiv/framework/common.h>

struct KIV_Param;
struct KIV_Parser;

void KIV_Benchmark_alloc(KIV_MOP* mop, KIV_Param* param, const char* name);
void KIV_Benchmark_free(KIV_MOP* mop);

// Whether `name` (any case) is a built-in problem: a registry row or DEFAULT.
bool KIV_Benchmark_has(const char* name);
// Loads a plug-in (framework/plugin.h), refusing problem names of the registry.
void KIV_Benchmark_load_plugin(const char* path);
// Loads the plug-in of the parameter key `plugin`, when the parser has it.
void KIV_Benchmark_plugin(KIV_Parser* parser);

// The front function of the row `name` (any case), nullptr when the row has
// none or there is no such row.
KIV_FrontFn KIV_Benchmark_front(const char* name);

// The parameter keys the registry may read for `name` (any case; the built-in
// problem included), null-terminated: the size keys nvar, nvar_wfg, nobj and
// npos for every problem (which nvar is read depends only on how the name is
// typed) and the external evaluator's keys, or the knapsack keys for KNAPSACK.
const char* const* KIV_Benchmark_keys(const char* name);

// The knapsack row's evaluation: the knapsack module's objectives, feval + 1.
namespace kiv::detail {
void knapsack_mop(KIV_MOP* mop, double* f, const double* x);
void knapsack_mopRange(KIV_MOP* mop);
}  // namespace kiv::detail
using kiv::detail::knapsack_mop, kiv::detail::knapsack_mopRange;
