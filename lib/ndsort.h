// Fast non-dominated sorting (minimization) and the non-dominated filter.
//
// Ranks are the length of the longest chain of dominators (Pareto dominance:
// no worse in every objective, better in one), numbered from 0 exactly as
// KIV_NDSort_run numbers its fronts: equal rows share a rank, and a row with a
// NaN objective is comparable with no other row (rank 0, dominates nothing).
//
// Methods, picked by size: a lexicographic sort first (radix on the first
// objective's leading bits); for two objectives one sweep with a binary search
// over the fronts' least second objective, O(N log N); for three, the same
// binary search over the fronts' staircases of the last two objectives, each
// a treap, O(N log^2 N) at worst; for four objectives beyond 2000 rows a
// divide and conquer on the objectives, O(N log^3 N); from five objectives
// on (and four on smaller sets) one non-dominated tree per front, O(M N^2)
// at worst but faster on every set measured. The filter drops the rows a few
// rows of least sum dominate, then sweeps (two and three objectives, O(N log
// N)), takes the trees (from five objectives, unless objective 0 has fewer
// distinct values than half the rows: a grid) or runs the maxima divide and
// conquer that drops dominated rows as it goes (O(N log^(M-2) N)). Memory:
// the workspace holds O(N*M) numbers (a sorted copy of the rows, a few N-long
// index and key arrays, the trees' nodes and 16-point buckets), made once by
// KIV_FastNDSort_alloc; a run allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

struct KIV_FastNDSort {
    int cap = 0;
    int nobj = 0;
    std::vector<double> pts;     // distinct rows in lexicographic order, row-major
    std::vector<int> order;      // selected rows, sorted lexicographically
    std::vector<int> uniq;       // uniq[row]: index of the row's distinct point
    std::vector<int> prank;      // rank of every distinct point
    std::vector<int> idx;        // index ranges the recursion splits and merges
    std::vector<int> tmp;        // scratch for partitions and merges
    std::vector<double> vals;    // scratch for medians
    std::vector<int> node_obj;   // trees of the many-objective sort
    std::vector<double> node_split;
    std::vector<int> node_left;
    std::vector<int> node_right;
    std::vector<int> bucket;
    std::vector<int> stack;
    std::vector<double> stair_key;  // staircase of the two-objective sweeps
    std::vector<int> stair_rank;
    struct Node3 {                       // the three-objective fronts' treaps
        double y, z;
        int left, right;
    };
    std::vector<Node3> nodes3;
    std::vector<std::uint64_t> rkey;     // radix sort keys
    std::vector<std::uint64_t> rkey2;
    std::vector<int> slot;               // the three-objective filter's staircase slots
    std::vector<std::uint64_t> slotbits; // and its ordered set
    std::vector<double> bound_lo;        // per objective: the filter's set bounds
    std::vector<double> bound_hi;
    bool filter = false;         // ranks only needed up to 1
};

void KIV_FastNDSort_alloc(KIV_FastNDSort* s, int maxpoints, int nobj);
void KIV_FastNDSort_free(KIV_FastNDSort* s);

// rank[i] for every selected row (mask null: all rows; other entries of rank
// are left as they are); returns the number of fronts (0 when no row is
// selected).
int KIV_FastNDSort_run(KIV_FastNDSort* s, int* rank, const double* F, const int* mask, int n, int nobj);

// The non-dominated rows: mask[i] = 1 for them and 0 for the others, the
// count returned. The same as KIV_Dominance_ndset(mask, F, n, nobj,
// KIV_Dominance_strict): equal rows keep each other.
int KIV_FastNDSort_filter(KIV_FastNDSort* s, int* mask, const double* F, int n, int nobj);
