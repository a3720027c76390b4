/*
 * Searches vectors and matrix columns for extremes, rescales columns and fits a line. Where a
 * filter is taken, a null one selects everything and otherwise nonzero entries do. The simple
 * searches go through extreme and bound, which are steered by a start value and a comparison; that
 * start value is also the result when nothing is selected. Matrices are row-major, and results go
 * into arrays supplied by the caller, so no state is kept between calls.
 */
#include <kiv/lib/numeric.h>

#include <cmath>
#include <limits>

#include <kiv/lib/matrix.h>

namespace {

inline bool selected(const int* filter, int i) { return filter == nullptr || filter[i] != 0; }

bool holds(const int* v, int n, int value) {
    for (int i = 0; i < n; ++i)
        if (v[i] == value) return true;
    return false;
}

// The selected entry that wins against the best so far under `wins` (ties go
// to the later entry when `wins` accepts equality), or start and index -1.
template <class T, class Wins>
T extreme(int* idx, const T* x, const int* filter, int n, T start, Wins wins) {
    T best = start;
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (selected(filter, i) && wins(x[i], best)) {
            best = x[i];
            at = i;
        }
    }
    if (idx != nullptr) *idx = at;
    return best;
}

// Per column, the selected rows' value that wins under `wins`, from start.
template <class Wins>
void bound(double* out, const double* F, const int* filter, int rows, int cols, double start, Wins wins) {
    // A column keeps start when no row is selected, so callers can get back plus or minus
    // KIV_MAXD.
    for (int j = 0; j < cols; ++j) out[j] = start;
    for (int i = 0; i < rows; ++i) {
        if (!selected(filter, i)) continue;
        const double* row = F + static_cast<long>(i) * cols;
        for (int j = 0; j < cols; ++j)
            if (wins(row[j], out[j])) out[j] = row[j];
    }
}

}  // namespace

double KIV_dmin(int* idx, const double* x, const int* filter, int n) {
    // Entry 0 is the start value whether or not it is selected; an empty
    // vector has no entry 0 to read.
    if (n <= 0) {
        if (idx != nullptr) *idx = -1;
        return KIV_MAXD;
    }
    double best = x[0];
    int at = 0;
    // The filter is applied from entry 1 on, so an unselected entry 0 can still be the result.
    // Ties move to the later index.
    for (int i = 1; i < n; ++i) {
        if (selected(filter, i) && x[i] <= best) {
            best = x[i];
            at = i;
        }
    }
    if (idx != nullptr) *idx = at;
    return best;
}

double KIV_dmax(int* idx, const double* x, const int* filter, int n) {
    return extreme(idx, x, filter, n, -KIV_MAXD, [](double v, double best) { return v >= best; });
}

int KIV_min(int* idx, const int* x, const int* filter, int n) {
    // Starting at the largest int with <= lets an entry of that very value still be found.
    return extreme(idx, x, filter, n, 2147483647, [](int v, int best) { return v <= best; });
}

int KIV_max(int* idx, const int* x, const int* filter, int n) {
    return extreme(idx, x, filter, n, -2147483647, [](int v, int best) { return v >= best; });
}

void KIV_maxBound(double* max, const double* F, const int* filter, int rows, int cols) {
    bound(max, F, filter, rows, cols, -KIV_MAXD, [](double v, double b) { return b < v; });
}

void KIV_minBound(double* min, const double* F, const int* filter, int rows, int cols) {
    bound(min, F, filter, rows, cols, KIV_MAXD, [](double v, double b) { return b > v; });
}

void KIV_maxminBound(double* max, double* min, const double* F, const int* filter, int rows, int cols) {
    for (int j = 0; j < cols; ++j) {
        max[j] = -KIV_MAXD;
        min[j] = KIV_MAXD;
    }
    for (int i = 0; i < rows; ++i) {
        if (!selected(filter, i)) continue;
        const double* row = F + static_cast<long>(i) * cols;
        for (int j = 0; j < cols; ++j) {
            const double x = row[j];
            if (min[j] > x) min[j] = x;
            if (x > max[j]) max[j] = x;
        }
    }
}

// Places all columns on the first selected row, then lets later rows take them over. For rows
// (0,0) and (5,6), row 1 takes the maximum of column 0 and may not take column 1 too, so imax ends
// as 1, 0. The result thus depends on row and column order. With nothing selected every index is
// rows, one past the end, so callers must rule that out before using it.
void KIV_findmaxminBound(int* imax, int* imin, const double* F, const int* filter, int rows, int cols) {
    int r0 = 0;
    while (r0 < rows && !selected(filter, r0)) ++r0;
    for (int j = 0; j < cols; ++j) imax[j] = imin[j] = r0;
    for (int r = r0 + 1; r < rows; ++r) {
        if (!selected(filter, r)) continue;
        const double* row = F + static_cast<long>(r) * cols;
        for (int j = 0; j < cols; ++j) {
            const double x = row[j];
            // A row holds at most one minimum place and one maximum place.
            if (F[static_cast<long>(imin[j]) * cols + j] > x && !holds(imin, cols, r)) imin[j] = r;
            if (x > F[static_cast<long>(imax[j]) * cols + j] && !holds(imax, cols, r)) imax[j] = r;
        }
    }
}

void KIV_normalize(double* out, const double* F, const int* filter, int rows, const double* min,
                   const double* max, int cols) {
    for (int i = 0; i < rows; ++i) {
        if (!selected(filter, i)) continue;
        const long base = static_cast<long>(i) * cols;
        for (int j = 0; j < cols; ++j) {
            const double range = max[j] - min[j];
            // A constant column is copied unchanged to avoid dividing by zero. With min 2 and max
            // 6, 3 becomes 0.25. Rows that are not selected are not written.
            out[base + j] = range == 0.0 ? F[base + j] : (F[base + j] - min[j]) / range;
        }
    }
}

// Fits y = coef[0] * t + coef[1] for t = 1..n through the normal equations. For y = 3, 5, 7 the
// sums are 34 and 15 and the result is slope 2, intercept 1.
void KIV_lsq(double* coef, double* work, double* inv, const double* y, int n) {
    const double dn = n;
    // The matrix holds the sum of t squared, the sum of t twice, and n, in closed form: 14, 6, 6,
    // 3 for n = 3. Computing in double keeps the products from overflowing int.
    work[0] = (2.0 * dn + 1.0) * ((1.0 + dn) * dn) / 6.0;
    work[1] = (1.0 + dn) * dn * 0.5;
    work[2] = work[1];
    work[3] = dn;
    if (KIV_minverse(inv, work, 2, 1, 0, 0) != 0) {
        // Fewer than two points fix no line; the inverse has said so.
        coef[0] = coef[1] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    double sty = 0.0, sy = 0.0;
    for (int t = 1; t <= n; ++t) {
        sty += t * y[t - 1];
        sy += y[t - 1];
    }
    // The matrix is no longer needed once inverted, so work is reused for the right-hand side; inv
    // must therefore be a separate array.
    work[0] = sty;
    work[1] = sy;
    KIV_matmul(coef, inv, work, 2, 2, 1);
}

int KIV_find(const int* v, int n, int value) { return holds(v, n, value) ? 1 : 0; }
