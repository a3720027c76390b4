// Exact hypervolume (minimization) with the engine chosen by the number of
// objectives d:
//   d = 1, 2   a sweep over the sorted points, O(n log n);
//   d = 3      a sweep in objective 2 over the staircase of the first two
//              objectives, kept in a bit-level ordered set, O(n log n);
//   d = 4      a sweep in objective 3 that adds each point's exclusive
//              three-objective volume in linear time, O(n^2), below 350
//              rows; from 350 rows the divide and conquer of d >= 5;
//   d >= 5     divide and conquer (QHV-II); from seven objectives the top
//              levels (down to nine objectives, at least one level) take
//              the exclusive volumes of the points in the order of one
//              objective (WFG), whose limit sets live in one objective
//              fewer and go to the level below; the slicing module
//              (KIV_HV_run) is the fallback when the stack runs out.
// Rows not better than the reference point in every objective (or NaN there)
// are left out; dominated rows and duplicates add nothing. All working memory
// is made by KIV_Hypervolume_alloc, so a computation allocates nothing.
// Contributions: d = 1 in O(n); d = 2, 3 in O(n log n) by one sweep that
// keeps each staircase point's exclusive base (and at d = 3 the total); d = 4 each row's box less the
// volume of its non-dominated limit set, O(n^2 k) for limit sets of k
// points plus their sweeps; d >= 5 one run without each row that no other
// row covers.
//
// Workspace for maxpoints = n and nobj = d: O(n*d) doubles and ints for the
// selected rows and the sweeps; for d >= 5 (and d = 4 with maxpoints >= 350)
// also the stack of the divide and conquer and the exclusive volumes,
// (16n+64)*d + (n+2)*(d+1)*(d-4) doubles
// and 16n+64 + 2n*(d-4) row pointers (O(n*d^2)), and the slicing module's
// workspace (O(n*d^2)).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include <kiv/lib/slicevol.h>

// Storage of the workspace arrays. Arrays of a megabyte or more take whole
// 2 MB blocks, 2 MB aligned, offered to the kernel for huge pages (madvise): a
// fresh process touching them then takes one page fault per 2 MB instead of
// one per 4 kB.
void* KIV_workspace_allocate(std::size_t bytes);
void KIV_workspace_deallocate(void* p, std::size_t bytes) noexcept;

// The sweeps write every array entry before they read it, so the arrays are
// left unset when sized: no fill of memory a run never uses (a
// three-objective run uses about half of the workspace).
template <typename T>
struct KIV_WorkspaceAllocator {
    using value_type = T;
    KIV_WorkspaceAllocator() = default;
    template <typename U>
    KIV_WorkspaceAllocator(const KIV_WorkspaceAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(KIV_workspace_allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { KIV_workspace_deallocate(p, n * sizeof(T)); }
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <typename U>
    bool operator==(const KIV_WorkspaceAllocator<U>&) const noexcept {
        return true;
    }
};
template <typename T>
using KIV_WorkspaceVector = std::vector<T, KIV_WorkspaceAllocator<T>>;

struct KIV_Hypervolume {
    int nobj = 0;
    int maxpoints = 0;
    KIV_WorkspaceVector<double> points;       // selected rows, maxpoints x nobj
    KIV_WorkspaceVector<int> origin;          // data row of every selected row
    KIV_WorkspaceVector<const double*> rows;  // the set being measured
    KIV_WorkspaceVector<const double*> rest;  // the set without one row (contributions)
    // Sweep state of the two-, three- and four-objective engines.
    struct Key {
        double a, b;
        int c, i;
    };
    KIV_WorkspaceVector<Key> keys;
    struct Pt {
        double x, y, z;
        int slot;
    };
    KIV_WorkspaceVector<Pt> pt;
    KIV_WorkspaceVector<Pt> kept;     // the points that shape one point's base
    struct Step {
        double x, y;
        int slot;
    };
    KIV_WorkspaceVector<Step> stair;          // staircase inside one point's box
    KIV_WorkspaceVector<int> zorder, worder, slot, zpos;  // zorder, zpos: n+1 (list links)
    KIV_WorkspaceVector<double> sx, sy;       // staircase coordinates
    KIV_WorkspaceVector<std::uint64_t> bits, bits2;  // levels of two ordered sets of slots
    KIV_WorkspaceVector<unsigned char> flags;
    KIV_WorkspaceVector<int> tmp;
    KIV_WorkspaceVector<double> flat3;        // contributions by staircase rank
    KIV_WorkspaceVector<std::uint64_t> radix;  // two and three objectives: two buffers of n key and index pairs
    KIV_WorkspaceVector<double> limit;        // four objectives: one row's limit set, (maxpoints + 1) x 4
    int nlevels = 0;
    int level_offset[8] = {};
    int level_words[8] = {};
    // Five and more objectives: the stack of the divide and conquer and the
    // exclusive volumes (doubles, and row pointers) and the slicing module
    // when it runs out.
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
