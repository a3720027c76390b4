// Exact hypervolume (minimization) by the WFG slicing algorithm, with each
// point's exclusive contribution. All working memory lives in a workspace
// made once, so a computation allocates nothing.
#pragma once

#include <vector>

// A set of points addressed through row pointers; reordering swaps pointers only.
struct hv_front {
    int npoints = 0;               // number of points in use
    std::vector<double*> points;   // row pointers into the workspace's storage
};

struct KIV_HV {
    int nobj = 0;                  // number of objectives
    int maxpoints = 0;             // capacity in points of every front
    std::vector<hv_front> fronts;  // nobj-2 work fronts; front k has rows of nobj-k-1 doubles
    int npoints = 0;               // points placed in `points` by the last run
    std::vector<double*> points;   // the transformed top-level front, rows of nobj doubles
    int level = 0;                 // work fronts in use (recursion depth)
    int nprefix = 0;               // leading points of the front being measured that need no full sort
    std::vector<double> storage;   // backing rows of the top level and of every work front
};

// Needs nobj >= 1 and maxpoints >= 0.
void KIV_HV_alloc(KIV_HV* hv, int maxpoints, int nobj);
// Releases what alloc made, never the record; safe to call twice.
void KIV_HV_free(KIV_HV* hv);

// Hypervolume of the rows of `data` (n x nobj, row-major) whose mask entry is
// non-zero (every row when mask is null), measured from the reference point
// `ref`. Rows worse than `ref` in some objective (or NaN there) are left out
// with a warning. Dominated rows are allowed and add nothing.
double KIV_HV_run(KIV_HV* hv, const double* data, const int* mask, int n, const double* ref);

// Returns the total as KIV_HV_run and writes each row's exclusive contribution
// to contrib (n doubles); masked-out rows get the largest finite double. The
// mask is switched off and on again row by row, so every non-zero entry is 1
// afterwards. A null mask measures the contributions of all rows.
double KIV_HV_contribution(KIV_HV* hv, double* contrib, const double* data, int* mask, int n, const double* ref);
