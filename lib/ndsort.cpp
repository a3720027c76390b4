// Non-dominated sorting and filtering.
//
// Divide and conquer on the objectives:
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
//
// The filter from four objectives on is Kung, Luccio and Preparata's maxima
// divide and conquer in the same frame (H. T. Kung, F. Luccio, F. P.
// Preparata, "On finding the maxima of a set of vectors", JACM 22(4), 1975):
// each step drops the rows found dominated, so later steps only see the
// survivors, and a step whose sets cannot meet in some objective (the better
// set's least value above the worse set's greatest) stops at once. In three
// objectives, their sweep: the rows in lexicographic order against the
// staircase of the survivors' last two objectives, an ordered set of slots,
// O(n log n) after the sort. In two objectives (filter and ranks) one sweep:
// the front of a row is found by binary search over the fronts' least second
// objective (Jensen 2003), O(n log n); in three, by binary search over the
// fronts' staircases (Fortin et al. 2013; Buzdalov 2014). Before the filter sorts, a few rows of
// least sum each remove the rows they dominate in one pass; in the cube sets
// that is most of them.
//
// The lexicographic sort is a radix sort on the first objective's leading 32
// bits (runs that tie there then sorted apart), a pass per byte that differs.
#include <kiv/lib/ndsort.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include <kiv/lib/error.h>
#include <kiv/lib/slotset.h>

namespace {

// Below these sizes the quadratic comparison is faster than splitting.
constexpr int kBruteA = 64;
constexpr long kBruteB = 4096;
// Ranking: the trees beat the divide and conquer from 5 objectives on, and
// at 4 objectives on small sets (3 objectives have their own sweep). The
// filter takes them from 5 objectives too, but not on a grid: a front with
// many equal values defeats the trees' splits.
constexpr int kTreeObjectives = 5;
constexpr int kTreeSmallSet = 2000;
// Below this size std::sort beats the radix passes.
constexpr int kRadixFrom = 1024;

// What both divide and conquers (the ranks' and the filter's) split and merge
// over: the rows, their scratch, and the steps on index ranges.
struct Frame {
    const double* P;  // distinct points, row-major, lexicographic order
    int M;
    int* tmp;
    double* vals;

    double at(int i, int k) const { return P[static_cast<std::ptrdiff_t>(i) * M + k]; }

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
};

struct Ctx : Frame {
    int* rank;
    double* skey;
    int* srank;
    int cap;  // ranks beyond it are not needed (the filter needs 0 or 1)

    const double* row(int i) const { return P + static_cast<std::ptrdiff_t>(i) * M; }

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


// ---------------------------------------------------------------------------
// Sorting.

// Order-preserving key of a double that is not NaN; -0 and 0 get the same.
std::uint64_t order_key(double v) {
    if (v == 0) v = 0;
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u >> 63) != 0 ? ~u : u | (std::uint64_t{1} << 63);
}

// Sorts idx[0..n) by the top 32 bits of key(idx[i]) (callers sort the rare
// runs of equal top bits apart). Each entry is one word, the top bits above
// the index: small sets by std::sort, others by LSD radix on the bytes that
// differ. keys and keys2 hold n words; returns the one left sorted.
template <typename Key>
const std::uint64_t* radix_sort(int* idx, int n, Key key, std::uint64_t* keys, std::uint64_t* keys2) {
    std::uint64_t all_or = 0, all_and = ~std::uint64_t{0};
    for (int i = 0; i < n; ++i) {
        keys[i] = (key(idx[i]) & ~std::uint64_t{0xffffffff}) | static_cast<std::uint32_t>(idx[i]);
        all_or |= keys[i];
        all_and &= keys[i];
    }
    if (n < kRadixFrom) {
        std::sort(keys, keys + n);
    } else {
        const std::uint64_t differ = (all_or ^ all_and) >> 32;
        int count[256];
        std::uint64_t* src = keys;
        std::uint64_t* dst = keys2;
        for (int shift = 32; shift < 64; shift += 8) {
            if (((differ >> (shift - 32)) & 0xff) == 0) continue;
            std::fill(count, count + 256, 0);
            for (int i = 0; i < n; ++i) ++count[(src[i] >> shift) & 0xff];
            int sum = 0;
            for (int& c : count) {
                const int t = c;
                c = sum;
                sum += t;
            }
            for (int i = 0; i < n; ++i) dst[count[(src[i] >> shift) & 0xff]++] = src[i];
            std::swap(src, dst);
        }
        keys = src;
    }
    for (int i = 0; i < n; ++i) idx[i] = static_cast<int>(keys[i] & 0xffffffff);
    return keys;
}

using Slots = kiv::detail::SlotSet;

// ---------------------------------------------------------------------------
// The filter's divide and conquer: Ctx's frame with dominated rows dropped.
// Every call keeps its survivors, sorted, at the front of its range and
// returns their number.
struct Maxima : Frame {
    double* lo;  // per objective: least value of the better set, scratch of one call
    double* hi;

    bool covers(int a, int b, int k) const {
        const double* x = P + static_cast<std::ptrdiff_t>(a) * M;
        const double* y = P + static_cast<std::ptrdiff_t>(b) * M;
        for (int j = 0; j <= k; ++j)
            if (x[j] > y[j]) return false;
        return true;
    }

    // The rows of a (equal above k) that none of them covers in 0..k.
    int filterA(int* a, int n, int k) {
        if (n < 2) return n;
        if (k == 1) {
            // Index order is lexicographic: a row survives when its objective
            // 1 is below every earlier one's.
            int c = 0;
            double best = std::numeric_limits<double>::infinity();
            for (int i = 0; i < n; ++i) {
                const double y = at(a[i], 1);
                if (y < best) {
                    best = y;
                    a[c++] = a[i];
                }
            }
            return c;
        }
        if (n <= kBruteA) {
            int c = 0;
            for (int j = 0; j < n; ++j) {
                bool dominated = false;
                for (int i = 0; i < c && !dominated; ++i) dominated = covers(a[i], a[j], k);
                if (!dominated) a[c++] = a[j];
            }
            return c;
        }
        double vlo = at(a[0], k), vhi = vlo;
        for (int i = 1; i < n; ++i) {
            const double v = at(a[i], k);
            vlo = std::min(vlo, v);
            vhi = std::max(vhi, v);
        }
        if (vlo == vhi) return filterA(a, n, k - 1);
        const double m = median(a, n, nullptr, 0, k);
        int nl = 0, ne = 0;
        split(a, n, k, m, &nl, &ne);
        const int ng = n - nl - ne;
        const int l2 = filterA(a, nl, k);
        int e2 = filterB(a, l2, a + nl, ne, k - 1);
        e2 = filterA(a + nl, e2, k - 1);
        std::copy(a + nl, a + nl + e2, a + l2);
        merge(a, l2, e2);
        const int le = l2 + e2;
        int g2 = filterB(a, le, a + nl + ne, ng, k - 1);
        g2 = filterA(a + nl + ne, g2, k);
        std::copy(a + nl + ne, a + nl + ne + g2, a + le);
        merge(a, le, g2);
        return le + g2;
    }

    // The rows of H that no row of L covers in 0..k, every row of L no worse
    // than every row of H above k; L is left as it came.
    int filterB(int* L, int nl, int* H, int nh, int k) {
        if (nl == 0 || nh == 0) return nh;
        if (k == 1) {
            int c = 0;
            int i = 0;
            double best = std::numeric_limits<double>::infinity();
            for (int j = 0; j < nh; ++j) {
                const int h = H[j];
                for (; i < nl && L[i] < h; ++i) best = std::min(best, at(L[i], 1));
                if (best > at(h, 1)) H[c++] = h;
            }
            return c;
        }
        if (static_cast<long>(nl) * nh <= kBruteB) {
            int c = 0;
            for (int j = 0; j < nh; ++j) {
                bool dominated = false;
                for (int i = 0; i < nl && !dominated; ++i) dominated = covers(L[i], H[j], k);
                if (!dominated) H[c++] = H[j];
            }
            return c;
        }
        // The sets' bounds: no row of L covers a row of H when L's least value
        // in some objective is above H's greatest.
        for (int j = 0; j <= k; ++j) {
            lo[j] = std::numeric_limits<double>::infinity();
            hi[j] = -std::numeric_limits<double>::infinity();
        }
        for (int i = 0; i < nl; ++i)
            for (int j = 0; j <= k; ++j) lo[j] = std::min(lo[j], at(L[i], j));
        for (int i = 0; i < nh; ++i)
            for (int j = 0; j <= k; ++j) hi[j] = std::max(hi[j], at(H[i], j));
        for (int j = 0; j <= k; ++j)
            if (lo[j] > hi[j]) return nh;
        double lmax = at(L[0], k), hmin = at(H[0], k);
        for (int i = 1; i < nl; ++i) lmax = std::max(lmax, at(L[i], k));
        for (int i = 1; i < nh; ++i) hmin = std::min(hmin, at(H[i], k));
        if (lmax <= hmin) return filterB(L, nl, H, nh, k - 1);
        const double m = median(L, nl, H, nh, k);
        int l1 = 0, l2 = 0, h1 = 0, h2 = 0;
        split(L, nl, k, m, &l1, &l2);
        split(H, nh, k, m, &h1, &h2);
        const int l3 = nl - l1 - l2;
        const int h3 = nh - h1 - h2;
        const int k1 = filterB(L, l1, H, h1, k);
        const int k3 = filterB(L + l1 + l2, l3, H + h1 + h2, h3, k);
        merge(L, l1, l2);
        merge(H + h1, h2, k3);
        const int k23 = filterB(L, l1 + l2, H + h1, h2 + k3, k - 1);
        merge(L, l1 + l2, l3);
        std::copy(H + h1, H + h1 + k23, H + k1);
        merge(H, k1, k23);
        return k1 + k23;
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

// Sorts idx[0..n) by objective k of the rows of F (width M), then by the
// comparison less for the rows that tie there.
template <typename Less>
void sort_by(KIV_FastNDSort* s, int* idx, int n, const double* F, int M, int k, Less less) {
    auto value = [F, M, k](int i) { return F[static_cast<std::ptrdiff_t>(i) * M + k]; };
    const std::uint64_t* keys =
        radix_sort(idx, n, [&value](int i) { return order_key(value(i)); }, s->rkey.data(), s->rkey2.data());
    for (int b = 0; b < n;) {
        const std::uint64_t t = keys[b] >> 32;
        int e = b + 1;
        while (e < n && keys[e] >> 32 == t) ++e;
        if (e - b > 1)
            std::sort(idx + b, idx + e, [&](int x, int y) {
                const double vx = value(x), vy = value(y);
                return vx < vy || (vx == vy && less(x, y));
            });
        b = e;
    }
}

// Before the filter sorts: the row of least sum removes every row it
// dominates, again among the rest while a round removes a quarter of them.
// Removed rows get rank 1; returns the number left in order.
int drop_dominated(int* order, int m, int* rank, const double* F, int M) {
    auto row = [F, M](int i) { return F + static_cast<std::ptrdiff_t>(i) * M; };
    for (int round = 0; round < 8 && m > 1; ++round) {
        int best = -1;
        double least = std::numeric_limits<double>::infinity();
        for (int t = 0; t < m; ++t) {
            const double* x = row(order[t]);
            double sum = 0;
            for (int k = 0; k < M; ++k) sum += x[k];
            if (sum < least) {
                least = sum;
                best = order[t];
            }
        }
        if (best < 0) return m;
        const double* p = row(best);
        int c = 0;
        for (int t = 0; t < m; ++t) {
            const double* x = row(order[t]);
            bool worse = true, better = false;
            for (int k = 0; k < M && worse; ++k) {
                worse = p[k] <= x[k];
                better |= p[k] < x[k];
            }
            if (worse && better)
                rank[order[t]] = 1;
            else
                order[c++] = order[t];
        }
        const int removed = m - c;
        m = c;
        if (4 * removed < m + removed) break;
    }
    return m;
}

// Three objectives, distinct points in lexicographic order: a point's front
// is found by binary search over the fronts (a front dominating it implies
// that every front before does), each front keeping the staircase of its
// members' objectives 1 and 2 (y rising, z falling; a member covered there
// by a later one is never needed again) as a treap on y. Treap nodes are
// the points themselves; priorities are a hash of the index.
struct Fronts3 {
    using Node = KIV_FastNDSort::Node3;
    Node* node;
    int* roots;
    int nf = 0;

    static std::uint32_t priority(int i) {
        // The finalizer of MurmurHash3: priorities as good as random.
        std::uint32_t h = static_cast<std::uint32_t>(i);
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        return h ^ (h >> 16);
    }

    // Some member of the front rooted at t is no worse than p in y and z.
    bool dominates(int t, int p) const {
        const double py = node[p].y;
        int best = -1;
        while (t >= 0) {
            if (node[t].y <= py) {
                best = t;
                t = node[t].right;
            } else {
                t = node[t].left;
            }
        }
        return best >= 0 && node[best].z <= node[p].z;
    }

    // Splits t into the nodes before the first one where keep fails and the rest
    // (keep holds on a prefix of the order).
    template <typename Keep>
    void split(int t, Keep keep, int* a, int* b) {
        if (t < 0) {
            *a = *b = -1;
            return;
        }
        if (keep(node[t])) {
            split(node[t].right, keep, &node[t].right, b);
            *a = t;
        } else {
            split(node[t].left, keep, a, &node[t].left);
            *b = t;
        }
    }
    int merge(int a, int b) {
        if (a < 0) return b;
        if (b < 0) return a;
        if (priority(a) > priority(b)) {
            node[a].right = merge(node[a].right, b);
            return a;
        }
        node[b].left = merge(a, node[b].left);
        return b;
    }

    void insert(int f, int p) {
        const double py = node[p].y, pz = node[p].z;
        int a, rest, gone, b;
        split(roots[f], [py](const Node& t) { return t.y < py; }, &a, &rest);
        split(rest, [pz](const Node& t) { return t.z >= pz; }, &gone, &b);
        roots[f] = merge(merge(a, p), b);
    }

    int rank(int p) {
        int lo = 0, hi = nf;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (dominates(roots[mid], p))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == nf) roots[nf++] = -1;
        insert(lo, p);
        return lo;
    }
};

// Three objectives, distinct points in lexicographic order: 0 for the
// non-dominated ones, 1 for the others. The staircase holds the survivors
// not dominated in objectives 1 and 2 by a later survivor, as slots in the
// order of objective 1, then 2.
void filter3(KIV_FastNDSort* s, const double* P, int u, int* pr) {
    int* byslot = s->idx.data();
    int* slot = s->slot.data();
    for (int i = 0; i < u; ++i) byslot[i] = i;
    sort_by(s, byslot, u, P, 3, 1, [P](int a, int b) {
        const double za = P[3 * static_cast<std::ptrdiff_t>(a) + 2], zb = P[3 * static_cast<std::ptrdiff_t>(b) + 2];
        return za < zb || (za == zb && a < b);
    });
    for (int r = 0; r < u; ++r) slot[byslot[r]] = r;
    auto z = [P, byslot](int r) { return P[3 * static_cast<std::ptrdiff_t>(byslot[r]) + 2]; };
    Slots A;
    A.init(s->slotbits.data(), u);
    for (int p = 0; p < u; ++p) {
        const int r = slot[p];
        const double pz = P[3 * static_cast<std::ptrdiff_t>(p) + 2];
        // The staircase point before p in the slot order has the least
        // objective 2 of those no worse than p in objective 1.
        const int q = A.pred(r);
        if (q >= 0 && z(q) <= pz) {
            pr[p] = 1;
            continue;
        }
        pr[p] = 0;
        A.insert(r);
        for (int t = A.succ(r); t >= 0 && z(t) >= pz; t = A.succ(t)) A.erase(t);
    }
}

// Ranks (capped at cap) of the selected rows into rank; returns the number of
// fronts. cap 1 is the filter.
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
    const bool filter = cap == 1;
    if (filter && M >= 2) {
        const int left = drop_dominated(order, m, rank, F, M);
        if (left < m) fronts = 2;
        m = left;
    }
    sort_by(s, order, m, F, M, 0, [&](int a, int b) {
        const double* x = row(a);
        const double* y = row(b);
        for (int k = 1; k < M; ++k) {
            if (x[k] < y[k]) return true;
            if (x[k] > y[k]) return false;
        }
        return a < b;
    });
    if (M == 2) {
        // One sweep over the sorted rows; equal rows follow each other and
        // share the rank.
        double* last = s->vals.data();
        int nf = 0;
        int r = 0;
        for (int i = 0; i < m; ++i) {
            const double* x = row(order[i]);
            if (i == 0 || x[0] != row(order[i - 1])[0] || x[1] != row(order[i - 1])[1]) {
                r = static_cast<int>(std::upper_bound(last, last + nf, x[1]) - last);
                last[r] = x[1];
                if (r == nf) ++nf;
            }
            rank[order[i]] = std::min(r, cap);
            fronts = std::max(fronts, std::min(r, cap) + 1);
        }
        return fronts;
    }
    int u = 0;
    int firsts = 0;  // distinct values of objective 0
    double* P = s->pts.data();
    for (int i = 0; i < m; ++i) {
        const double* x = row(order[i]);
        const double* last = i == 0 ? nullptr : P + static_cast<std::ptrdiff_t>(u - 1) * M;
        if (i == 0 || !std::equal(x, x + M, last)) {
            if (i == 0 || x[0] != last[0]) ++firsts;
            std::copy(x, x + M, P + static_cast<std::ptrdiff_t>(u) * M);
            ++u;
        }
        s->uniq[order[i]] = u - 1;
    }
    // The trees split on values: on a grid (many equal values) they stay
    // unbalanced, and the filter keeps to its divide and conquer there.
    const bool grid = 2 * firsts < u;

    int* pr = s->prank.data();
    std::fill(pr, pr + u, 0);
    if (M == 1) {
        for (int i = 0; i < u; ++i) pr[i] = std::min(i, cap);
    } else if (filter && M == 3) {
        filter3(s, P, u, pr);
    } else if (M == 3) {
        Fronts3 f{s->nodes3.data(), s->idx.data()};
        for (int p = 0; p < u; ++p)
            f.node[p] = {P[3 * static_cast<std::ptrdiff_t>(p) + 1], P[3 * static_cast<std::ptrdiff_t>(p) + 2], -1, -1};
        for (int p = 0; p < u; ++p) pr[p] = std::min(f.rank(p), cap);
    } else if (filter && (M < kTreeObjectives || grid)) {
        Maxima f{{P, M, s->tmp.data(), s->vals.data()}, s->bound_lo.data(), s->bound_hi.data()};
        int* a = s->idx.data();
        for (int i = 0; i < u; ++i) a[i] = i;
        const int kept = f.filterA(a, u, M - 1);
        std::fill(pr, pr + u, 1);
        for (int i = 0; i < kept; ++i) pr[a[i]] = 0;
    } else if (M >= kTreeObjectives || (M == 4 && u <= kTreeSmallSet)) {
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
        Ctx c{{P, M, s->tmp.data(), s->vals.data()}, pr, s->stair_key.data(), s->stair_rank.data(), cap};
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
        s->nodes3.assign(n, KIV_FastNDSort::Node3{});
        s->rkey.assign(n, 0);
        s->rkey2.assign(n, 0);
        s->slot.assign(n, 0);
        s->slotbits.assign(Slots{}.lay_out(n), 0);
        s->bound_lo.assign(m, 0.0);
        s->bound_hi.assign(m, 0.0);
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
    std::vector<int>().swap(s->node_obj);
    std::vector<double>().swap(s->node_split);
    std::vector<int>().swap(s->node_left);
    std::vector<int>().swap(s->node_right);
    std::vector<int>().swap(s->bucket);
    std::vector<int>().swap(s->stack);
    std::vector<double>().swap(s->stair_key);
    std::vector<int>().swap(s->stair_rank);
    std::vector<KIV_FastNDSort::Node3>().swap(s->nodes3);
    std::vector<std::uint64_t>().swap(s->rkey);
    std::vector<std::uint64_t>().swap(s->rkey2);
    std::vector<int>().swap(s->slot);
    std::vector<std::uint64_t>().swap(s->slotbits);
    std::vector<double>().swap(s->bound_lo);
    std::vector<double>().swap(s->bound_hi);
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
