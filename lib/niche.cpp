/*
 * Turns point sets into crowding figures, neighbour lists and a thinned selection, with nearly all
 * of it resting on one pattern: fill an array of sort items with (row, key), sort it, then read
 * the rows back in key order. The caller lends that item array, and each pass overwrites it. The
 * pruning chains the pieces through a KIV_KNN workspace, which must be allocated first: KIV_knn2
 * fills distances, neighbour lists and coincident rows once, then KIV_KNN_compare walks two lists
 * through KIV_KNN_get. The lists are not rebuilt as rows are dropped, because the mask hides those
 * rows during the walk.
 */
#include <kiv/lib/niche.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>

#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/vector.h>

namespace {

// An absolute Euclidean distance, so what counts as coincident depends on the scale of the
// coordinates.
constexpr double kCoincident = 0.000001;  // distances below this make two points one

// The cast comes before the product, so the offset is computed in ptrdiff_t and not in int.
const double* row_of(const double* X, int i, int dim) { return X + static_cast<std::ptrdiff_t>(i) * dim; }

int item_row(const KIV_SortItem* item) { return static_cast<int>(item->idx); }

void set_item(KIV_SortItem* item, int row, double key) {
    item->idx = row;
    item->key = key;
}

void sort_items(KIV_SortItem** items, int n) { KIV_stable_sort(items, n, KIV_compare_asc); }

// The node at position pos, walking from the nearer end; none when out of range.
const KIV_ListNode* node_at(const KIV_List* list, int pos) {
    // pos == size is an ordinary case: it is where a cursor stands after the last element.
    if (pos < 0 || pos >= list->size) return nullptr;
    const KIV_ListNode* node;
    // With size 10 and pos 7, 7 < 3 fails, so the walk starts at the last node and takes two steps
    // back instead of seven forward.
    if (pos < list->size - pos) {
        node = list->first;
        for (int i = 0; i < pos && node != nullptr; ++i) node = node->next;
    } else {
        node = list->last;
        for (int i = list->size - 1; i > pos && node != nullptr; --i) node = node->prev;
    }
    return node;
}

// One objective's pass of the crowding distance over the first `count` items,
// already filled with (row, value) and sorted.
void crowding_pass(double* cd, KIV_SortItem** items, int count, const double* F, int m, int c, double range) {
    // With one item both writes hit the same row, and with one or two items the loop below does
    // not run.
    cd[item_row(items[0])] = KIV_MAXD;
    cd[item_row(items[count - 1])] = KIV_MAXD;
    for (int k = count - 2; k >= 1; --k) {
        const int r = item_row(items[k]);
        // KIV_MAXD doubles as a mark: a row at the boundary of an earlier objective keeps it,
        // whatever its gap is here.
        if (cd[r] != KIV_MAXD) {
            const double next = F[static_cast<std::ptrdiff_t>(item_row(items[k + 1])) * m + c];
            const double prev = F[static_cast<std::ptrdiff_t>(item_row(items[k - 1])) * m + c];
            // For sorted values 1, 3, 7 and a range of 10 the middle row gains (7 - 1) / 10 = 0.6.
            // The range comes from the caller's bounds, not from the items.
            cd[r] += (next - prev) / range;
        }
    }
}

bool holds_extreme(const std::vector<int>& extremes, int row) {
    for (int e : extremes)
        if (e == row) return true;
    return false;
}

// Runs one allocation of the workspace, turning an exhausted heap into the
// module's message.
template <typename F>
void allocate(const char* message, F&& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        kiv::fatal(message);
    }
}

}  // namespace

void KIV_nicheCount(double* out, const double* X, int n, int dim, double alpha, double sigma) {
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const double d = KIV_vdist(row_of(X, i, dim), row_of(X, j, dim), dim);
            // With alpha 1 and sigma 0.5, a neighbour at distance 0.2 adds 1 - 0.4 = 0.6. A sigma
            // of zero or less never passes the test, so the division is not reached and the count
            // stays 0.
            if (d < sigma) sum += 1 - std::pow(d / sigma, alpha);
        }
        out[i] = sum;
    }
}

void KIV_crowdingDistance(double* cd, KIV_SortItem** items, const double* F, int n, const double* lower,
                          const double* upper, int m) {
    if (n <= 0) return;
    for (int j = 0; j < n; ++j) cd[j] = 0;
    for (int c = 0; c < m; ++c) {
        // The previous objective's sort left the items in another order, so they are refilled in
        // row order. Equal values then keep ascending rows, which settles which of them becomes a
        // boundary row.
        for (int j = 0; j < n; ++j) set_item(items[j], j, F[static_cast<std::ptrdiff_t>(j) * m + c]);
        sort_items(items, n);
        crowding_pass(cd, items, n, F, m, c, upper[c] - lower[c]);
    }
}

void KIV_crowdingDistance2(double* cd, KIV_SortItem** items, const double* F, const KIV_List* list,
                           const double* upper, const double* lower, int m) {
    const int count = list->size;
    if (count <= 0) return;
    for (int c = 0; c < m; ++c) {
        int j = 0;
        for (const KIV_ListNode* node = list->first; node != nullptr && j < count; node = node->next, ++j) {
            const int r = node->value;
            // The reset happens while the first objective is being filled, before any gap is
            // added, and touches listed rows only.
            if (c == 0) cd[r] = 0;
            set_item(items[j], r, F[static_cast<std::ptrdiff_t>(r) * m + c]);
        }
        sort_items(items, count);
        crowding_pass(cd, items, count, F, m, c, upper[c] - lower[c]);
    }
}

void KIV_wdist(double* out, const double* A, int nA, const double* W, int nW, double* work, int dim) {
    for (int i = 0; i < nA; ++i) {
        // Stays KIV_MAXD when there are no directions.
        double best = KIV_MAXD;
        for (int w = 0; w < nW; ++w) {
            KIV_vorth(work, row_of(W, w, dim), row_of(A, i, dim), dim);
            const double d = KIV_vnorm(work, dim, 2);
            if (d < best) best = d;
        }
        out[i] = best;
    }
}

void KIV_KNN_alloc(KIV_KNN* knn, int n, int dim) {
    if (n < 0 || dim < 0) kiv::fatalf("Error, invalid size %d x %d in KNN.", n, dim);
    // Drops what an earlier allocation left, so the same workspace can be set up again with
    // another size.
    KIV_KNN_free(knn);
    const std::size_t un = static_cast<std::size_t>(n);
    allocate("Error, not enogh memory in KNN.", [&] { knn->nbr.resize(un); });
    allocate("Error, not enough memory in KNN.", [&] {
        for (KIV_List& list : knn->nbr) KIV_initList(&list, n);
        KIV_initList(&knn->dup, n);
        knn->item_storage.resize(un);
        knn->items.resize(un);
        for (std::size_t i = 0; i < un; ++i) knn->items[i] = &knn->item_storage[i];
        // The product is taken in size_t: 50000 points need 2.5e9 entries, more than an int can
        // count.
        knn->D_storage.assign(un * un, 0.0);
        knn->D.resize(un);
        // Rows are pointers into one block, so D_storage must not be resized afterwards, and a
        // copied workspace would still point at the first one's storage.
        for (std::size_t i = 0; i < un; ++i) knn->D[i] = knn->D_storage.data() + i * un;
        knn->imin.assign(static_cast<std::size_t>(dim), 0);
        knn->imax.assign(static_cast<std::size_t>(dim), 0);
    });
    knn->dim = dim;
    knn->n = n;
}

void KIV_KNN_free(KIV_KNN* knn) {
    *knn = KIV_KNN{};
}

void KIV_knn(KIV_List* lists, KIV_SortItem** items, const double* X, int n, int dim, int k, int flag) {
    for (int i = 0; i < n; ++i) KIV_clear(&lists[i]);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) set_item(items[j], j, KIV_vdist(row_of(X, i, dim), row_of(X, j, dim), dim));
        sort_items(items, n);
        for (int pos = 0; pos < n && lists[i].size < k; ++pos) {
            const int r = item_row(items[pos]);
            // The point is recognised by its row, not by being first: if rows 0 and 1 coincide,
            // row 0 sorts ahead of row 1 in row 1's own order.
            if (flag == 0 && r == i) continue;
            KIV_queue(&lists[i], r);
        }
    }
}

void KIV_knn2(KIV_List* lists, KIV_List* dup, double** D, KIV_SortItem** items, const double* X, int n,
              int dim) {
    // Entries of an earlier call describe other points: start afresh.
    KIV_clear(dup);
    for (int i = 0; i < n; ++i) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; ++j) {
            const double d = KIV_vdist(row_of(X, i, dim), row_of(X, j, dim), dim);
            D[i][j] = d;
            D[j][i] = d;
            // Three coincident rows 0, 1, 2 queue 1, 2, 2: the first row is never queued, and a
            // later one can appear more than once.
            if (d < kCoincident) KIV_queue(dup, j);
        }
    }
    for (int i = 0; i < n; ++i) {
        KIV_clear(&lists[i]);
        for (int p = 0; p < n; ++p) set_item(items[p], p, D[i][p]);
        sort_items(items, n);
        for (int pos = 0; pos < n; ++pos) {
            const int r = item_row(items[pos]);
            if (r != i) KIV_queue(&lists[i], r);
        }
    }
}

int KIV_KNN_get(const KIV_List* lists, const int* mask, int* element, int* cursor, int p) {
    const KIV_List* list = &lists[p];
    // pos counts along with the node, so the caller can add one to the cursor and resume after the
    // element found.
    int pos = *cursor < 0 ? 0 : *cursor;
    for (const KIV_ListNode* node = node_at(list, pos); node != nullptr; node = node->next, ++pos) {
        if (mask == nullptr || mask[node->value] != 0) {
            *element = node->value;
            *cursor = pos;
            return 0;
        }
    }
    *element = -1;
    *cursor = list->size;
    return 1;
}

// Both points must have the same selection state. Each list then holds equally many selected
// entries, and one list ending before the other means that rule was broken, which the two messages
// report.
int KIV_KNN_compare(const KIV_List* lists, double* const* D, const int* mask, int p1, int p2, int n) {
    if (n <= 0) return 0;
    int i = 0;
    int j = 0;
    while (true) {
        int e1 = -1;
        int e2 = -1;
        // The two cursors move separately because unselected entries sit at different positions in
        // the two lists.
        const int none1 = KIV_KNN_get(lists, mask, &e1, &i, p1);
        const int none2 = KIV_KNN_get(lists, mask, &e2, &j, p2);
        // Both exhausted together: every distance matched, equally crowded.
        if (none1 != 0 && none2 != 0) return 0;
        if (none1 != 0) {
            kiv::messagef("Error inesperado e1 %d i %d p1 %d p2 %d \n", e1, i, p1, p2);
            KIV_lprint(&lists[p1]);
            KIV_lprint(&lists[p2]);
            return 1;
        }
        if (none2 != 0) {
            kiv::messagef("Error inesperado e2 %d j %d p2 %d p1 %d\n", e2, j, p2, p1);
            KIV_lprint(&lists[p2]);
            KIV_lprint(&lists[p1]);
            return -1;
        }
        // Distances 1, 2, 5 against 1, 3, 4 tie on the first and differ on the second: 2 < 3 makes
        // p1 the more crowded, and the third is not looked at.
        if (D[p1][e1] < D[p2][e2]) return 1;
        if (D[p1][e1] > D[p2][e2]) return -1;
        ++i;
        ++j;
        if (i >= n || j >= n) return 0;
    }
}

int KIV_KNN_prune(KIV_KNN* knn, int* mask, int target, const double* X, int n) {
    // Fewer points than allocated are fine, since D is reached through its row pointers.
    if (n > knn->n) kiv::fatalf("Error, %d points for a KNN workspace of %d.", n, knn->n);
    if (n < 0) n = 0;
    const int dim = knn->dim;
    KIV_knn2(knn->nbr.data(), &knn->dup, knn->D.data(), knn->items.data(), X, n, dim);

    int cnt = 0;
    for (int i = 0; i < n; ++i)
        if (mask[i] != 0) ++cnt;

    while (cnt > target && knn->dup.size > 0) {
        const int b = KIV_dequeue(&knn->dup);
        // A row can be queued twice, so only one still selected may lower the count.
        if (mask[b] != 0) {
            mask[b] = 0;
            --cnt;
        }
    }
    // Without a selected point there are no extreme rows to show or keep.
    if (cnt == 0) return 0;

    // Runs after the coincident rows are gone, so the extremes are rows still selected. They need
    // no update later, as the loop below never drops them.
    KIV_findmaxminBound(knn->imax.data(), knn->imin.data(), X, mask, n, dim);
    for (int c = 0; c < dim; ++c) {
        const int r = knn->imax[static_cast<std::size_t>(c)];
        kiv::messagef("max %d-%d: ", c, r);
        KIV_vprint(stdout, row_of(X, r, dim), dim, "MAX");
    }
    for (int c = 0; c < dim; ++c) {
        const int r = knn->imin[static_cast<std::size_t>(c)];
        kiv::messagef("min %d-%d: ", c, r);
        KIV_vprint(stdout, row_of(X, r, dim), dim, "MIN");
    }

    auto extreme = [&](int row) { return holds_extreme(knn->imax, row) || holds_extreme(knn->imin, row); };
    while (cnt > target) {
        int p = 0;
        while (p < n && (mask[p] == 0 || extreme(p))) ++p;
        // Only extreme points are left: they stay.
        if (p == n) break;
        for (int l = p + 1; l < n; ++l) {
            if (mask[l] == 0 || extreme(l)) continue;
            // On a tie p stays, so the lowest row among equally crowded points is the one dropped.
            // Each round compares afresh because the last removal changed which neighbours count.
            if (KIV_KNN_compare(knn->nbr.data(), knn->D.data(), mask, l, p, n) == 1) p = l;
        }
        mask[p] = 0;
        --cnt;
    }
    // In two dimensions with four different extreme rows and a target of 3, the loop stops with 4
    // selected.
    return cnt;
}

void KIV_kNN2(KIV_List* lists, KIV_SortItem** items, const double* X, int n, int dim) {
    const int K = 3 * dim;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (j == i)
                set_item(items[j], 0, KIV_MAXD);  // the point itself sorts last
            else
                set_item(items[j], j, KIV_vdist(row_of(X, i, dim), row_of(X, j, dim), dim));
        }
        sort_items(items, n);
        KIV_clear(&lists[i]);
        kiv::messagef("# d %f = \n", items[0]->key);
        // K is a multiple of 3, so this branch is taken only when dim is zero or less.
        if (K <= 1) {
            kiv::messagef("# ------- j %d\n", 0);
        } else {
            double y = 0;
            double best = 0;
            int cut = 0;
            // Fewer than 3*dim points: look at the distances there are.
            const int positions = K < n ? K : n;
            // When n is at most 3*dim, the last position is the point itself at KIV_MAXD. The jump
            // to it is normally the largest gap, so the cut keeps all the other points.
            for (int k = 1; k < positions; ++k) {
                const double e = items[k]->key;
                const double w = e - items[k - 1]->key;
                // y goes to the printed trace only; the cut does not depend on it.
                y = w - y;
                kiv::messagef("# d %f, w %f, y %f, k %d\n", e, w, y, k);
                // For dim 2 and distances 1, 1.1, 1.2, 3, 3.1, 3.2 the gap of 1.8 at k = 3 wins
                // and the first three rows are kept. Testing k >= dim leaves at least dim
                // neighbours whenever a cut is found; if no gap qualifies, cut stays 0 and the
                // list is empty.
                if (w > best && k != 1 && k >= dim) {
                    best = w;
                    cut = k;
                }
            }
            kiv::messagef("# ------- j %d\n", cut);
            // cut is at most n - 1, so the last item, the point itself under the placeholder row
            // 0, is not queued.
            for (int pos = 0; pos < cut; ++pos) {
                const int r = item_row(items[pos]);
                KIV_queue(&lists[i], r);
                kiv::messagef("# %f (%d)\n", items[pos]->key, r);
                kiv::messagef("#o ");
                KIV_vprint(stdout, row_of(X, r, dim), dim, nullptr);
            }
        }
        kiv::messagef("\n");
    }
    // Keep only mutual neighbours.
    for (int j = 0; j < n; ++j) {
        const KIV_ListNode* node = lists[j].first;
        while (node != nullptr) {
            // Read before the removal below, which may take this node out of the list.
            const KIV_ListNode* next = node->next;
            const int e = node->value;
            // Editing in place does not disturb later checks: e leaves list j only when j is not
            // in list e, so the pass over list e never asks about j.
            if (KIV_List_find(&lists[e], j) == 0) KIV_eliminateAt(&lists[j], nullptr, node->index);
            node = next;
        }
    }
}
