// Grid-based contribution pruner: every point is drawn as straight paths over
// all pairs of objectives into a raster; a point's score says how crowded,
// how high and how exposed its cells are, and pruning removes the highest.
#pragma once

#include <vector>

struct KIV_List;

struct KIV_VPath {
    std::vector<int> grid;             // y x x cells, row-major; -1 outside, 0 empty, n paths
    std::vector<double> contribution;  // one score per row of the point set
    int x = 0;                         // (number of objective pairs) * theta
    int y = 0;                         // theta
    int theta = 0;                     // samples per objective pair
    int nobj = 0;
};

// Outside marker of a row with a value above the ceiling (before normalization).
constexpr double KIV_VPATH_OUTSIDE = 2147483647.0;

// Sizes the grid for `rows` points and prints the sizing line; ends the
// program when nobj < 2 or the resolution gives theta <= 2.
void KIV_VPath_alloc(KIV_VPath* path, int resolution, int rows, int nobj);
void KIV_VPath_free(KIV_VPath* path);
// Rebuilds the grid from the rows of `data` whose mask entry is non-zero (all
// rows for a null mask); values are expected in [0, xval].
void KIV_VPath_run(KIV_VPath* path, const double* data, const int* mask, int n, double xval);
// Scores the taking-part rows and normalizes all n scores; returns the last one.
double KIV_VPath_contribution(KIV_VPath* path, const double* data, const int* mask, int n, const KIV_List* list,
                              double xval);
// Adds delta (+1 or -1) to one point's cells and repairs the outside marks.
void KIV_VPath_update(KIV_VPath* path, const double* point, int delta, double xval);
// Clears the mask entries of n - target rows, the highest score first.
void KIV_VPath_prune(KIV_VPath* path, const double* data, int* mask, int n, int target, double xval);
// Writes the grid bottom row first; "stdout" writes to standard output.
void KIV_VPath_write(const KIV_VPath* path, const char* filename);
