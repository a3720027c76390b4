// Non-dominated sorting by divide and conquer on the objectives:
//   M. T. Jensen, "Reducing the run-time complexity of multiobjective EAs: the
//   NSGA-II and other algorithms", IEEE TEC 7(5), 2003;
//   F.-A. Fortin, S. Grenier, M. Parizeau, "Generalizing the improved run-time
//   complexity algorithm for non-dominated sorting", GECCO 2013;
//   M. Buzdalov, A. Shalyto, "A provably asymptotically fast version of the
//   generalized Jensen algorithm for non-dominated sorting", PPSN XIII, 2014.
//
// The distinct rows are sorted lexicographically, so a point can only be
// dominated by points before it. helperA(S, k) ranks the points of S among
// themselves on objectives 0..k, knowing that within S an earlier point is
// no worse than a later one in the objectives above k; helperB(L, H, k) raises
// the ranks of H by the final ranks of L, knowing that every point of L is no
// worse than every point of H above k. Both split at the median of objective
// k; at k = 1 a sweep in lexicographic order with a staircase of (objective
// 1, rank) pairs finishes the work. Every call leaves its index ranges sorted
// (index order is lexicographic order), so one scratch array serves all levels.
#include <kiv/lib/ndsort.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include <kiv/lib/error.h>

namespace {

// Below these sizes the quadratic comparison is faster than splitting.
constexpr int kBruteA = 64;
constexpr long kBruteB = 4096;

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

template <typename Fill>
void allocate_or_fail(Fill fill) {
    try {
        fill();
    } catch (const std::bad_alloc&) {
        kiv::fatal("not enough memory");
    }
}

bool has_nan(const double* x, int m) {
    for (int k = 0; k < m; ++k)
        if (std::isnan(x[k])) return true;
    return false;
}

// Ranks (capped at cap) of the selected rows into rank; returns the number of
// fronts.
int sort_rows(KIV_FastNDSort* s, int* rank, const double* F, const int* mask, int n, int nobj, int cap) {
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
        Ctx c{P, M, pr, s->tmp.data(), s->vals.data(), s->stair_key.data(), s->stair_rank.data(), cap};
        int* a = s->idx.data();
        for (int i = 0; i < u; ++i) a[i] = i;
        c.helperA(a, u, M - 1);
    }
    for (int i = 0; i < m; ++i) {
        const int r = pr[s->uniq[order[i]]];
        rank[order[i]] = r;
        fronts = std::max(fronts, r + 1);
    }
    return fronts;
}

}  // namespace

void KIV_FastNDSort_alloc(KIV_FastNDSort* s, int maxpoints, int nobj) {
    KIV_FastNDSort_free(s);
    const int n = maxpoints > 0 ? maxpoints : 0;
    const int m = nobj > 0 ? nobj : 0;
    allocate_or_fail([&] {
        s->pts.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(m), 0.0);
        s->order.assign(n, 0);
        s->uniq.assign(n, 0);
        s->prank.assign(n, 0);
        s->idx.assign(n, 0);
        s->tmp.assign(n, 0);
        s->vals.assign(n, 0.0);
        s->stair_key.assign(n + 1, 0.0);
        s->stair_rank.assign(n + 1, 0);
    });
    s->cap = n;
    s->nobj = m;
}

void KIV_FastNDSort_free(KIV_FastNDSort* s) {
    std::vector<double>().swap(s->pts);
    std::vector<int>().swap(s->order);
    std::vector<int>().swap(s->uniq);
    std::vector<int>().swap(s->prank);
    std::vector<int>().swap(s->idx);
    std::vector<int>().swap(s->tmp);
    std::vector<double>().swap(s->vals);
    std::vector<double>().swap(s->stair_key);
    std::vector<int>().swap(s->stair_rank);
    s->cap = 0;
    s->nobj = 0;
}

int KIV_FastNDSort_run(KIV_FastNDSort* s, int* rank, const double* F, const int* mask, int n, int nobj) {
    return sort_rows(s, rank, F, mask, n, nobj, s->cap);
}

int KIV_FastNDSort_filter(KIV_FastNDSort* s, int* mask, const double* F, int n, int nobj) {
    sort_rows(s, mask, F, nullptr, n, nobj, 1);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        mask[i] = mask[i] == 0 ? 1 : 0;
        count += mask[i];
    }
    return count;
}
