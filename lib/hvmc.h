// Monte Carlo hypervolume (minimization), for sets beyond the exact engines'
// reach: N points drawn uniformly in the box between the set's ideal corner
// and the reference point; the estimate is the box's volume times the
// fraction of draws that some point weakly dominates, with the Wilson score
// interval of that fraction (95 %) as its confidence interval.
// J. Bader and E. Zitzler, "HypE: an algorithm for fast hypervolume-based
// many-objective optimization", Evolutionary Computation 19(1), 2011 (the
// sampling estimate); E. B. Wilson, "Probable inference, the law of
// succession, and statistical inference", JASA 22(158), 1927 (the interval).
//
// The draws come from the toolkit's MT19937-64 seeded with `seed`, one
// objective after another for each draw, so an estimate is reproduced from
// its seed and sample count alone (the order of the rows does not matter).
// Draws are tested in blocks, objective by objective over the whole block
// for one row at a time (loops over the samples that the compiler
// vectorises): O(N * n * nobj) comparisons.
#pragma once

#include <cstdint>
#include <vector>

#include <kiv/lib/debug.h>
#include <kiv/lib/random.h>

struct KIV_HVEstimate {
    double value = 0;  // box volume * hits / samples
    double lo = 0;     // 95 % confidence interval
    double hi = 0;
    long long samples = 0;
    long long hits = 0;  // draws that a row weakly dominates
};

struct KIV_HypervolumeMC {
    int nobj = 0;
    std::vector<double> lower, width;     // the sampling box
    std::vector<double> draws;            // one block, objective-major
    std::vector<unsigned char> hit, all;  // per draw of the block: dominated; dominated by the current row
    KIV_Rand rand;
    KIV_Debug quiet;  // disabled: the generator's seeding note is not part of any output
};

// Needs nobj >= 1.
void KIV_HypervolumeMC_alloc(KIV_HypervolumeMC* mc, int nobj);
// Releases what alloc made; safe to call twice.
void KIV_HypervolumeMC_free(KIV_HypervolumeMC* mc);

// Estimate of the hypervolume of the rows of data (n x nobj) whose mask entry
// is non-zero (every row when mask is null), from ref, with `samples` draws
// (at least 1). Rows not better than ref in every objective (or NaN there)
// are left out, as the exact engines leave them; with none left the estimate
// is exactly 0. Allocates nothing.
KIV_HVEstimate KIV_HypervolumeMC_run(KIV_HypervolumeMC* mc, const double* data, const int* mask, int n,
                                     const double* ref, long long samples, std::uint64_t seed);
