// The benchmark registry: a problem name and the parameter file give a filled
// problem record.
#pragma once

#include "framework/common.h"

struct KIV_Param;

void KIV_Benchmark_alloc(KIV_MOP* mop, KIV_Param* param, const char* name);
void KIV_Benchmark_free(KIV_MOP* mop);
