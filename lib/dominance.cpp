/*
 * Compares rows of numbers in which smaller is better, and builds selections and rankings on those
 * comparisons. The pairwise relations answer 1 for the first row, -1 for the second and 0 for
 * neither, so one can be passed to the constraint forms and to KIV_Dominance_ndset. The sorting
 * workspace needs KIV_NDSort_alloc before KIV_NDSort_run, which peels off one front after another
 * and can be repeated within the same capacity. The two ranking functions instead sort the rows by
 * each objective and combine the positions.
 */
#include <kiv/lib/dominance.h>

#include <cstddef>
#include <new>

#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>

namespace {

// Shared by the alpha relations: g is rebuilt from 0 on every call, so the
// result never depends on what the caller left in it.
int alpha_dominance(const double* a, const double* b, double* g, const double* A, int n) {
    // Each g[i] is the plain difference in component i plus the other differences weighted by row
    // i of A; the diagonal of A is not read. With a = (1, 5), b = (4, 4) and both other weights
    // 0.5, g is (-2.5, -0.5), so a wins although its second component is worse.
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
    // Equal rows meet both counts, and the order of the tests makes that 1.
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

// A single tie prevents a win: (1, 2) against (1, 3) gives 0 here but 1 in KIV_Dominance_strict.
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
    // The extra strict count makes equal rows give 0 instead of a win.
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

// Equal rows count as incomparable under a relation that gives 0 for them, such as the strict one,
// but not under the weak one.
int KIV_Dominance_incomparable(const double* a, const double* b, int n, KIV_Relation relation) {
    return relation(a, b, n) == 0 ? 1 : 0;
}

int KIV_Dominance_indifferent(const double* a, const double* b, int n) {
    for (int i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return 0;
    return 1;
}

// A constraint is violated only above 0, so a value of exactly 0 is feasible, as is an empty set
// of constraints.
int KIV_Dominance_feasible(const double* g, int ncon) {
    for (int k = 0; k < ncon; ++k)
        if (g[k] > 0) return 0;
    return 1;
}

// Violations are summed and slack does not offset them: (-5, 2) totals 2 and loses to (1, 0.5)
// with 1.5. Objectives decide only when both totals are 0; equal positive totals give 0.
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
    // Two infeasible rows are compared by their raw constraint values, satisfied ones included.
    // Under the strict relation (2, -5) and (1, -1) give 0, where the summed form would prefer the
    // second.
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
    // Each row is tested against all others, even those already found dominated, so the outcome
    // does not depend on row order.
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

namespace {

constexpr int kListPool = 10;

// Pareto dominance of row a over row b, as KIV_Dominance_strict.
bool pareto_dominates(const double* a, const double* b, int n) {
    bool better = false;
    for (int k = 0; k < n; ++k) {
        // Written as a negated <= so that a component that is not a number rules out dominance in
        // both directions.
        if (!(a[k] <= b[k])) return false;
        if (a[k] < b[k]) better = true;
    }
    return better;
}

template <typename Fill>
void allocate_or_fail(const char* message, Fill fill) {
    try {
        fill();
    } catch (const std::bad_alloc&) {
        kiv::fatal(message);
    }
}

}  // namespace

void KIV_NDSort_alloc(KIV_NDSort* nd, int cap) {
    KIV_NDSort_free(nd);
    // The extra list is for the empty front that ends the peeling: three rows that dominate one
    // another in a chain fill fronts 0 to 2, and front 3 is still cleared and read.
    const int lists = (cap > 0 ? cap : 0) + 1;
    allocate_or_fail("not enough memory", [&] { nd->ndom.assign(lists, 0); });
    allocate_or_fail("not enogh memory", [&] { nd->rank.assign(lists, 0); });
    allocate_or_fail("not enogh memory", [&] { nd->dom.resize(lists); });
    allocate_or_fail("not enogh memory", [&] { nd->front.resize(lists); });
    for (int i = 0; i < lists; ++i) {
        KIV_initList(&nd->dom[i], kListPool);
        KIV_initList(&nd->front[i], kListPool);
    }
    nd->nlists = lists;
    nd->nfront = 0;
}

// A null mask selects every row; rows left out keep whatever rank they had. The first pass records
// for each row whom it dominates and how many dominate it, and the second turns those counts into
// fronts.
void KIV_NDSort_run(KIV_NDSort* nd, const double* F, const int* mask, int n, int nobj) {
    // More rows than the workspace was made for would write past its lists.
    if (n > nd->nlists - 1)
        kiv::fatalf("Error, %d rows exceed the capacity %d of the non-dominated sorting.", n, nd->nlists - 1);
    auto selected = [mask](int i) { return mask == nullptr || mask[i] != 0; };
    auto row = [F, nobj](int i) { return F + static_cast<std::ptrdiff_t>(i) * nobj; };

    KIV_clear(&nd->front[0]);
    for (int p = 0; p < n; ++p) {
        if (!selected(p)) continue;
        nd->ndom[p] = 0;
        for (int q = 0; q < n; ++q) {
            if (q == p || !selected(q)) continue;
            if (pareto_dominates(row(p), row(q), nobj))
                KIV_queue(&nd->dom[p], q);
            else if (pareto_dominates(row(q), row(p), nobj))
                ++nd->ndom[p];
        }
        // The count is final here, because p has met every other selected row and no other row's
        // pass changes it.
        if (nd->ndom[p] == 0) {
            nd->rank[p] = 0;
            KIV_queue(&nd->front[0], p);
        }
    }

    int k = 0;
    while (nd->front[k].size > 0) {
        KIV_clear(&nd->front[k + 1]);
        for (const KIV_ListNode* member = nd->front[k].first; member != nullptr; member = member->next) {
            KIV_List* dominated = &nd->dom[member->value];
            // Emptying the list while reading it leaves it ready for the next run, which does not
            // clear it beforehand.
            while (dominated->size > 0) {
                const int q = KIV_dequeue(dominated);
                // A row joins the next front when its last dominator is peeled off. For (1, 1),
                // (2, 2), (3, 3) the counts 0, 1, 2 give ranks 0, 1, 2 and three fronts.
                if (--nd->ndom[q] == 0) {
                    nd->rank[q] = k + 1;
                    KIV_queue(&nd->front[k + 1], q);
                }
            }
        }
        ++k;
    }
    nd->nfront = k;
}

void KIV_NDSort_free(KIV_NDSort* nd) {
    *nd = KIV_NDSort{};
}

namespace {

// Calls visit(row, position) for every row in the ascending order of each
// objective; equal values keep ascending row order.
template <typename Visit>
void for_each_position(KIV_SortItem** items, const double* F, int n, int m, Visit visit) {
    for (int c = 0; c < m; ++c) {
        // The previous sort reordered the items, so row numbers and keys are both rewritten for
        // each objective.
        for (int i = 0; i < n; ++i) {
            items[i]->idx = i;
            items[i]->key = F[static_cast<std::ptrdiff_t>(i) * m + c];
        }
        KIV_stable_sort(items, n, KIV_compare_asc);
        for (int k = 1; k <= n; ++k) visit(static_cast<int>(items[k - 1]->idx), k);
    }
}

}  // namespace

// Positions start at 1. Rows (1, 9), (2, 3), (3, 5) take positions 1, 2, 3 and then 3, 1, 2, which
// sum to 4, 3, 5.
void KIV_rankingDominance_sum(double* out, KIV_SortItem** items, const double* F, int n, int m) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    for_each_position(items, F, n, m, [out](int i, int k) { out[i] += k; });
}

// Keeps each row's best position in any objective; the same three rows give 1, 1, 2. Without
// objectives the starting value remains.
void KIV_rankingDominance_min(double* out, KIV_SortItem** items, const double* F, int n, int m) {
    for (int i = 0; i < n; ++i) out[i] = KIV_MAXD;
    for_each_position(items, F, n, m, [out](int i, int k) {
        if (out[i] > k) out[i] = k;
    });
}
