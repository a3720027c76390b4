#include "lib/dominance.h"

namespace {

// Shared by the alpha relations: g is rebuilt from 0 on every call, so the
// result never depends on what the caller left in it.
int alpha_dominance(const double* a, const double* b, double* g, const double* A, int n) {
    int p = 0;
    int q = 0;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) {
            const double t = (j == i) ? a[i] - b[i] : (a[j] - b[j]) * A[i * n + j];
            s += t;
        }
        g[i] = s;
        if (s > 0) ++p;
        if (s < 0) ++q;
    }
    if (p == 0 && q > 0) return 1;
    if (q == 0 && p > 0) return -1;
    return 0;
}

}  // namespace

// The counting forms below compare with <, <=, >, >= only, so a component
// that is not a number is counted on neither side.
int KIV_Dominance_weak(const double* a, const double* b, int n) {
    int le = 0;
    int ge = 0;
    for (int i = 0; i < n; ++i) {
        if (a[i] <= b[i]) ++le;
        if (a[i] >= b[i]) ++ge;
    }
    if (le == n || n <= 0) return 1;
    if (ge == n) return -1;
    return 0;
}

int KIV_Dominance_strong(const double* a, const double* b, int n) {
    int lt = 0;
    int gt = 0;
    for (int i = 0; i < n; ++i) {
        if (a[i] < b[i]) ++lt;
        if (a[i] > b[i]) ++gt;
    }
    if (lt == n || n <= 0) return 1;
    if (gt == n) return -1;
    return 0;
}

int KIV_Dominance_strict(const double* a, const double* b, int n) {
    int le = 0;
    int ge = 0;
    int lt = 0;
    int gt = 0;
    for (int i = 0; i < n; ++i) {
        if (a[i] <= b[i]) ++le;
        if (a[i] >= b[i]) ++ge;
        if (a[i] < b[i]) ++lt;
        if (a[i] > b[i]) ++gt;
    }
    if (le == n && lt > 0) return 1;
    if (ge == n && gt > 0) return -1;
    return 0;
}

int KIV_Dominance_alpha(const double* a, const double* b, double* g, const double* A, int n) {
    return alpha_dominance(a, b, g, A, n);
}

int KIV_Dominance_alpha2(const double* a, const double* b, double* g, const double* A, int n) {
    return alpha_dominance(a, b, g, A, n);
}

int KIV_Dominance_incomparable(const double* a, const double* b, int n, KIV_Relation relation) {
    return relation(a, b, n) == 0 ? 1 : 0;
}

int KIV_Dominance_indifferent(const double* a, const double* b, int n) {
    for (int i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return 0;
    return 1;
}

int KIV_Dominance_feasible(const double* g, int ncon) {
    for (int k = 0; k < ncon; ++k)
        if (g[k] > 0) return 0;
    return 1;
}

int KIV_Dominance_constraint(const double* a, const double* b, int n, const double* ga, const double* gb, int ncon,
                             KIV_Relation relation) {
    if (ncon <= 0) return relation(a, b, n);
    double va = 0.0;
    double vb = 0.0;
    for (int k = 0; k < ncon; ++k)
        if (ga[k] > 0) va += ga[k];
    for (int k = 0; k < ncon; ++k)
        if (gb[k] > 0) vb += gb[k];
    if (va == 0 && vb == 0) return relation(a, b, n);
    if (va == 0) return 1;
    if (vb == 0) return -1;
    if (vb > va) return 1;
    if (va > vb) return -1;
    return 0;
}

int KIV_Dominance_constraint2(const double* a, const double* b, int n, const double* ga, const double* gb,
                              int ncon, KIV_Relation relation) {
    if (ncon <= 0) return relation(a, b, n);
    const bool a_infeasible = KIV_Dominance_feasible(ga, ncon) == 0;
    const bool b_infeasible = KIV_Dominance_feasible(gb, ncon) == 0;
    if (a_infeasible && b_infeasible) return relation(ga, gb, ncon);
    if (a_infeasible) return -1;
    if (b_infeasible) return 1;
    return relation(a, b, n);
}

// Every relation is applied as given, the strong one included; the weak one
// is replaced by the strong one, since under weak dominance two equal rows
// would remove each other.
int KIV_Dominance_ndset(int* mask, const double* F, int n, int dim, KIV_Relation relation) {
    for (int i = 0; i < n; ++i) mask[i] = 0;
    const KIV_Relation rel = (relation == KIV_Dominance_weak) ? KIV_Dominance_strong : relation;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        bool dominated = false;
        for (int j = 0; j < n && !dominated; ++j)
            if (j != i && rel(F + static_cast<long>(j) * dim, F + static_cast<long>(i) * dim, dim) == 1)
                dominated = true;
        if (!dominated) {
            mask[i] = 1;
            ++count;
        }
    }
    return count;
}
