#include <kiv/lib/vpath.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <kiv/lib/error.h>
#include <kiv/lib/list.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/vector.h>

namespace {

constexpr int kOutsideCell = -1;

bool taking_part(const int* mask, int i) { return mask == nullptr || mask[i] != 0; }

bool above_ceiling(const double* f, int nobj, double xval) {
    for (int k = 0; k < nobj; ++k)
        if (f[k] > xval) return true;
    return false;
}

void check_rows(const KIV_VPath* path, int n) {
    if (n > static_cast<int>(path->contribution.size()))
        kiv::fatalf("Error, the point set has more rows than the path grid was sized for (%d vs %d).\n", n,
                    static_cast<int>(path->contribution.size()));
}

// Calls visit(g, c) for every sample of point f that falls inside the grid:
// pairs (0,1), (0,2), ..., (m-2,m-1), each over theta evenly spaced positions.
template <typename Visit>
void for_each_sample(const KIV_VPath* path, const double* f, double xval, Visit visit) {
    const int theta = path->theta;
    const double top = static_cast<double>(path->y - 1);
    int l = 0;
    for (int j = 0; j < path->nobj - 1; ++j) {
        for (int k = j + 1; k < path->nobj; ++k, ++l) {
            const double step = (f[k] - f[j]) / (theta - 1);
            for (int s = 0; s < theta; ++s) {
                const double v = f[j] + s * step;
                // Halves away from zero; NaN (a zero ceiling) falls outside too.
                const double g = std::round(top * (1.0 - v / xval));
                if (!(g >= 0.0 && g <= top)) continue;
                visit(static_cast<int>(g), l * theta + s);
            }
        }
    }
}

// Adds the cell term of sample (g, c) to `score` piece by piece: each piece
// goes into the running score in turn, as the scores are defined.
void add_cell_term(const KIV_VPath* path, int g, int c, double& score) {
    const int x = path->x;
    const int y = path->y;
    const int* grid = path->grid.data();
    const int H = y - g;
    const int G = grid[static_cast<std::size_t>(g) * x + c];
    int O = 0, E = 0, N = 0, S = 0;
    // Branch-free: the cell values follow no pattern a predictor could learn.
    auto count = [&](int v, bool centre) {
        const int outside = v == kOutsideCell;
        const int empty = v == 0;
        const int path = !centre & !outside & !empty;
        O += outside;
        E += empty;
        N += path;
        S += path * v;
    };
    if (g > 0 && g < y - 1 && c > 0 && c < x - 1) {
        // Inside the grid: the whole block, without edge checks.
        const int* top = grid + static_cast<std::size_t>(g - 1) * x + (c - 1);
        for (int r = 0; r < 3; ++r, top += x) {
            count(top[0], false);
            count(top[1], r == 1);
            count(top[2], false);
        }
    } else {
        for (int r = g - 1; r <= g + 1; ++r) {
            if (r < 0 || r >= y) continue;
            for (int q = c - 1; q <= c + 1; ++q) {
                if (q < 0 || q >= x) continue;
                count(grid[static_cast<std::size_t>(r) * x + q], r == g && q == c);
            }
        }
    }
    score += G * H;
    if (O > 0 && E > 0) score += O * E * (g + 1);
    else score -= (O + E) * (g + 1);
    if (N > 0) {
        if (path->nobj <= 2 || c % 2 != 0) score += (static_cast<double>(S) / N) * H;
        else score -= N * H;
    }
}

// Step 2 of scoring: true when the row is decided without its cells
// (score 0 at the ceiling, or the outside marker above it).
bool decided(const double* f, int nobj, double xval, int row, const KIV_List* list, double* score) {
    for (int k = 0; k < nobj; ++k) {
        const double v = f[k];
        if (v < xval) continue;
        if (list == nullptr) {
            if (v > xval) *score = KIV_VPATH_OUTSIDE;
            return true;
        }
        const bool listed = KIV_List_find(list, row) != 0;
        if (v > xval && !listed) {
            *score = KIV_VPATH_OUTSIDE;
            return true;
        }
        if (v == xval && listed) return true;
    }
    return false;
}

}  // namespace

void KIV_VPath_alloc(KIV_VPath* path, int resolution, int rows, int nobj) {
    if (nobj < 2) kiv::fatal("Error, dimension must be greather or equal than two.\n");
    const int pairs = nobj * (nobj - 1) / 2;
    const std::int64_t wide = static_cast<std::int64_t>(resolution) * rows / pairs;
    if (wide <= 2) {
        const long long theta = wide;
        kiv::fatalf("Error, not enough resolution.\nn %d, x %lld, y %lld, theta %lld\n", pairs, pairs * theta, theta,
                    theta);
    }
    // Two negative numbers can still give a grid, but no point set of their size.
    if (rows < 1 || resolution < 1)
        kiv::fatalf("Error, rows and resolution must be positive (rows %d, resolution %d).\n", rows, resolution);
    // The cells are indexed in int by the callers' conventions.
    if (wide > INT_MAX / pairs || wide * wide * pairs > INT_MAX) kiv::fatal("Error, not enough memory.");
    const int theta = static_cast<int>(wide);
    path->theta = theta;
    path->x = pairs * theta;
    path->y = theta;
    path->nobj = nobj;
    kiv::messagef("par-objs %d, x %d, y %d, theta %d\n", pairs, path->x, path->y, path->theta);
    path->grid.assign(static_cast<std::size_t>(path->x) * path->y, 0);
    path->contribution.assign(static_cast<std::size_t>(rows), 0.0);
}

void KIV_VPath_free(KIV_VPath* path) {
    if (path == nullptr) return;
    *path = KIV_VPath{};
}

void KIV_VPath_run(KIV_VPath* path, const double* data, const int* mask, int n, double xval) {
    const int nobj = path->nobj;
    const int x = path->x;
    int* grid = path->grid.data();
    std::fill(path->grid.begin(), path->grid.end(), 0);
    for (int i = 0; i < n; ++i) {
        if (!taking_part(mask, i)) continue;
        const double* f = data + static_cast<std::size_t>(i) * nobj;
        if (above_ceiling(f, nobj, xval)) continue;
        for_each_sample(path, f, xval, [&](int g, int c) { ++grid[static_cast<std::size_t>(g) * x + c]; });
    }
    // Each column's empty run from the top is outside. Walked row by row (a
    // cell is outside when empty and the one above is outside) to read the
    // grid in memory order; stops at the first row where no column goes on.
    bool open = true;
    for (int g = 0; g < path->y && open; ++g) {
        int* row = grid + static_cast<std::size_t>(g) * x;
        const int* above = g > 0 ? row - x : nullptr;
        open = false;
        for (int c = 0; c < x; ++c) {
            if (row[c] == 0 && (above == nullptr || above[c] == kOutsideCell)) {
                row[c] = kOutsideCell;
                open = true;
            }
        }
    }
}

double KIV_VPath_contribution(KIV_VPath* path, const double* data, const int* mask, int n, const KIV_List* list,
                              double xval) {
    check_rows(path, n);
    const int nobj = path->nobj;
    double* score = path->contribution.data();
    double min = KIV_MAXD;
    double max = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!taking_part(mask, i)) continue;
        const double* f = data + static_cast<std::size_t>(i) * nobj;
        score[i] = 0.0;
        if (decided(f, nobj, xval, i, list, &score[i])) continue;
        double sum = 0.0;
        for_each_sample(path, f, xval, [&](int g, int c) { add_cell_term(path, g, c, sum); });
        score[i] = sum;
        if (sum > max) max = sum;
        if (sum < min) min = sum - 1;
    }
    const double range = max - min;
    for (int i = 0; i < n; ++i) {
        if (score[i] == KIV_VPATH_OUTSIDE) score[i] = KIV_vnorm(data + static_cast<std::size_t>(i) * nobj, nobj, 2);
        else if (score[i] != 0.0 && range != 0.0) score[i] = (score[i] - min) / range;
    }
    return n > 0 ? score[n - 1] : 0.0;
}

void KIV_VPath_update(KIV_VPath* path, const double* point, int delta, double xval) {
    if (above_ceiling(point, path->nobj, xval)) return;
    const int x = path->x;
    const int y = path->y;
    int* grid = path->grid.data();
    auto cell = [&](int g, int c) -> int& { return grid[static_cast<std::size_t>(g) * x + c]; };
    for_each_sample(path, point, xval, [&](int g, int c) {
        int& v = cell(g, c);
        v += delta;
        if (delta == -1) {
            // The highest path of the column left: the cell and the empty run below it are outside now.
            if (v == 0 && (g == 0 || cell(g - 1, c) == kOutsideCell)) {
                v = kOutsideCell;
                for (int r = g + 1; r < y && cell(r, c) == 0; ++r) cell(r, c) = kOutsideCell;
            }
        } else if (delta == 1) {
            // A path above the highest one: the outside cells below it become empty.
            if (v == 0) {
                v = 1;
                for (int r = g + 1; r < y && cell(r, c) == kOutsideCell; ++r) cell(r, c) = 0;
            }
        }
    });
}

void KIV_VPath_prune(KIV_VPath* path, const double* data, int* mask, int n, int target, double xval) {
    if (n - target <= 0) return;
    check_rows(path, n);
    for (int t = n - target; t > 0; --t) {
        KIV_VPath_run(path, data, mask, n, xval);
        KIV_VPath_contribution(path, data, mask, n, nullptr, xval);
        int worst = -1;
        KIV_dmax(&worst, path->contribution.data(), mask, n);
        if (worst < 0) return;  // no row left to remove
        mask[worst] = 0;
    }
}

void KIV_VPath_write(const KIV_VPath* path, const char* filename) {
    const bool to_stdout = std::strcmp(filename, "stdout") == 0;
    kiv::FilePtr owned;
    std::FILE* out = stdout;
    if (to_stdout) {
        std::fflush(stdout);
    } else {
        owned.reset(std::fopen(filename, "w"));
        if (!owned) kiv::fatalf(kiv::ErrorCategory::file, "Error to open file %s\n", filename);
        out = owned.get();
    }
    if (std::fprintf(out, "# %d %d\n", path->y, path->x) <= 0)
        kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", filename);
    for (int g = path->y - 1; g >= 0; --g) {
        const int* row = path->grid.data() + static_cast<std::size_t>(g) * path->x;
        for (int c = 0; c < path->x; ++c)
            if (std::fprintf(out, "%.2f ", static_cast<double>(row[c])) <= 0)
                kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", filename);
        if (std::fputc('\n', out) == EOF) kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", filename);
    }
    // A full disk shows only when the buffered rows reach the file.
    if (std::fflush(out) != 0 || std::ferror(out))
        kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", filename);
    if (owned && std::fclose(owned.release()) != 0)
        kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", filename);
}
