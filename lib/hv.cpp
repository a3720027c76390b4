// Exact hypervolume by dimension sweep: C. M. Fonseca, L. Paquete and
// M. López-Ibáñez, "An improved dimension-sweep algorithm for the hypervolume
// indicator", IEEE CEC 2006, pp. 1157-1163 (the 3-D base case sweeps a
// balanced tree; higher dimensions recurse on the last objective).
#include <kiv/lib/hv.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <kiv/lib/avl.h>
#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>

namespace {

// Objective index solved by the tree-based base case; the general recursion
// runs above it.
constexpr int stop_dimension = 2;

// One node per point that takes part, plus the head sentinel (coords null).
struct hv_node {
    const double* coords = nullptr;
    // Arrays of d links, one per objective, into circular lists sorted by that objective; the head
    // closes each list at both ends.
    hv_node** next = nullptr;
    hv_node** prev = nullptr;
    avl_node* tree_node = nullptr;
    // L >= 1: dominated in the projection onto objectives 0..L; 0: unknown.
    int skip_level = 0;
    // area[k] is the measure over objectives 0..k-1 of the points up to this one in list k;
    // volume[k] is what list k has swept below this point, without its own slab.
    double* area = nullptr;
    double* volume = nullptr;
};

// The single tree of the three-objective base case, alive during one
// top-level computation only.
std::unique_ptr<avl_tree> tree;

// The caller's line comes from the builtin rather than std::source_location,
// which clang cannot build against this standard library.
[[noreturn]] void unreachable(unsigned line = __builtin_LINE()) {
    std::fprintf(stderr, "hv.cpp:%u: unreachable condition! \n", line);
    std::fprintf(stderr, "This is a fault of the hypervolume code: please report it to the maintainers.\n");
    std::fflush(stderr);
    kiv::fatal("");
}

// Reads only the value coords points at now; the SweepLists constructor shifts coords before each
// sort, so one comparator serves every objective.
int compare_node(const void* a, const void* b) {
    const double x = *(*static_cast<const hv_node* const*>(a))->coords;
    const double y = *(*static_cast<const hv_node* const*>(b))->coords;
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

// The sweep lists of one computation and the blocks they live in.
class SweepLists {
public:
    // rows: the indices of the rows that take part.
    SweepLists(const double* data, const std::vector<int>& rows, int d)
        : n_(static_cast<int>(rows.size())) {
        const std::size_t slots = static_cast<std::size_t>(d) * static_cast<std::size_t>(n_ + 1);
        // The vectors get their final size before any address is taken; resizing one later would
        // leave the nodes' pointers dangling.
        nodes_.resize(n_ + 1);
        links_next_.resize(slots);
        links_prev_.resize(slots);
        area_.resize(slots);
        volume_.resize(slots);
        tree_nodes_.resize(n_ + 1);
        for (int i = 0; i <= n_; ++i) {
            hv_node& node = nodes_[i];
            const std::size_t off = static_cast<std::size_t>(i) * static_cast<std::size_t>(d);
            node.next = links_next_.data() + off;
            node.prev = links_prev_.data() + off;
            node.area = area_.data() + off;
            node.volume = volume_.data() + off;
            node.tree_node = &tree_nodes_[i];
        }
        head_ = &nodes_[0];
        for (int i = 0; i < n_; ++i) {
            nodes_[i + 1].skip_level = 0;
            // coords starts one past the row's end and steps back once per pass, so it stands on
            // objective k while list k is sorted. With d = 3 and row 2 it starts at data + 9,
            // sorts objective 2 at data + 8 and ends at data + 6, the row's start.
            nodes_[i + 1].coords = data + (static_cast<std::ptrdiff_t>(rows[i]) + 1) * d;
        }
        std::vector<hv_node*> order(n_);
        for (int k = d - 1; k >= 0; --k) {
            for (int i = 0; i < n_; ++i) {
                nodes_[i + 1].coords -= 1;
                order[i] = &nodes_[i + 1];
            }
            std::qsort(order.data(), order.size(), sizeof(hv_node*), compare_node);
            hv_node* last = head_;
            for (hv_node* p : order) {
                last->next[k] = p;
                p->prev[k] = last;
                last = p;
            }
            last->next[k] = head_;
            head_->prev[k] = last;
        }
        for (int i = 1; i <= n_; ++i) nodes_[i].tree_node->item = nodes_[i].coords;
    }

    hv_node* head() { return head_; }
    int size() const { return n_; }

private:
    int n_;
    std::vector<hv_node> nodes_;
    std::vector<hv_node*> links_next_;
    std::vector<hv_node*> links_prev_;
    std::vector<double> area_;
    std::vector<double> volume_;
    std::vector<avl_node> tree_nodes_;
    hv_node* head_ = nullptr;
};

void unlink_all(hv_node* p, int d) {
    for (int k = 0; k < d; ++k) {
        p->prev[k]->next[k] = p->next[k];
        p->next[k]->prev[k] = p->prev[k];
    }
}

// Removes every point that is not better than the reference point in every
// objective; returns how many points are left.
int filter(hv_node* head, int d, int count, const double* ref) {
    // Each list ascends, so the walk begins at the largest value and stops at the first one below
    // ref[k]: with ref[k] = 5 and values 1, 4, 5, 7 it drops 7 and 5. A dropped point leaves every
    // list, so no later objective counts it again.
    for (int k = 0; k < d && count > 0; ++k) {
        hv_node* p = head->prev[k];
        while (p != head && !(p->coords[k] < ref[k])) {
            hv_node* below = p->prev[k];
            unlink_all(p, d);
            --count;
            p = below;
        }
    }
    return count;
}

// List dim itself stays intact, because hv_recursive walks back up it, and p keeps its own links
// so that relink_point can restore it.
void remove_point(hv_node* p, int dim, double* bound) {
    for (int k = stop_dimension; k < dim; ++k) {
        p->prev[k]->next[k] = p->next[k];
        p->next[k]->prev[k] = p->prev[k];
    }
    // Stored areas and volumes in list k are relied on only below bound[k]. Removing a point that
    // counts makes those from its coordinate on stale, so the bound drops to it; a point dominated
    // in objectives 0..dim changes none of them.
    if (p->skip_level < dim)
        for (int k = stop_dimension; k < dim; ++k)
            if (p->coords[k] < bound[k]) bound[k] = p->coords[k];
}

// Points must return in the reverse order of their removal; only then are the neighbours p
// remembers its neighbours again.
void relink_point(hv_node* p, int dim) {
    for (int k = stop_dimension; k < dim; ++k) {
        p->prev[k]->next[k] = p;
        p->next[k]->prev[k] = p;
    }
}

// Sweeps objective 2 while the tree holds the staircase of objectives 0 and 1, where objective 0
// rises and objective 1 falls from node to node. dominator_height is the objective 2 value at
// which a point left the staircase, or ref[2] while it is on it; a later call uses it to rebuild
// the staircase at the bound instead of sweeping from the bottom.
double hv3(hv_node* head, const double* ref, double* bound) {
    avl_tree* t3 = tree.get();
    hv_node* last = head->prev[2];
    // The stored values of the last point still hold, so only the slab up to ref[2] is missing.
    if (bound[2] > last->coords[2]) return last->volume[2] + last->area[2] * (ref[2] - last->coords[2]);

    hv_node* p = head->next[2];
    if (p->coords[2] >= bound[2]) {
        p->tree_node->dominator_height = ref[2];
        p->area[2] = (ref[0] - p->coords[0]) * (ref[1] - p->coords[1]);
        p->volume[2] = 0;
        p->skip_level = 0;
    } else {
        // Resume at the first point still undominated just below the bound.
        while (p->tree_node->dominator_height < bound[2]) {
            p = p->next[2];
            if (p == head) unreachable();
        }
    }
    p->skip_level = 0;
    avl_insert_top(t3, p->tree_node);
    p->tree_node->dominator_height = ref[2];

    // Rebuild the projected front as it stood just below the bound.
    hv_node* q = p->next[2];
    while (q != head && q->coords[2] < bound[2]) {
        // Such a point was still on the staircase at the bound. Whatever dominated it is swept
        // again below, so its mark goes back to ref[2].
        if (q->tree_node->dominator_height >= bound[2]) {
            q->tree_node->dominator_height = ref[2];
            avl_node* t = nullptr;
            if (avl_search_closest(t3, q->coords, &t) <= 0)
                avl_insert_before(t3, t, q->tree_node);
            else
                avl_insert_after(t3, t, q->tree_node);
        }
        q = q->next[2];
    }

    hv_node* s = q->prev[2];
    double vol = s->volume[2];
    double area = s->area[2];
    vol += area * ((s->next[2] == head ? ref[2] : s->next[2]->coords[2]) - s->coords[2]);
    bound[2] = last->coords[2];

    for (q = s->next[2]; q != head; q = q->next[2]) {
        const double* x = q->coords;
        q->volume[2] = vol;
        // Ties in objective 2 give a height of zero: the staircase still changes, but no volume is
        // added.
        const double h = (q->next[2] == head ? ref[2] : q->next[2]->coords[2]) - x[2];
        if (q->skip_level >= 2) {
            vol += area * h;
            q->area[2] = area;
            continue;
        }
        avl_node* t = nullptr;
        const int r = avl_search_closest(t3, x, &t);
        // nxt is the staircase neighbour after x, with ref standing in past the end. A real
        // neighbour is no worse than x in objective 1, so objective 0 alone decides whether it
        // dominates x.
        const double* nxt = (r <= 0) ? t->item : (t->next != nullptr ? t->next->item : ref);
        if (nxt[0] <= x[0]) {
            // Dominated in the projection onto objectives 0 and 1.
            q->skip_level = 2;
            q->tree_node->dominator_height = x[2];
            q->area[2] = area;
            if (h > 0) vol += area * h;
            continue;
        }
        avl_node* tp;
        if (r <= 0) {
            avl_insert_before(t3, t, q->tree_node);
            tp = q->tree_node->prev;
        } else {
            avl_insert_after(t3, t, q->tree_node);
            tp = t;
        }
        q->tree_node->dominator_height = ref[2];

        const double* prv;
        // Dominated steps are taken off strip by strip before x's own strip is added. With ref
        // (10, 10), steps (2, 8) and (5, 6) and x = (4, 5), the area 26 loses (8 - 6) * (10 - 5) =
        // 10, then gains (8 - 5) * (10 - 4) = 18, giving 34.
        if (tp != nullptr && tp->item[0] >= x[0]) {
            // q dominates its predecessors up to the first with a smaller objective 0.
            const double* cur = tp->item;
            bool stopped = false;
            prv = ref;
            while (tp->prev != nullptr) {
                prv = tp->prev->item;
                area -= (prv[1] - cur[1]) * (nxt[0] - cur[0]);
                if (prv[0] < x[0]) {
                    stopped = true;
                    break;
                }
                cur = prv;
                avl_node* older = tp->prev;
                avl_unlink_node(t3, tp);
                tp->dominator_height = x[2];
                tp = older;
            }
            avl_unlink_node(t3, tp);
            tp->dominator_height = x[2];
            // No remaining step lies to the left, so the last strip reaches up to ref[1].
            if (!stopped) {
                area -= (ref[1] - cur[1]) * (nxt[0] - cur[0]);
                prv = ref;
            }
        } else if (tp != nullptr) {
            prv = tp->item;
        } else {
            prv = ref;
        }
        area += (prv[1] - x[1]) * (nxt[0] - x[0]);
        if (h > 0) vol += area * h;
        q->area[2] = area;
    }
    avl_clear_tree(t3);
    return vol;
}

// Volume over objectives 0..dim of the c linked points. Points come off the top of list dim until
// stored values can be reused, then return one at a time; each slab is the measure in the lower
// objectives, from a call for dim - 1, times the gap to the next point.
double hv_recursive(hv_node* head, int dim, int c, const double* ref, double* bound) {
    if (dim > stop_dimension) {
        // Marks below dim may come from calls on another set of points and are cleared; marks of
        // dim or more stay and spare a recursion.
        for (hv_node* p = head->prev[dim]; p != head; p = p->prev[dim])
            if (p->skip_level < dim) p->skip_level = 0;

        hv_node* p0 = head;
        hv_node* p1 = head->prev[dim];
        // Stops where p1's predecessor lies below bound[dim]. With bound 5 and values 1, 3, 5, 7
        // only 7 is removed, p1 is the point at 5, and the sweep resumes from the values stored at
        // 3. The very low starting bound leaves a single point.
        while (c > 1 && (p1->coords[dim] > bound[dim] || p1->prev[dim]->coords[dim] >= bound[dim])) {
            p0 = p1;
            remove_point(p0, dim, bound);
            p1 = p0->prev[dim];
            --c;
        }

        double vol;
        if (c > 1) {
            const hv_node* q = p1->prev[dim];
            vol = q->volume[dim] + q->area[dim] * (p1->coords[dim] - q->coords[dim]);
            if (p1->skip_level >= dim) {
                p1->area[dim] = q->area[dim];
            } else {
                p1->area[dim] = hv_recursive(head, dim - 1, c, ref, bound);
                if (p1->skip_level == dim - 1) p1->skip_level = dim;
            }
        } else {
            vol = 0;
            p1->area[0] = 1;
            // For a lone point area[k] is the product of its first k side lengths: sides 3, 2 and
            // 1 give 1, 3, 6, 6.
            for (int k = 1; k <= dim; ++k) p1->area[k] = p1->area[k - 1] * (ref[k - 1] - p1->coords[k - 1]);
        }
        p1->volume[dim] = vol;

        while (p0 != head) {
            vol += p1->area[dim] * (p0->coords[dim] - p1->coords[dim]);
            ++c;
            relink_point(p0, dim);
            if (p0->skip_level >= dim) {
                // Dominated in the lower projection: its stored values follow
                // from its predecessor in each list, no recursion needed.
                for (int k = stop_dimension; k < dim; ++k) {
                    const hv_node* r = p0->prev[k];
                    if (r == head) {
                        double a = 1;
                        for (int j = 0; j < k; ++j) a *= ref[j] - p0->coords[j];
                        p0->area[k] = a;
                        p0->volume[k] = 0;
                    } else {
                        p0->area[k] = r->area[k];
                        p0->volume[k] = r->volume[k] + r->area[k] * (p0->coords[k] - r->coords[k]);
                    }
                }
                p0->area[dim] = p1->area[dim];
            } else {
                // The returning point alters stored values from its coordinate on in the lower
                // lists, so the bounds must drop before the recursion reads them.
                for (int k = stop_dimension; k < dim; ++k)
                    if (p0->coords[k] < bound[k]) bound[k] = p0->coords[k];
                p0->area[dim] = hv_recursive(head, dim - 1, c, ref, bound);
                // The linked points come no later than p0 in objective dim, so being dominated in
                // objectives 0..dim-1 extends to dim.
                if (p0->skip_level == dim - 1) p0->skip_level = dim;
            }
            p1 = p0;
            p0 = p0->next[dim];
            p1->volume[dim] = vol;
        }
        bound[dim] = p1->coords[dim];
        return vol + p1->area[dim] * (ref[dim] - p1->coords[dim]);
    }
    if (dim == 2) return hv3(head, ref, bound);
    if (dim == 1) {
        // a is the least objective 0 so far. With ref (4, 4) and points (3, 1) and (1, 2), the
        // slabs are 1 * 1 and 3 * 2, in total 7.
        const hv_node* p1 = head->next[1];
        double a = p1->coords[0];
        double vol = 0;
        for (hv_node* p0 = p1->next[1]; p0 != head; p0 = p0->next[1]) {
            vol += (ref[0] - a) * (p0->coords[1] - p1->coords[1]);
            if (p0->coords[0] < a)
                a = p0->coords[0];
            else if (p0->skip_level == 0)
                p0->skip_level = 1;
            p1 = p0;
        }
        return vol + (ref[0] - a) * (ref[1] - p1->coords[1]);
    }
    if (dim == 0) {
        head->next[0]->skip_level = -1;
        return ref[0] - head->next[0]->coords[0];
    }
    unreachable();
}

// Frees the module tree however the computation ends.
struct TreeScope {
    TreeScope() { tree = avl_alloc_tree(compare_tree_asc, nullptr); }
    ~TreeScope() { tree.reset(); }
    TreeScope(const TreeScope&) = delete;
    TreeScope& operator=(const TreeScope&) = delete;
};

bool has_nan(const double* x, int d) {
    for (int k = 0; k < d; ++k)
        if (std::isnan(x[k])) return true;
    return false;
}

double compute(const double* data, const int* mask, int n, int d, const double* ref) {
    if (d < 0) d = 0;
    // A coordinate that is not a number is not better than the reference, so
    // such a row is left out like any other row outside the reference point.
    if (n <= 0 || has_nan(ref, d)) return 0;
    std::vector<int> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        if ((mask == nullptr || mask[i] != 0) && !has_nan(data + static_cast<std::ptrdiff_t>(i) * d, d))
            rows.push_back(i);
    if (rows.empty()) return 0;

    std::vector<double> bound(d, -KIV_MAXD);
    TreeScope scope;
    SweepLists lists(data, rows, d);
    hv_node* head = lists.head();
    const int m = filter(head, d, lists.size(), ref);
    if (m == 0) return 0;
    if (m == 1) {
        double v = 1;
        if (d > 0) {
            const double* x = head->next[0]->coords;
            for (int k = 0; k < d; ++k) v *= ref[k] - x[k];
        }
        return v;
    }
    return hv_recursive(head, d - 1, m, ref, bound.data());
}

}  // namespace

double KIV_hv2(const double* data, int n, const double* ref, int d) { return compute(data, nullptr, n, d, ref); }

double kiv::detail::hv_filter(const double* data, const int* mask, int n, int d, const double* ref) {
    return compute(data, mask, n, d, ref);
}

// Computes the volume once with all masked rows, then once more per masked row with that row
// switched off. For rows (3, 1) and (1, 2) and ref (4, 4), 7 - 6 and 7 - 3 give 1 and 4. A row
// outside the reference point is absent from both volumes and gets 0.
double KIV_hv2_contribution(double* contrib, const double* data, int* mask, int n, const double* ref, int d) {
    std::vector<int> all;
    if (mask == nullptr) {
        all.assign(n > 0 ? n : 0, 1);
        mask = all.data();
    }
    const double total = hv_filter(data, mask, n, d, ref);
    for (int i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            // This writes to the caller's array; the entry comes back as 1 whatever non-zero value
            // it held.
            mask[i] = 0;
            contrib[i] = total - hv_filter(data, mask, n, d, ref);
            mask[i] = 1;
        } else {
            contrib[i] = KIV_MAXD;
        }
    }
    return total;
}
