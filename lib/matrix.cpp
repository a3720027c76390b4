/*
 * Inverts square matrices by factoring them into two triangles and solving for one unit vector
 * after another; a printer and a plain matrix product stand beside that. Matrices are row-major
 * arrays owned by the caller. KIV_minverse picks one of four factorizations, passes the triangles
 * through forwardsubstitution and then backsubstitution for each column, and stores every solution
 * as a column of the result. Nothing is kept between calls, and the functions that can fail return
 * 0 for success and 1 for failure.
 */
#include <kiv/lib/matrix.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <kiv/lib/error.h>

namespace {

// The cast comes before the product, so the index is computed in long: with 64-bit long, i = n =
// 50000 gives 2500000000, which an int cannot hold.
inline long at(int i, int j, int n) { return static_cast<long>(i) * n + j; }

}  // namespace

void KIV_mprint(std::FILE* stream, const char* title, const double* M, int rows, int cols) {
    if (stream == nullptr) stream = stdout;
    if (title != nullptr) std::fprintf(stream, "\n%s [%d x %d] =\n", title, rows, cols);
    for (int i = 0; i < rows; ++i) {
        std::fprintf(stream, "\n  ");
        for (int j = 0; j < cols; ++j) std::fprintf(stream, "%+.5f ", M[at(i, j, cols)]);
    }
    std::fprintf(stream, "\n");
}

// C is n x p from A (n x m) and B (m x p). C must not overlap A or B, whose entries are still read
// after the first results are stored.
void KIV_matmul(double* C, const double* A, const double* B, int n, int m, int p) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < p; ++j) {
            double sum = 0.0;
            for (int k = 0; k < m; ++k) sum += A[at(i, k, m)] * B[at(k, j, p)];
            C[at(i, j, p)] = sum;
        }
    }
}

// Row-by-row elimination without row exchanges, so [[0,1],[1,0]] fails although it has an inverse.
// `block` only groups the loop; rows still run from 0 to n-1 and the result is the same for any
// value.
int kiv::detail::lu(double* L, double* U, const double* A, int n, int block) {
    if (block < 1) block = 1;
    int errors = 0;
    // Rows are taken in blocks; within a row every entry is computed after the
    // entries it uses, and the fixed entries (unit diagonal, zero triangles)
    // are written last so that A may share storage with L or U.
    for (int ib = 0; ib < n; ib += block) {
        const int iend = std::min(n, ib + block);
        for (int i = ib; i < iend; ++i) {
            for (int j = 0; j < i; ++j) {
                double sum = 0.0;
                for (int k = 0; k < j; ++k) sum += L[at(i, k, n)] * U[at(k, j, n)];
                const double d = U[at(j, j, n)];
                // Only pivots with a row below them are tested here. For [[4,3],[8,6]] the last
                // pivot is 6 - 2*3 = 0, yet lu returns 0 and backsubstitution reports the failure.
                if (d == 0.0) {
                    kiv::messagef("Error. Elemento de la diagonal %d es cero en matriz U.\n", j);
                    ++errors;
                }
                L[at(i, j, n)] = (A[at(i, j, n)] - sum) / d;
            }
            for (int j = i; j < n; ++j) {
                double sum = 0.0;
                for (int k = 0; k < i; ++k) sum += L[at(i, k, n)] * U[at(k, j, n)];
                U[at(i, j, n)] = A[at(i, j, n)] - sum;
            }
            // In a shared array the diagonal belongs to U and L's ones are implied. Such an array
            // cannot serve as L in forwardsubstitution, which divides by the stored diagonal.
            if (L != U) {
                L[at(i, i, n)] = 1.0;
                for (int j = i + 1; j < n; ++j) L[at(i, j, n)] = 0.0;
                for (int j = 0; j < i; ++j) U[at(i, j, n)] = 0.0;
            }
        }
    }
    if (errors > 0) {
        KIV_mprint(stdout, "Factorizacion A", A, n, n);
        KIV_mprint(stdout, "Factorizacion U", U, n, n);
        return 1;
    }
    return 0;
}

// Touches only the three central diagonals, so the caller must have zeroed the rest of L and U
// before a substitution reads the full triangles. For [[2,1],[1,2]] the multiplier is 0.5 and the
// second pivot 2 - 0.5*1 = 1.5.
int kiv::detail::luT(double* L, double* U, const double* A, int n) {
    for (int i = 0; i < n; ++i) {
        double d = A[at(i, i, n)];
        if (i > 0) d -= L[at(i, i - 1, n)] * U[at(i - 1, i, n)];
        U[at(i, i, n)] = d;
        if (L != U) L[at(i, i, n)] = 1.0;
        if (i < n - 1) {
            U[at(i, i + 1, n)] = A[at(i, i + 1, n)];
            if (d == 0.0) return 1;
            L[at(i + 1, i, n)] = A[at(i + 1, i, n)] / d;
        }
    }
    return 0;
}

// Reads only the lower triangle of A; symmetry is assumed, not checked.
int kiv::detail::cholesky(double* L, double* Lt, const double* A, int n, int block) {
    if (block < 1) block = 1;
    int errors = 0;
    for (int ib = 0; ib < n; ib += block) {
        const int iend = std::min(n, ib + block);
        for (int i = ib; i < iend; ++i) {
            for (int j = 0; j < i; ++j) {
                double sum = 0.0;
                for (int k = 0; k < j; ++k) sum += L[at(i, k, n)] * L[at(j, k, n)];
                const double v = (A[at(i, j, n)] - sum) / L[at(j, j, n)];
                L[at(i, j, n)] = v;
                Lt[at(j, i, n)] = v;
            }
            double sum = 0.0;
            for (int k = 0; k < i; ++k) sum += L[at(i, k, n)] * L[at(i, k, n)];
            const double radicand = A[at(i, i, n)] - sum;
            // The negated test also counts a NaN. For [[1,2],[2,1]] the second radicand is 1 - 2*2
            // = -3.
            if (!(radicand > 0.0)) ++errors;
            const double d = std::sqrt(radicand);
            L[at(i, i, n)] = d;
            Lt[at(i, i, n)] = d;
            if (L != Lt) {
                for (int j = i + 1; j < n; ++j) L[at(i, j, n)] = 0.0;
                for (int j = 0; j < i; ++j) Lt[at(i, j, n)] = 0.0;
            }
        }
    }
    if (errors > 0) {
        kiv::messagef("Error, matriz no es positiva definida.\n");
        return 1;
    }
    return 0;
}

int kiv::detail::choleskyT(double* L, double* Lt, const double* A, int n) {
    for (int i = 0; i < n; ++i) {
        double r = A[at(i, i, n)];
        if (i > 0) {
            const double l = L[at(i, i - 1, n)];
            r -= l * l;
        }
        const double d = std::sqrt(r);
        L[at(i, i, n)] = d;
        Lt[at(i, i, n)] = d;
        // A negative radicand gives no real factor either: fail on it too
        // instead of carrying a NaN into the solution.
        if (!(d > 0.0)) return 1;
        if (i < n - 1) {
            const double v = A[at(i + 1, i, n)] / d;
            L[at(i + 1, i, n)] = v;
            Lt[at(i, i + 1, n)] = v;
        }
    }
    return 0;
}

// x may be the same array as b, since b[i] is read before x[i] is written and only finished
// entries of x are used.
int kiv::detail::forwardsubstitution(double* x, const double* L, const double* b, int n) {
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < i; ++k) sum += L[at(i, k, n)] * x[k];
        const double d = L[at(i, i, n)];
        if (d == 0.0) {
            kiv::messagef("error\n");
            return 1;
        }
        x[i] = (b[i] - sum) / d;
    }
    return 0;
}

int kiv::detail::backsubstitution(double* x, const double* U, const double* y, int n) {
    for (int i = n - 1; i >= 0; --i) {
        double sum = 0.0;
        for (int k = i + 1; k < n; ++k) sum += U[at(i, k, n)] * x[k];
        const double d = U[at(i, i, n)];
        if (d == 0.0) {
            kiv::messagef("error\n");
            return 1;
        }
        x[i] = (y[i] - sum) / d;
    }
    return 0;
}

int KIV_minverse(double* Ainv, const double* A, int n, int block, int cholesky_flag, int tridiagonal) {
    if (n <= 0) return 0;
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const std::size_t nv = static_cast<std::size_t>(n);
    // The zero fill matters: luT and choleskyT leave everything off their diagonals unwritten.
    std::vector<double> work(2 * nn + 3 * nv, 0.0);
    double* L = work.data();
    double* U = L + nn;
    double* e = U + nn;
    double* y = e + nv;
    double* x = y + nv;

    int failed;
    if (cholesky_flag != 0) failed = tridiagonal != 0 ? choleskyT(L, U, A, n) : cholesky(L, U, A, n, block);
    else failed = tridiagonal != 0 ? luT(L, U, A, n) : lu(L, U, A, n, block);
    if (failed != 0) {
        kiv::messagef("Error, matriz no invertible.\n");
        KIV_mprint(stdout, "A", A, n, n);
        return 1;
    }

    bool error = false;
    // Solves A x = e_c as L y = e_c, then U x = y. The solves read only the factors in work, so
    // Ainv may be A itself; after a failure here its contents are not a usable inverse.
    for (int c = 0; c < n && !error; ++c) {
        std::fill(e, e + n, 0.0);
        e[c] = 1.0;
        if (forwardsubstitution(y, L, e, n) != 0) {
            kiv::messagef("-------error\n");
            error = true;
        }
        if (backsubstitution(x, U, y, n) != 0) {
            kiv::messagef("-------error\n");
            error = true;
        }
        for (int i = 0; i < n; ++i) Ainv[at(i, c, n)] = x[i];
    }
    if (error) {
        kiv::messagef("Error, matriz no invertible.\n");
        KIV_mprint(stdout, "A", A, n, n);
        return 1;
    }
    return 0;
}
