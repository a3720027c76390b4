// Exact hypervolume (minimization) with the engine chosen by the number of
// objectives d:
//   d = 1, 2   a sweep over the sorted points, O(n log n);
//   d = 3      a sweep in objective 2 over the staircase of the first two
//              objectives, kept in a bit-level ordered set, O(n log n);
//   d = 4      a sweep in objective 3 that adds each point's exclusive
//              three-objective volume in linear time, O(n^2);
//   d >= 5     slicing by the last objective down to the four-objective case.
// Rows not better than the reference point in every objective (or NaN there)
// are left out; dominated rows and duplicates add nothing. All working memory
// is made by KIV_Hypervolume_alloc, so a computation allocates nothing.
//
// Workspace for maxpoints = n and nobj = d: O(n*d) doubles and ints for the
// selected rows and the sweeps, plus, for d >= 5, one limited front of n rows
// for each of the d-4 slicing levels: O(n*d^2) doubles in all.
#pragma once

#include <cstdint>
#include <vector>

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
    std::vector<int> zorder, worder, slot, zpos;  // zorder, zpos: n+1 (list links)
    std::vector<int> stair;     // staircase slots (four-objective sweep)
    std::vector<double> sx, sy;       // staircase coordinates
    std::vector<std::uint64_t> bits;  // levels of the ordered set of slots
    int nlevels = 0;
    int level_offset[8] = {};
    int level_words[8] = {};
    // Slicing levels (d >= 5): limited fronts, rows of nobj doubles.
    std::vector<double> limited;
    std::vector<const double*> limited_rows;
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
