// The non-dominated sorting and filter as they were before the sweeps of 2 and
// 3 objectives and the filter's own divide and conquer: the baseline the
// benchmarks measure the library against, side by side in one run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include <kiv/lib/error.h>

namespace old_ndsort {

struct OldNDSort {
    int cap = 0;
    int nobj = 0;
    std::vector<double> pts;     // distinct rows in lexicographic order, row-major
    std::vector<int> order;      // selected rows, sorted lexicographically
    std::vector<int> uniq;       // uniq[row]: index of the row's distinct point
    std::vector<int> prank;      // rank of every distinct point
    std::vector<int> idx;        // index ranges the recursion splits and merges
    std::vector<int> tmp;        // scratch for partitions and merges
    std::vector<double> vals;    // scratch for medians
    std::vector<int> node_obj;   // trees of the many-objective sort
    std::vector<double> node_split;
    std::vector<int> node_left;
    std::vector<int> node_right;
    std::vector<int> bucket;
    std::vector<int> stack;
    std::vector<double> stair_key;  // staircase of the two-objective sweeps
    std::vector<int> stair_rank;
    bool filter = false;         // ranks only needed up to 1
};


// Below these sizes the quadratic comparison is faster than splitting.
constexpr int kBruteA = 64;
constexpr long kBruteB = 4096;
// Ranking: the trees beat the divide and conquer from 5 objectives on, and
// at 3 and 4 objectives on small sets. The filter keeps to the divide and
// conquer: a front with many equal values (a grid) defeats the trees' splits.
constexpr int kTreeObjectives = 5;
constexpr int kTreeSmallSet = 2000;

struct Ctx {
    const double* P;  // distinct points, row-major, lexicographic order
    int M;
    int* rank;
    int* tmp;
    double* vals;
    double* skey;
    int* srank;
    int cap;  // ranks beyond it are not needed (the filter needs 0 or 1)

    const double* row(int i) const { return P + static_cast<std::ptrdiff_t>(i) * M; }
    double at(int i, int k) const { return P[static_cast<std::ptrdiff_t>(i) * M + k]; }

    // a no worse than b in objectives lo..k.
    bool noWorse(int a, int b, int lo, int k) const {
        const double* x = row(a);
        const double* y = row(b);
        bool bad = false;
        for (int j = lo; j <= k; ++j) bad |= x[j] > y[j];
        return !bad;
    }

    void raise(int h, int r) {
        if (r > cap) r = cap;
        if (rank[h] < r) rank[h] = r;
    }

    // Merges the sorted ranges a[0..n1) and a[n1..n1+n2) in place.
    void merge(int* a, int n1, int n2) {
        if (n1 == 0 || n2 == 0 || a[n1 - 1] < a[n1]) return;
        std::merge(a, a + n1, a + n1, a + n1 + n2, tmp);
        std::copy(tmp, tmp + n1 + n2, a);
    }

    // Stable three-way split of a[0..n) by objective k against m; returns the
    // sizes of the parts below and equal to m.
    void split(int* a, int n, int k, double m, int* nless, int* nequal) {
        int l = 0;
        for (int i = 0; i < n; ++i)
            if (at(a[i], k) < m) tmp[l++] = a[i];
        int e = l;
        for (int i = 0; i < n; ++i)
            if (at(a[i], k) == m) tmp[e++] = a[i];
        int g = e;
        for (int i = 0; i < n; ++i)
            if (at(a[i], k) > m) tmp[g++] = a[i];
        std::copy(tmp, tmp + n, a);
        *nless = l;
        *nequal = e - l;
    }

    double median(const int* a, int n, const int* b, int nb, int k) {
        int t = 0;
        for (int i = 0; i < n; ++i) vals[t++] = at(a[i], k);
        for (int i = 0; i < nb; ++i) vals[t++] = at(b[i], k);
        std::nth_element(vals, vals + t / 2, vals + t);
        return vals[t / 2];
    }

    // Staircase: keys and ranks both strictly increasing; the rank at the last
    // key <= x is the highest rank among the pairs inserted with keys <= x.
    int slen = 0;
    int query(double x) const {
        const int p = static_cast<int>(std::upper_bound(skey, skey + slen, x) - skey);
        return p == 0 ? -1 : srank[p - 1];
    }
    void insert(double x, int r) {
        int p = static_cast<int>(std::upper_bound(skey, skey + slen, x) - skey);
        if (p > 0 && srank[p - 1] >= r) return;
        int q = p;
        while (q < slen && srank[q] <= r) ++q;
        if (p > 0 && skey[p - 1] == x) {
            srank[p - 1] = r;
        } else if (q > p) {
            skey[p] = x;
            srank[p] = r;
            ++p;
        } else {
            std::copy_backward(skey + p, skey + slen, skey + slen + 1);
            std::copy_backward(srank + p, srank + slen, srank + slen + 1);
            skey[p] = x;
            srank[p] = r;
            ++slen;
            return;
        }
        if (q > p) {
            std::copy(skey + q, skey + slen, skey + p);
            std::copy(srank + q, srank + slen, srank + p);
            slen -= q - p;
        }
    }

    void sweepA(const int* a, int n) {
        slen = 0;
        for (int i = 0; i < n; ++i) {
            const int s = a[i];
            const double x = at(s, 1);
            const int q = query(x);
            if (q >= 0) raise(s, q + 1);
            insert(x, rank[s]);
        }
    }

    void sweepB(const int* L, int nl, const int* H, int nh) {
        slen = 0;
        int i = 0;
        for (int j = 0; j < nh; ++j) {
            const int h = H[j];
            for (; i < nl && L[i] < h; ++i) insert(at(L[i], 1), rank[L[i]]);
            const int q = query(at(h, 1));
            if (q >= 0) raise(h, q + 1);
        }
    }

    void helperA(int* a, int n, int k) {
        if (n < 2) return;
        if (n <= kBruteA || k == 0) {
            for (int j = 1; j < n; ++j)
                for (int i = 0; i < j; ++i)
                    if (rank[a[i]] >= rank[a[j]] && noWorse(a[i], a[j], 1, k)) raise(a[j], rank[a[i]] + 1);
            return;
        }
        if (k == 1) {
            sweepA(a, n);
            return;
        }
        double lo = at(a[0], k), hi = lo;
        for (int i = 1; i < n; ++i) {
            const double v = at(a[i], k);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (lo == hi) {
            helperA(a, n, k - 1);
            return;
        }
        const double m = median(a, n, nullptr, 0, k);
        int nl = 0, ne = 0;
        split(a, n, k, m, &nl, &ne);
        int* L = a;
        int* E = a + nl;
        int* G = a + nl + ne;
        const int ng = n - nl - ne;
        helperA(L, nl, k);
        helperB(L, nl, E, ne, k - 1);
        helperA(E, ne, k - 1);
        merge(a, nl, ne);
        helperB(a, nl + ne, G, ng, k - 1);
        helperA(G, ng, k);
        merge(a, nl + ne, ng);
    }

    void helperB(int* L, int nl, int* H, int nh, int k) {
        if (nl == 0 || nh == 0) return;
        if (static_cast<long>(nl) * nh <= kBruteB || nl == 1 || nh == 1) {
            for (int j = 0; j < nh; ++j) {
                const int h = H[j];
                if (rank[h] >= cap) continue;
                for (int i = 0; i < nl; ++i)
                    if (rank[L[i]] >= rank[h] && noWorse(L[i], h, 0, k)) raise(h, rank[L[i]] + 1);
            }
            return;
        }
        if (k == 1) {
            sweepB(L, nl, H, nh);
            return;
        }
        double lmin = at(L[0], k), lmax = lmin, hmin = at(H[0], k), hmax = hmin;
        for (int i = 1; i < nl; ++i) {
            const double v = at(L[i], k);
            lmin = std::min(lmin, v);
            lmax = std::max(lmax, v);
        }
        for (int i = 1; i < nh; ++i) {
            const double v = at(H[i], k);
            hmin = std::min(hmin, v);
            hmax = std::max(hmax, v);
        }
        if (lmin > hmax) return;
        if (lmax <= hmin) {
            helperB(L, nl, H, nh, k - 1);
            return;
        }
        const double m = median(L, nl, H, nh, k);
        int l1 = 0, l2 = 0, h1 = 0, h2 = 0;
        split(L, nl, k, m, &l1, &l2);
        split(H, nh, k, m, &h1, &h2);
        const int l3 = nl - l1 - l2;
        const int h3 = nh - h1 - h2;
        helperB(L, l1, H, h1, k);
        helperB(L + l1 + l2, l3, H + h1 + h2, h3, k);
        merge(L, l1, l2);
        merge(H + h1, h2, h3);
        helperB(L, l1 + l2, H + h1, h2 + h3, k - 1);
        merge(L, l1 + l2, l3);
        merge(H, h1, h2 + h3);
    }
};

// Many objectives: the efficient non-dominated sort with one non-dominated
// tree per front (ENS-NDT; P. Gustavsson, A. Syberfeldt, "A new algorithm using
// the non-dominated tree to improve non-dominated sorting", Evolutionary
// Computation 26(1), 2018). The distinct points are taken in lexicographic
// order, so only fronts already built can dominate the next one; its front is
// found by binary search over the fronts (front f dominating a point implies
// that every front before f does). A tree splits its buckets on objectives
// 1..M-1 in turn: the right subtree holds values >= the split and can only
// dominate a point whose value is >= the split too.
struct Tree {
    const double* P;
    int M;
    int* obj;       // per node: split objective, or -1 for a leaf
    double* split;  // per node: split value
    int* left;      // per node: left child; a leaf: its count
    int* right;
    int* bucket;    // kBucket points per node
    int* stack;
    double* vals;
    int nodes = 0;

    static constexpr int kBucket = 16;

    const double* row(int i) const { return P + static_cast<std::ptrdiff_t>(i) * M; }

    int leaf() {
        const int n = nodes++;
        obj[n] = -1;
        left[n] = 0;
        return n;
    }

    bool dominated(int root, int u) const {
        const double* y = row(u);
        int top = 0;
        stack[top++] = root;
        while (top > 0) {
            const int n = stack[--top];
            if (obj[n] < 0) {
                const int* b = bucket + static_cast<std::ptrdiff_t>(n) * kBucket;
                for (int i = 0; i < left[n]; ++i) {
                    const double* x = row(b[i]);
                    bool bad = false;
                    for (int j = 1; j < M; ++j) bad |= x[j] > y[j];
                    if (!bad) return true;
                }
                continue;
            }
            if (y[obj[n]] >= split[n]) stack[top++] = right[n];
            stack[top++] = left[n];
        }
        return false;
    }

    void insert(int root, int u, int depth0) {
        int n = root;
        int depth = depth0;
        while (obj[n] >= 0) {
            n = row(u)[obj[n]] < split[n] ? left[n] : right[n];
            ++depth;
        }
        int* b = bucket + static_cast<std::ptrdiff_t>(n) * kBucket;
        if (left[n] < kBucket) {
            b[left[n]++] = u;
            return;
        }
        // Split the full bucket and u at a value that leaves both sides
        // non-empty; the points of one front differ in some objective above 0.
        int pts[kBucket + 1];
        std::copy(b, b + kBucket, pts);
        pts[kBucket] = u;
        for (int t = 0; t < M - 1; ++t) {
            const int j = 1 + (depth + t) % (M - 1);
            for (int i = 0; i <= kBucket; ++i) vals[i] = row(pts[i])[j];
            std::sort(vals, vals + kBucket + 1);
            double v = vals[(kBucket + 1) / 2];
            if (v == vals[0]) {
                const double* above = std::upper_bound(vals, vals + kBucket + 1, vals[0]);
                if (above == vals + kBucket + 1) continue;
                v = *above;
            }
            const int l = leaf();
            const int r = leaf();
            obj[n] = j;
            split[n] = v;
            left[n] = l;
            right[n] = r;
            for (int i = 0; i <= kBucket; ++i) {
                const int c = row(pts[i])[j] < v ? l : r;
                bucket[static_cast<std::ptrdiff_t>(c) * kBucket + left[c]++] = pts[i];
            }
            // One side may still hold every point but one (the split then
            // repeats on the next insertion there): never more than kBucket.
            return;
        }
    }
};

template <typename Fill>
inline void allocate_or_fail(Fill fill) {
    try {
        fill();
    } catch (const std::bad_alloc&) {
        kiv::fatal("not enough memory");
    }
}

inline bool has_nan(const double* x, int m) {
    for (int k = 0; k < m; ++k)
        if (std::isnan(x[k])) return true;
    return false;
}

// Ranks (capped at cap) of the selected rows into rank; returns the number of
// fronts.
inline int sort_rows(OldNDSort* s, int* rank, const double* F, const int* mask, int n, int nobj, int cap) {
    if (n > s->cap)
        kiv::fatalf("Error, %d rows exceed the capacity %d of the non-dominated sorting.", n, s->cap);
    if (nobj > s->nobj)
        kiv::fatalf("Error, %d objectives exceed the %d of the non-dominated sorting.", nobj, s->nobj);
    const int M = nobj > 0 ? nobj : 0;
    auto row = [F, M](int i) { return F + static_cast<std::ptrdiff_t>(i) * M; };
    int fronts = 0;
    int m = 0;
    for (int i = 0; i < n; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        fronts = 1;
        // Rows with a NaN are comparable with none: rank 0.
        if (M == 0 || has_nan(row(i), M))
            rank[i] = 0;
        else
            s->order[m++] = i;
    }
    if (m == 0) return fronts;

    int* order = s->order.data();
    std::sort(order, order + m, [&](int a, int b) {
        const double* x = row(a);
        const double* y = row(b);
        for (int k = 0; k < M; ++k) {
            if (x[k] < y[k]) return true;
            if (x[k] > y[k]) return false;
        }
        return a < b;
    });
    int u = 0;
    double* P = s->pts.data();
    for (int i = 0; i < m; ++i) {
        const double* x = row(order[i]);
        if (i == 0 || !std::equal(x, x + M, P + static_cast<std::ptrdiff_t>(u - 1) * M)) {
            std::copy(x, x + M, P + static_cast<std::ptrdiff_t>(u) * M);
            ++u;
        }
        s->uniq[order[i]] = u - 1;
    }

    int* pr = s->prank.data();
    std::fill(pr, pr + u, 0);
    if (M == 1) {
        for (int i = 0; i < u; ++i) pr[i] = std::min(i, cap);
    } else {
        if (cap > 1 && (M >= kTreeObjectives || (M >= 3 && u <= kTreeSmallSet))) {
            Tree t{P, M, s->node_obj.data(), s->node_split.data(), s->node_left.data(), s->node_right.data(),
                   s->bucket.data(), s->stack.data(), s->vals.data()};
            int* roots = s->idx.data();
            int nf = 0;
            for (int p = 0; p < u; ++p) {
                int lo = 0, hi = nf;
                while (lo < hi) {
                    const int mid = (lo + hi) / 2;
                    if (t.dominated(roots[mid], p))
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                pr[p] = std::min(lo, cap);
                if (lo >= cap) continue;  // a capped rank: never needed as a dominator
                if (lo == nf) roots[nf++] = t.leaf();
                t.insert(roots[lo], p, 0);
            }
        } else {
            Ctx c{P, M, pr, s->tmp.data(), s->vals.data(), s->stair_key.data(), s->stair_rank.data(), cap};
            int* a = s->idx.data();
            for (int i = 0; i < u; ++i) a[i] = i;
            c.helperA(a, u, M - 1);
        }
    }
    for (int i = 0; i < m; ++i) {
        const int r = pr[s->uniq[order[i]]];
        rank[order[i]] = r;
        fronts = std::max(fronts, r + 1);
    }
    return fronts;
}


inline void release(OldNDSort* s) {
    std::vector<double>().swap(s->pts);
    std::vector<int>().swap(s->order);
    std::vector<int>().swap(s->uniq);
    std::vector<int>().swap(s->prank);
    std::vector<int>().swap(s->idx);
    std::vector<int>().swap(s->tmp);
    std::vector<double>().swap(s->vals);
    std::vector<int>().swap(s->node_obj);
    std::vector<double>().swap(s->node_split);
    std::vector<int>().swap(s->node_left);
    std::vector<int>().swap(s->node_right);
    std::vector<int>().swap(s->bucket);
    std::vector<int>().swap(s->stack);
    std::vector<double>().swap(s->stair_key);
    std::vector<int>().swap(s->stair_rank);
    s->cap = 0;
    s->nobj = 0;
}

inline void alloc(OldNDSort* s, int maxpoints, int nobj) {
    release(s);
    const int n = maxpoints > 0 ? maxpoints : 0;
    const int m = nobj > 0 ? nobj : 0;
    allocate_or_fail([&] {
        s->pts.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(m), 0.0);
        s->order.assign(n, 0);
        s->uniq.assign(n, 0);
        s->prank.assign(n, 0);
        s->idx.assign(n, 0);
        s->tmp.assign(n, 0);
        s->vals.assign(std::max(n, 32), 0.0);
        // At most one root per front and two nodes per split, one split per point.
        const std::size_t nodes = 3 * static_cast<std::size_t>(n) + 1;
        s->node_obj.assign(nodes, 0);
        s->node_split.assign(nodes, 0.0);
        s->node_left.assign(nodes, 0);
        s->node_right.assign(nodes, 0);
        s->bucket.assign(nodes * 16, 0);
        s->stack.assign(nodes, 0);
        s->stair_key.assign(n + 1, 0.0);
        s->stair_rank.assign(n + 1, 0);
    });
    s->cap = n;
    s->nobj = m;
}


inline int run(OldNDSort* s, int* rank, const double* F, const int* mask, int n, int nobj) {
    return sort_rows(s, rank, F, mask, n, nobj, s->cap);
}

inline int filter(OldNDSort* s, int* mask, const double* F, int n, int nobj) {
    sort_rows(s, mask, F, nullptr, n, nobj, 1);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        mask[i] = mask[i] == 0 ? 1 : 0;
        count += mask[i];
    }
    return count;
}

}  // namespace old_ndsort
