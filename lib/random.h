// MT19937-64 with the seed file that makes experiments reproducible.
#pragma once

#include <cstdint>
#include <string>

#include "lib/error.h"

struct KIV_Debug;

struct KIV_Rand {
    std::uint64_t mt[312] = {};
    int mti = 313;
    std::uint64_t seed = 0;       // seed value of the seed-file line read last
    kiv::FilePtr fp;              // the seed file; null for a generator seeded directly
    std::string buf;              // line buffer of the seed file
    KIV_Debug* dbg = nullptr;     // may be null (standard output)
};

void KIV_Rand_alloc(KIV_Rand* rand, KIV_Debug* dbg, std::uint64_t seed);
void KIV_Rand_alloc_from_file(KIV_Rand* rand, KIV_Debug* dbg, const char* path, int skip);
int KIV_Rand_next_seed(KIV_Rand* rand, int skip);
void KIV_Rand_free(KIV_Rand* rand);

std::uint64_t genrand64_int64(KIV_Rand* rand);
std::uint64_t genrand64_int63(KIV_Rand* rand);
double KIV_Rand_prob1(KIV_Rand* rand);
double KIV_Rand_prob2(KIV_Rand* rand);
double KIV_Rand_prob3(KIV_Rand* rand);
double KIV_Rand_real1(KIV_Rand* rand, double a, double b);
double KIV_Rand_real2(KIV_Rand* rand, double a, double b);
double KIV_Rand_real3(KIV_Rand* rand, double a, double b);
int KIV_Rand_int1(KIV_Rand* rand, int a, int b);
int KIV_Rand_int2(KIV_Rand* rand, int a, int b);
int KIV_Rand_int3(KIV_Rand* rand, int a, int b);
int KIV_Rand_flip(KIV_Rand* rand, double p);
void KIV_Rand_shuffle(KIV_Rand* rand, int* v, int n);
