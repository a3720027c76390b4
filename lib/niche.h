// Crowding measures and thinning of point sets: niche count, crowding
// distances, distance to directions, nearest-neighbour lists and a pruning
// that removes the most crowded points while keeping the extreme ones.
// Points are rows of a row-major n x dim matrix; distances are Euclidean.
#pragma once

#include <vector>

#include <kiv/lib/list.h>
#include <kiv/lib/sort.h>

struct KIV_KNN {
    std::vector<KIV_List> nbr;          // nbr[i]: the other points, nearest first
    KIV_List dup;                       // points found to coincide with an earlier point
    std::vector<KIV_SortItem*> items;   // n sort items (index, key)
    std::vector<double*> D;             // D[i][j]: distance between points i and j
    std::vector<int> imin;              // per coordinate, the row of the smallest selected value
    std::vector<int> imax;              // per coordinate, the row of the largest selected value
    int dim = 0;
    int n = 0;
    std::vector<KIV_SortItem> item_storage;  // what `items` points to
    std::vector<double> D_storage;           // the rows of D
};

// out[i] = sum over j != i with d(i,j) < sigma of 1 - (d(i,j)/sigma)^alpha.
void KIV_nicheCount(double* out, const double* X, int n, int dim, double alpha, double sigma);

// Crowding distance of all n rows of F (n x m); items holds n sort items.
// Boundary rows get the largest finite double; n <= 0 does nothing.
void KIV_crowdingDistance(double* cd, KIV_SortItem** items, const double* F, int n, const double* lower,
                          const double* upper, int m);
// The same over the rows held in `list` (note: upper before lower). Rows not
// in the list are not touched; an empty list does nothing.
void KIV_crowdingDistance2(double* cd, KIV_SortItem** items, const double* F, const KIV_List* list,
                           const double* upper, const double* lower, int m);

// out[i] = the smallest distance of a direction (row of W) to the line
// through the origin and point i (row of A); work holds dim doubles.
void KIV_wdist(double* out, const double* A, int nA, const double* W, int nW, double* work, int dim);

void KIV_KNN_alloc(KIV_KNN* knn, int n, int dim);
void KIV_KNN_free(KIV_KNN* knn);

// List i receives the k nearest points of point i, nearest first (ties by
// ascending row). A non-zero flag counts the point itself (distance 0, so
// normally first); flag 0 leaves the point itself out. k is capped by the
// number of candidates.
void KIV_knn(KIV_List* lists, KIV_SortItem** items, const double* X, int n, int dim, int k, int flag);

// D (n row pointers of n doubles) receives every distance; list i every other
// point, nearest first; `dup` (cleared first) every j > i that lies within
// 0.000001 of an earlier point i (once per such pair).
void KIV_knn2(KIV_List* lists, KIV_List* dup, double** D, KIV_SortItem** items, const double* X, int n,
              int dim);

// Unselects points of `mask` (coincident points first, then the most crowded)
// until `target` remain; the points holding the smallest or largest value of
// a coordinate are never unselected. Prints the extreme rows. Returns the
// number of points selected afterwards, which exceeds `target` only when every
// remaining point is extreme.
int KIV_KNN_prune(KIV_KNN* knn, int* mask, int target, const double* X, int n);

// Neighbour lists cut at the largest gap between consecutive distances among
// the 3*dim nearest, reduced to mutual neighbours; prints its steps.
void KIV_kNN2(KIV_List* lists, KIV_SortItem** items, const double* X, int n, int dim);

// From *cursor on, the first element of lists[p] that mask selects (every
// element when mask is null): stores it in *element, leaves *cursor on it and
// returns 0. When none is left: *element = -1, *cursor = the list's size, 1.
int KIV_KNN_get(const KIV_List* lists, const int* mask, int* element, int* cursor, int p);

// 1 when point p1 is more crowded than p2 (its sorted distances to the
// selected points are smaller at the first difference), -1 when p2 is, 0 when
// they cannot be told apart.
int KIV_KNN_compare(const KIV_List* lists, double* const* D, const int* mask, int p1, int p2, int n);
