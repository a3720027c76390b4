// Exact hypervolume (minimization) with the engine chosen by the number of
// objectives d:
//   d = 1, 2   a sweep over the sorted points, O(n log n);
//   d = 3      a sweep in objective 2 over the staircase of the first two
//              objectives, kept in a bit-level ordered set, O(n log n);
//   d = 4      a sweep in objective 3 that adds each point's exclusive
//              three-objective volume in linear time, O(n^2);
//   d >= 5     divide and conquer (QHV-II), with the slicing module
//              (KIV_HV_run) as the fallback when its stack runs out.
// Rows not better than the reference point in every objective (or NaN there)
// are left out; dominated rows and duplicates add nothing. All working memory
// is made by KIV_Hypervolume_alloc, so a computation allocates nothing.
// Contributions: d = 1 in O(n); d = 2, 3 in O(n log n) by one sweep that
// keeps each staircase point's exclusive base; d >= 4 one run without each
// row that no other row covers.
//
// Workspace for maxpoints = n and nobj = d: O(n*d) doubles and ints for the
// selected rows and the sweeps; for d >= 5 also the divide-and-conquer stack
// of 16n+64 rows (O(n*d)) and the slicing module's workspace (O(n*d^2)).
#pragma once

#include <cstdint>
#include <vector>

#include <kiv/lib/slicevol.h>

struct KIV_Hypervolume {
    int nobj = 0;
    int maxpoints = 0;
    std::vector<double> points;       // selected rows, maxpoints x nobj
    std::vector<int> origin;          // data row of every selected row
    std::vector<const double*> rows;  // the set being measured
    std::vector<const double*> rest;  // the set without one row (contributions)
    // Sweep state of the two-, three- and four-objective engines.
    struct Key {
        double a, b;
        int c, i;
    };
    std::vector<Key> keys;
    struct Pt {
        double x, y, z;
        int slot;
    };
    std::vector<Pt> pt;
    std::vector<Pt> kept;             // the points that shape one point's base
    struct Step {
        double x, y;
        int slot;
    };
    std::vector<Step> stair;          // staircase inside one point's box
    std::vector<int> zorder, worder, slot, zpos;  // zorder, zpos: n+1 (list links)
    std::vector<double> sx, sy;       // staircase coordinates
    std::vector<std::uint64_t> bits, bits2;  // levels of two ordered sets of slots
    std::vector<unsigned char> flags;
    std::vector<int> tmp;
    std::vector<double> flat3;        // contributions by selected row
    int nlevels = 0;
    int level_offset[8] = {};
    int level_words[8] = {};
    // Five and more objectives: the divide-and-conquer stack (rows of nobj
    // doubles and their pointers) and the slicing module when it runs out.
    std::vector<double> arena;
    std::vector<const double*> arena_rows;
    std::vector<double> flat;
    KIV_HV slicing;
};

// Needs nobj >= 1 and maxpoints >= 0.
void KIV_Hypervolume_alloc(KIV_Hypervolume* w, int maxpoints, int nobj);
// Releases what alloc made; safe to call twice.
void KIV_Hypervolume_free(KIV_Hypervolume* w);

// Exact hypervolume of the rows of data (n x nobj, row-major) whose mask entry
// is non-zero (every row when mask is null), measured from ref. n may not
// exceed the workspace's maxpoints.
double KIV_Hypervolume_run(KIV_Hypervolume* w, const double* data, const int* mask, int n, const double* ref);

// The total as KIV_Hypervolume_run, and each row's exclusive contribution
// (total minus the hypervolume without the row) in contrib (n doubles). Rows
// left out (outside the reference point, NaN), dominated rows and duplicates
// get 0; masked-out rows get the largest finite double.
double KIV_Hypervolume_contribution(KIV_Hypervolume* w, double* contrib, const double* data, const int* mask, int n,
                                    const double* ref);
