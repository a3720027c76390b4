// Exact hypervolume engines behind one entry point.
//
// Literature:
//   N. Beume, C. M. Fonseca, M. Lopez-Ibanez, L. Paquete, J. Vahrenhold. On the
//     complexity of computing the hypervolume indicator. IEEE TEVC 13(5), 2009
//     (the three-objective sweep over a balanced staircase).
//   A. P. Guerreiro, C. M. Fonseca. Computing and updating hypervolume
//     contributions in up to four dimensions. IEEE TEVC 22(3), 2018 (HV3D+ and
//     HV4D+: the four-objective sweep that adds each point's exclusive
//     three-objective volume in linear time).
//   M. T. M. Emmerich, C. M. Fonseca. Computing hypervolume contributions in
//     low dimensions: asymptotically optimal algorithm and complexity results.
//     EMO 2011 (contributions in three objectives by one sweep).
//   A. Jaszkiewicz. Improved quick hypervolume algorithm. Computers &
//     Operations Research 90, 2018 (QHV-II: the pivot splits the rest of the
//     region into nobj disjoint boxes).
//   L. While, L. Bradstreet, L. Barone. A fast way of calculating exact
//     hypervolumes. IEEE TEVC 16(1), 2012 (WFG: exclusive volumes against
//     limit sets, the top levels from seven objectives; lib/slicevol, the
//     fallback).
//
// The two- and three-objective engines repeat the arithmetic of the dimension
// sweep in lib/hv.cpp operation for operation (same order of points, same
// staircase updates), so their results equal KIV_hv2's bit for bit.
#include <kiv/lib/hypervolume.h>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/slicevol.h>
#include <kiv/lib/slotset.h>

namespace {

using Key = KIV_Hypervolume::Key;
using Row = const double*;

using kiv::detail::SlotSet;

// The ordered set over one of the workspace's two arrays of levels.
SlotSet slot_set(const KIV_Hypervolume& w, std::uint64_t* bits) {
    SlotSet s;
    s.bits = bits;
    s.nlevels = w.nlevels;
    for (int l = 0; l < w.nlevels; ++l) {
        s.offset[l] = w.level_offset[l];
        s.words[l] = w.level_words[l];
    }
    return s;
}

// Box volume of x in the first m objectives, multiplied in objective order.
double box(const double* x, const double* ref, int m) {
    double v = 1;
    for (int k = 0; k < m; ++k) v *= ref[k] - x[k];
    return v;
}

// ---------------------------------------------------------------------------
// Two objectives: the sweep in objective 1 of KIV_hv2.
double hv2d(KIV_Hypervolume& w, const Row* rows, int n, const double* ref) {
    Key* keys = w.keys.data();
    for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][1], 0, i, i};
    std::sort(keys, keys + n, [](const Key& a, const Key& b) { return a.a < b.a || (a.a == b.a && a.c < b.c); });
    const double* p1 = rows[keys[0].i];
    double a = p1[0];
    double vol = 0;
    for (int j = 1; j < n; ++j) {
        const double* p0 = rows[keys[j].i];
        vol += (ref[0] - a) * (p0[1] - p1[1]);
        if (p0[0] < a) a = p0[0];
        p1 = p0;
    }
    return vol + (ref[0] - a) * (ref[1] - p1[1]);
}

// ---------------------------------------------------------------------------
// Three objectives: sweep in objective 2 (ties in row order), the staircase of
// objectives 0 and 1 ordered by decreasing objective 1 and then decreasing
// objective 0; a point equal to one already there goes before it. Slots are
// the points' places in that order, so the staircase is a set of slots.
double hv3d(KIV_Hypervolume& w, const Row* rows, int n, const double* ref) {
    Key* keys = w.keys.data();
    int* zorder = w.zorder.data();
    int* slot = w.slot.data();
    for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][2], 0, i, i};
    std::sort(keys, keys + n, [](const Key& a, const Key& b) { return a.a < b.a || (a.a == b.a && a.c < b.c); });
    // Ties in the staircase order go by sweep position j; the keys are
    // distinct, so the order does not depend on where they start.
    for (int j = 0; j < n; ++j) {
        const int i = keys[j].i;
        zorder[j] = i;
        keys[j] = Key{rows[i][1], rows[i][0], j, i};
    }
    std::sort(keys, keys + n, [](const Key& a, const Key& b) {
        if (a.a != b.a) return a.a > b.a;
        if (a.b != b.b) return a.b > b.b;
        return a.c > b.c;
    });
    // The staircase point in slot r is keys[r]: objective 0 in b, 1 in a.
    for (int r = 0; r < n; ++r) slot[keys[r].i] = r;
    auto sx = [keys](int r) { return keys[r].b; };
    auto sy = [keys](int r) { return keys[r].a; };
    const SlotSet set = slot_set(w, w.bits.data());
    set.clear();

    const double* p = rows[zorder[0]];
    double area = (ref[0] - p[0]) * (ref[1] - p[1]);
    set.insert(slot[zorder[0]]);
    double vol = area * ((n > 1 ? rows[zorder[1]][2] : ref[2]) - p[2]);

    for (int j = 1; j < n; ++j) {
        const int q = zorder[j];
        const double* x = rows[q];
        const double h = (j + 1 < n ? rows[zorder[j + 1]][2] : ref[2]) - x[2];
        const int r = slot[q];
        const int s = set.succ(r);
        const double nxt0 = s >= 0 ? sx(s) : ref[0];
        if (nxt0 <= x[0]) {
            // Dominated in the projection onto objectives 0 and 1.
            if (h > 0) vol += area * h;
            continue;
        }
        set.insert(r);
        int tp = set.pred(r);
        double prv1;
        if (tp >= 0 && sx(tp) >= x[0]) {
            // x dominates its predecessors up to the first with a smaller objective 0.
            int cur = tp;
            bool stopped = false;
            prv1 = ref[1];
            for (;;) {
                const int older = set.pred(tp);
                if (older < 0) break;
                prv1 = sy(older);
                area -= (sy(older) - sy(cur)) * (nxt0 - sx(cur));
                if (sx(older) < x[0]) {
                    stopped = true;
                    break;
                }
                cur = older;
                set.erase(tp);
                tp = older;
            }
            set.erase(tp);
            if (!stopped) {
                area -= (ref[1] - sy(cur)) * (nxt0 - sx(cur));
                prv1 = ref[1];
            }
        } else if (tp >= 0) {
            prv1 = sy(tp);
        } else {
            prv1 = ref[1];
        }
        area += (prv1 - x[1]) * (nxt0 - x[0]);
        if (h > 0) vol += area * h;
    }
    return vol;
}

// ---------------------------------------------------------------------------
// Exclusive volume of one point p in three objectives against other points:
// a sweep in objective 2 over p's box, with the staircase of the others'
// boxes clipped to p's base (HV4D+'s step). Slot 0 is p's left edge, where the
// points left of p land; the other slots are the points' places in increasing
// objective 0, then objective 1. The steps are an array by slot, x rising and
// y falling, that grows at both ends.
//
// Most points land on an edge of p's base: left of p (clipped to the left
// edge, where only the lowest counts) or below p (clipped to the bottom edge,
// where only the leftmost counts, as the staircase's last step). Whether such
// a point is covered is one comparison, and when it is not, it replaces the
// steps at its end of the array. The others lie inside p's base and, the set
// being nondominated, are never covered but by a duplicate: a scan from the
// left finds their place (the staircase stays short, and a scan costs fewer
// mispredicted branches than a binary search), and the steps before it move.
using Step = KIV_Hypervolume::Step;

struct Staircase {
    Step* s;      // steps s[head..tail), and s[tail] = {rx, -inf, no slot}
    int head, tail;
    double ry;
    double left;  // height of the left-edge step, ry while there is none
    int bottom;   // slot of the bottom-edge step, above every slot while there is none

    void start(int mid, double rx, double top, int none) {
        head = tail = mid;
        s[tail] = Step{rx, -std::numeric_limits<double>::infinity(), none};
        ry = top;
        left = top;
        bottom = none;
    }

    // The left-edge point (a, b): p's left edge a and a point's height b.
    double cover_left(double a, double b) {
        if (left <= b) return 0;
        double removed = 0;
        int end = head;
        for (; s[end].y >= b; ++end) removed += (s[end + 1].x - s[end].x) * (ry - s[end].y);
        const double right = s[end].x;
        head = end - 1;
        s[head] = Step{a, b, 0};
        left = b;
        return (right - a) * (ry - b) - removed;
    }

    // The bottom-edge point (a, b) at slot `at`: b is p's height in objective 1,
    // below every step.
    double cover_bottom(int at, double a, double b) {
        if (bottom < at) return 0;
        int pos = tail;
        while (pos > head && s[pos - 1].slot > at) --pos;
        const double ty = pos > head ? s[pos - 1].y : ry;
        double removed = 0;
        for (int k = pos; k < tail; ++k) removed += (s[k + 1].x - s[k].x) * (ty - s[k].y);
        const double right = s[tail].x;
        s[pos + 1] = s[tail];
        s[pos] = Step{a, b, at};
        tail = pos + 1;
        bottom = at;
        return (right - a) * (ty - b) - removed;
    }

    // The point (a, b) at slot `at` inside p's base.
    double cover_inner(int at, double a, double b) {
        const Step* it = s + head;
        while (it->slot < at) ++it;
        const int pos = static_cast<int>(it - s);
        double ty = ry;
        if (pos > head) {
            if (s[pos - 1].y <= b) return 0;
            ty = s[pos - 1].y;
        }
        double removed = 0;
        int end = pos;
        for (; s[end].y >= b; ++end) removed += (s[end + 1].x - s[end].x) * (ty - s[end].y);
        const double right = s[end].x;
        // Steps pos..end-1 give way to the new one at end-1.
        const int grow = pos + 1 - end;
        if (grow > 0) {
            for (int k = head; k < pos; ++k) s[k - 1] = s[k];
            --head;
        } else if (grow < 0) {
            for (int k = pos - 1; k >= head; --k) s[k - grow] = s[k];
            head -= grow;
        }
        s[end - 1] = Step{a, b, at};
        return (right - a) * (ty - b) - removed;
    }
};

// The points taking part, in increasing objective 2, as a list through
// next/prev (index n is the head). The four-objective sweep links each point
// in once it is measured and unlinks the ones that stop counting.
struct ZList {
    int* next;
    int* prev;
    int head;
    void link_after(int a, int p) const {
        next[p] = next[a];
        prev[p] = a;
        prev[next[a]] = p;
        next[a] = p;
    }
    void unlink(int p) const {
        next[prev[p]] = next[p];
        prev[next[p]] = prev[p];
    }
};

// Coordinates of the three sweep objectives and the staircase slot of every
// point, side by side for the sweeps' scans.
using Pt = KIV_Hypervolume::Pt;

// Point p's exclusive volume in objectives 0-2 against the listed points (the
// four-objective sweep's set so far). Points inside p's box in all three
// objectives leave the list, and p is linked in at its place when it counts.
// Returns -1 when some point at or below p's height covers p's base (p adds
// nothing, now or later).
double exclusive3(KIV_Hypervolume& w, const ZList& list, int p, const double* ref) {
    const Pt* pt = w.pt.data();
    const Pt x = pt[p];
    const int n = list.head;
    Staircase st{w.stair.data(), 0, 0, 0, 0, 0};
    st.start(n + 2, ref[0], ref[1], n + 1);
    double e = (ref[0] - x.x) * (ref[1] - x.y);
    // The points up to p's height (most of those visited) only shape p's
    // base. Of those on an edge of the base, only the ones below the edge's
    // lowest step so far count: one pass without branches on the data keeps
    // them and the points inside the base, in order, and a second adds them
    // to the staircase.
    Pt* kept = w.kept.data();
    int nkept = 0;
    double left_min = ref[1];
    unsigned bottom_min = static_cast<unsigned>(n) + 1;
    // Selections by index and mask, so that the compiler makes no branch.
    const double off_left[2] = {std::numeric_limits<double>::infinity(), 0.0};
    int below = list.head;  // the last listed point at or below p's height
    int q = list.next[list.head];
    for (; q != list.head && pt[q].z <= x.z; q = list.next[q]) {
        const Pt y = pt[q];
        const bool left = y.x <= x.x;
        const bool low = y.y <= x.y;
        if (left & low) return -1;
        const bool bottom = !left & low;
        kept[nkept] = y;
        const unsigned at = static_cast<unsigned>(y.slot) | (0U - static_cast<unsigned>(!bottom));
        nkept += ((left & (y.y < left_min)) | (at < bottom_min) | (!left & !low)) ? 1 : 0;
        left_min = std::min(left_min, y.y + off_left[left]);
        bottom_min = std::min(bottom_min, at);
        if (!left & (y.y >= x.y) & (y.z == x.z))  // inside p's box, adds nothing once p is in
            list.unlink(q);
        else
            below = q;
    }
    for (int k = 0; k < nkept; ++k) {
        const Pt y = kept[k];
        if (y.x <= x.x)
            e -= st.cover_left(x.x, y.y);
        else if (y.y <= x.y)
            e -= st.cover_bottom(y.slot, y.x, std::max(y.y, x.y));
        else
            e -= st.cover_inner(y.slot, y.x, y.y);
    }
    // Above p's height, every point starts a slab of p's base as it stands.
    double zcur = x.z;
    double vol = 0;
    for (; q != list.head; q = list.next[q]) {
        const Pt y = pt[q];
        vol += e * (y.z - zcur);
        zcur = y.z;
        if (y.x <= x.x) {
            if (y.y <= x.y) {
                list.link_after(below, p);
                return vol;
            }
            e -= st.cover_left(x.x, y.y);
        } else {
            if (y.y <= x.y)
                e -= st.cover_bottom(y.slot, y.x, std::max(y.y, x.y));
            else
                e -= st.cover_inner(y.slot, y.x, y.y);
            // Inside p's box: it still covers part of it now, but adds
            // nothing once p is in the set.
            if (y.y >= x.y) list.unlink(q);
        }
    }
    list.link_after(below, p);
    return vol + e * (ref[2] - zcur);
}

// Slots by increasing objective 0, then objective 1 (slot 0 is the left edge).
void order_slots(KIV_Hypervolume& w, const Row* rows, int n) {
    Key* keys = w.keys.data();
    for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][0], rows[i][1], i, i};
    std::sort(keys, keys + n, [](const Key& a, const Key& b) {
        if (a.a != b.a) return a.a < b.a;
        if (a.b != b.b) return a.b < b.b;
        return a.c < b.c;
    });
    Pt* pt = w.pt.data();
    for (int r = 0; r < n; ++r) {
        const int i = keys[r].i;
        pt[i] = Pt{rows[i][0], rows[i][1], rows[i][2], r + 1};
    }
}

void order_by(KIV_Hypervolume& w, int* order, const Row* rows, int n, int k) {
    Key* keys = w.keys.data();
    for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][k], 0, i, i};
    std::sort(keys, keys + n, [](const Key& a, const Key& b) { return a.a < b.a || (a.a == b.a && a.c < b.c); });
    for (int j = 0; j < n; ++j) order[j] = keys[j].i;
}

// ---------------------------------------------------------------------------
// Four objectives: sweep in objective 3; the three-objective volume of the
// points below grows by each new point's exclusive volume.
double hv4d(KIV_Hypervolume& w, const Row* rows, int n, const double* ref) {
    if (n == 1) return box(rows[0], ref, 4);
    order_by(w, w.worder.data(), rows, n, 3);
    order_slots(w, rows, n);
    const ZList list{w.zorder.data(), w.zpos.data(), n};
    list.next[n] = list.prev[n] = n;
    const int* worder = w.worder.data();
    double v3 = 0;
    double vol = 0;
    for (int j = 0; j < n; ++j) {
        const int p = worder[j];
        const double c = exclusive3(w, list, p, ref);
        if (c >= 0) v3 += c;
        const double h = (j + 1 < n ? rows[worder[j + 1]][3] : ref[3]) - rows[p][3];
        if (h > 0) vol += v3 * h;
    }
    return vol;
}

// The staircase sweeps sort by radix from this many rows (below, std::sort
// is faster).
constexpr int kRadixFrom = 2048;

// Unsigned keys in the order of the doubles (no NaN); -0 and 0 are one key.
std::uint64_t sort_bits(double v) {
    v += 0.0;
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u >> 63) != 0 ? ~u : u | (std::uint64_t{1} << 63);
}

// Stable least-significant-digit radix sort of n (key, value) pairs, two
// words each in a, with b as scratch (2n words each); digits that every key
// shares cost no pass. Returns the buffer holding the result.
std::uint64_t* radix_sort(std::uint64_t* a, std::uint64_t* b, int n) {
    constexpr int kBits = 11;
    constexpr int kDigits = 6;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;
    std::uint32_t count[kDigits][kMask + 1] = {};
    for (int i = 0; i < n; ++i) {
        const std::uint64_t k = a[2 * i];
        for (int d = 0; d < kDigits; ++d) ++count[d][(k >> (d * kBits)) & kMask];
    }
    for (int d = 0; d < kDigits; ++d) {
        std::uint32_t* c = count[d];
        const int shift = d * kBits;
        if (c[(a[0] >> shift) & kMask] == static_cast<std::uint32_t>(n)) continue;
        std::uint32_t sum = 0;
        for (std::uint64_t k = 0; k <= kMask; ++k) {
            const std::uint32_t t = c[k];
            c[k] = sum;
            sum += t;
        }
        for (int i = 0; i < n; ++i) {
            const std::uint64_t k = a[2 * i];
            const std::uint32_t at = c[(k >> shift) & kMask]++;
            b[2 * at] = k;
            b[2 * at + 1] = a[2 * i + 1];
        }
        std::swap(a, b);
    }
    return a;
}

// ---------------------------------------------------------------------------
// Exclusive contributions in two and three objectives in O(n log n), and the
// total, in one sweep in objective 2 (one height for two objectives) over the
// staircase A of the first two objectives, shared by all points as in HV3D+.
// A staircase point t's exclusive base is the rectangle from t to its right
// neighbour's objective 0 and its left neighbour's objective 1, less the boxes
// of the points only t dominates (its secondaries B, which lie in t's
// rectangle and so between t and its right neighbour in the order of
// objective 0). C[t] is the area they cover; every change of t's base first
// books its area times the height since the last. Points dominated by two
// staircase points never matter again. Every array of the sweep is indexed by
// rank (objective 0, then 1, then sweep order), so neighbours on the
// staircase sit close in memory. The total repeats hv3d's arithmetic
// operation for operation (the strips a new staircase point covers, nearest
// in objective 1 first), so it equals KIV_Hypervolume_run's bit for bit.
struct Contributions3 {
    SlotSet A, B;
    const Pt* pt;  // by rank: objectives 0, 1, 2 and the point
    double* C;
    double* zlast;
    unsigned char* full;  // a secondary equal to t covers t's whole base
    double* out;
    double rx, ry;

    double X(int r) const { return pt[r].x; }
    double Y(int r) const { return pt[r].y; }
    double right_of(int r) const {
        const int s = A.succ(r);
        return s >= 0 ? X(s) : rx;
    }
    double top_of(int r) const {
        const int u = A.pred(r);
        return u >= 0 ? Y(u) : ry;
    }
    void book(int r, double z) {
        if (full[r] == 0) out[r] += ((right_of(r) - X(r)) * (top_of(r) - Y(r)) - C[r]) * (z - zlast[r]);
        zlast[r] = z;
    }
};

// Contributions by rank into out; returns the total (three objectives) and
// leaves each rank's point in w.pt[rank].slot.
double contributions3(KIV_Hypervolume& w, const Row* rows, int n, const double* ref, bool three, double* out) {
    int* order = w.worder.data();
    int* zpos = w.zpos.data();
    Key* keys = w.keys.data();
    const auto by_rank = [](const Key& a, const Key& b) {
        if (a.a != b.a) return a.a < b.a;
        if (a.b != b.b) return a.b < b.b;
        return a.c < b.c;
    };
    if (n < kRadixFrom) {
        if (three)
            order_by(w, order, rows, n, 2);
        else
            for (int j = 0; j < n; ++j) order[j] = j;
        for (int j = 0; j < n; ++j) zpos[order[j]] = j;
        for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][0], rows[i][1], zpos[i], i};
        std::sort(keys, keys + n, by_rank);
    } else {
        // The same orders by stable radix sorts: objective 2 from row order,
        // then objective 0 from the sweep's order; runs of equal objective 0
        // then go by objective 1 and sweep order.
        std::uint64_t* a = w.radix.data();
        std::uint64_t* b = a + 2 * static_cast<std::ptrdiff_t>(n);
        if (three) {
            for (int i = 0; i < n; ++i) {
                a[2 * i] = sort_bits(rows[i][2]);
                a[2 * i + 1] = static_cast<std::uint64_t>(i);
            }
            const std::uint64_t* sorted = radix_sort(a, b, n);
            for (int j = 0; j < n; ++j) order[j] = static_cast<int>(sorted[2 * j + 1]);
        } else {
            for (int j = 0; j < n; ++j) order[j] = j;
        }
        for (int j = 0; j < n; ++j) {
            const int q = order[j];
            zpos[q] = j;
            a[2 * j] = sort_bits(rows[q][0]);
            a[2 * j + 1] = static_cast<std::uint64_t>(q);
        }
        const std::uint64_t* sorted = radix_sort(a, b, n);
        for (int r = 0; r < n; ++r) {
            const int i = static_cast<int>(sorted[2 * r + 1]);
            keys[r] = Key{rows[i][0], rows[i][1], zpos[i], i};
        }
        for (int r = 0; r < n;) {
            int e = r + 1;
            while (e < n && keys[e].a == keys[r].a) ++e;
            if (e - r > 1) std::sort(keys + r, keys + e, by_rank);
            r = e;
        }
    }
    Pt* pt = w.pt.data();
    for (int r = 0; r < n; ++r) {
        const int i = keys[r].i;
        order[keys[r].c] = r;  // the sweep by rank
        pt[r] = Pt{rows[i][0], rows[i][1], three ? rows[i][2] : 0.0, i};
    }
    Contributions3 c{slot_set(w, w.bits.data()), slot_set(w, w.bits2.data()),
                     pt, w.sx.data(), w.sy.data(), w.flags.data(), out, ref[0], ref[1]};
    c.A.clear();
    c.B.clear();
    for (int r = 0; r < n; ++r) {
        out[r] = 0;
        c.C[r] = 0;
        c.full[r] = 0;
    }
    int* removed = w.tmp.data();
    const double top = three ? ref[2] : 1.0;
    double area = 0;
    double vol = 0;
    // A point dominated in objectives 0 and 1 by t = tr: irrelevant when t's
    // left neighbour dominates it too, else a secondary of t.
    const auto secondary = [&c, n](int r, int tr, int sr, double z) {
        const double qx = c.X(r);
        const double qy = c.Y(r);
        const int ur = c.A.pred(tr);
        if (ur >= 0 && c.Y(ur) <= qy) return;
        if (c.full[tr] != 0) return;
        c.book(tr, z);
        if (c.X(tr) == qx && c.Y(tr) == qy) {
            c.full[tr] = 1;
            return;
        }
        const int bound = sr >= 0 ? sr : n;
        const double right = sr >= 0 ? c.X(sr) : c.rx;
        const int pu = c.B.pred(r);
        double ty = ur >= 0 ? c.Y(ur) : c.ry;
        if (pu > tr) {
            if (c.Y(pu) <= qy) return;
            ty = c.Y(pu);
        }
        double gone = 0;
        int cur = c.B.succ(r);
        while (cur >= 0 && cur < bound && c.Y(cur) >= qy) {
            const int nx = c.B.succ(cur);
            gone += ((nx >= 0 && nx < bound ? c.X(nx) : right) - c.X(cur)) * (ty - c.Y(cur));
            c.B.erase(cur);
            cur = nx;
        }
        const double edge = cur >= 0 && cur < bound ? c.X(cur) : right;
        c.B.insert(r);
        c.C[tr] += (edge - qx) * (ty - qy) - gone;
    };
    for (int j = 0; j < n; ++j) {
        const int r = order[j];
        const double z = pt[r].z;
        const double qx = pt[r].x;
        const double qy = pt[r].y;
        const double h = (j + 1 < n ? pt[order[j + 1]].z : top) - z;
        const int tr = c.A.pred(r);
        const int sr = c.A.succ(r);
        if (tr >= 0 && c.Y(tr) <= qy) {
            secondary(r, tr, sr, z);
            if (h > 0) vol += area * h;
            continue;
        }
        // q joins the staircase; the points it dominates become its secondaries.
        int nrem = 0;
        if (tr >= 0) c.book(tr, z);
        int br = sr;
        while (br >= 0 && c.Y(br) >= qy) {
            c.book(br, z);
            removed[nrem++] = br;
            br = c.A.succ(br);
        }
        if (br >= 0) c.book(br, z);
        const double bx = br >= 0 ? c.X(br) : c.rx;
        const double ay = tr >= 0 ? c.Y(tr) : c.ry;
        for (int k = nrem - 1; k >= 0; --k) {
            const int d = removed[k];
            area -= ((k > 0 ? c.Y(removed[k - 1]) : ay) - c.Y(d)) * (bx - c.X(d));
        }
        area += (ay - qy) * (bx - qx);
        if (h > 0) vol += area * h;
        if (tr >= 0) {
            // The left neighbour's base now ends at q: its secondaries from q on go.
            const int end = nrem > 0 ? removed[0] : (br >= 0 ? br : n);
            const double oldright = nrem > 0 ? c.X(removed[0]) : bx;
            const double ttop = c.top_of(tr);
            const int kr = c.B.pred(r);
            int cur = c.B.succ(r);
            double cov = c.C[tr];
            if (kr > tr) {
                const double xnext = cur >= 0 && cur < end ? c.X(cur) : oldright;
                cov += ((qx - c.X(kr)) - (xnext - c.X(kr))) * (ttop - c.Y(kr));
            }
            while (cur >= 0 && cur < end) {
                const int nx = c.B.succ(cur);
                cov -= ((nx >= 0 && nx < end ? c.X(nx) : oldright) - c.X(cur)) * (ttop - c.Y(cur));
                c.B.erase(cur);
                cur = nx;
            }
            c.C[tr] = kr > tr ? cov : 0.0;
        }
        double cq = 0;
        for (int k = 0; k < nrem; ++k) {
            const int d = removed[k];
            const int next = k + 1 < nrem ? removed[k + 1] : (br >= 0 ? br : n);
            for (int cur = c.B.succ(d); cur >= 0 && cur < next; cur = c.B.succ(cur)) c.B.erase(cur);
            c.A.erase(d);
            c.B.insert(d);
            c.full[d] = 0;
            cq += ((k + 1 < nrem ? c.X(removed[k + 1]) : bx) - c.X(d)) * (ay - c.Y(d));
        }
        if (br >= 0) {
            // The right neighbour's base now ends at q's objective 1: its
            // secondaries at or above it go.
            const double oldtop = nrem > 0 ? c.Y(removed[nrem - 1]) : ay;
            const int nb = c.A.succ(br);
            const int end = nb >= 0 ? nb : n;
            const double right = nb >= 0 ? c.X(nb) : c.rx;
            double cov = c.C[br];
            int cur = c.B.succ(br);
            while (cur >= 0 && cur < end && c.Y(cur) >= qy) {
                const int nx = c.B.succ(cur);
                cov -= ((nx >= 0 && nx < end ? c.X(nx) : right) - c.X(cur)) * (oldtop - c.Y(cur));
                c.B.erase(cur);
                cur = nx;
            }
            c.C[br] = cur >= 0 && cur < end ? cov - (right - c.X(cur)) * (oldtop - qy) : 0.0;
        }
        c.A.insert(r);
        c.C[r] = cq;
        c.zlast[r] = z;
    }
    for (int r = c.A.succ(-1); r >= 0; r = c.A.succ(r)) c.book(r, top);
    return vol;
}

// ---------------------------------------------------------------------------
// Five and more objectives: two steps that call each other on smaller sets.
//
// Divide and conquer (QHV-II): the point with the largest box in the region
// splits the rest of the region into m disjoint boxes; region k takes the
// points better than the pivot in objective k, raised to the pivot in the
// objectives before k.
//
// Exclusive volumes (WFG): taken in increasing order of one objective k, each
// point adds its box less the volume of the earlier points limited to it
// (their coordinatewise maximum with it). Those reach past it in objective k,
// so the limit set lives in one objective fewer, and after dropping the rows
// another covers it is much smaller than the regions the split makes. Rows
// sharing the least value in k go down together. (Carried down to four
// objectives and the sweep above, as Guerreiro and Fonseca 2018 suggest, it
// is several times slower than handing the limit sets to the split.)
//
// A set in m objectives is a list of rows of at least m doubles. Children
// are built on one stack of doubles and one of row pointers; when either runs
// out, the whole set goes to the slicing module.
struct Engine {
    double* arena;
    std::size_t arena_size;  // doubles
    std::size_t used = 0;
    const double** ptrs;
    std::size_t ptrs_size;
    std::size_t used_ptrs = 0;
    bool overflow = false;
    bool by_count = false;   // split in the order of the rows' counts below the pivot
    int split_at = 0;        // the split at this many objectives (at most 8) and fewer, exclusive volumes above

    double* take(std::size_t doubles, std::size_t rows) {
        if (used + doubles > arena_size || used_ptrs + rows > ptrs_size) {
            overflow = true;
            return nullptr;
        }
        double* at = arena + used;
        used += doubles;
        return at;
    }
};

double measure_set(Engine& e, const Row* set, int n, int m, const double* hi);

// Union of one to four boxes by inclusion and exclusion, cheaper than
// splitting. Side lengths are the distances to hi; an intersection takes the
// least. With low, the rows are first raised to it (the split's children of
// a few rows, measured without copying them).
template <int D, bool Low = false>
double small_union(const Row* set, int n, const double* hi, int dyn, const double* low = nullptr) {
    const int d = D > 0 ? D : dyn;
    const auto at = [set, low](int i, int k) {
        const double x = set[i][k];
        if constexpr (Low) return x > low[k] ? x : low[k];
        return x;
    };
    if (n == 1) {
        double v = 1;
        for (int k = 0; k < d; ++k) v *= hi[k] - at(0, k);
        return v;
    }
    if (n == 2) {
        double va = 1, vb = 1, vab = 1;
        for (int k = 0; k < d; ++k) {
            const double a = hi[k] - at(0, k), b = hi[k] - at(1, k);
            va *= a;
            vb *= b;
            vab *= std::min(a, b);
        }
        return va + vb - vab;
    }
    if (n == 3) {
        double va = 1, vb = 1, vc = 1, vab = 1, vac = 1, vbc = 1, vabc = 1;
        for (int k = 0; k < d; ++k) {
            const double a = hi[k] - at(0, k), b = hi[k] - at(1, k), c = hi[k] - at(2, k);
            const double ab = std::min(a, b);
            va *= a;
            vb *= b;
            vc *= c;
            vab *= ab;
            vac *= std::min(a, c);
            vbc *= std::min(b, c);
            vabc *= std::min(ab, c);
        }
        return va + vb + vc - vab - vac - vbc + vabc;
    }
    double va = 1, vb = 1, vc = 1, ve = 1;
    double vab = 1, vac = 1, vae = 1, vbc = 1, vbe = 1, vce = 1;
    double vabc = 1, vabe = 1, vace = 1, vbce = 1, vabce = 1;
    for (int k = 0; k < d; ++k) {
        const double a = hi[k] - at(0, k), b = hi[k] - at(1, k), c = hi[k] - at(2, k), e = hi[k] - at(3, k);
        const double ab = std::min(a, b), ac = std::min(a, c), bc = std::min(b, c), abc = std::min(ab, c);
        va *= a;
        vb *= b;
        vc *= c;
        ve *= e;
        vab *= ab;
        vac *= ac;
        vae *= std::min(a, e);
        vbc *= bc;
        vbe *= std::min(b, e);
        vce *= std::min(c, e);
        vabc *= abc;
        vabe *= std::min(ab, e);
        vace *= std::min(ac, e);
        vbce *= std::min(bc, e);
        vabce *= std::min(abc, e);
    }
    return va + vb + vc + ve - vab - vac - vae - vbc - vbe - vce + vabc + vabe + vace + vbce - vabce;
}

// Bits of objectives kept in a slot of the stack of doubles.
std::uint64_t bits_at(const double* slots, int i) {
    std::uint64_t b;
    std::memcpy(&b, slots + i, sizeof b);
    return b;
}

template <int D>
double quick(Engine& e, const Row* set, int n, int dyn, const double* hi) {
    const int d = D > 0 ? D : dyn;
    int pivot = 0;
    double best = -1;
    for (int i = 0; i < n; ++i) {
        const double* q = set[i];
#if defined(__SSE2__)
        // Two products side by side to choose the pivot; its box is then
        // multiplied in objective order.
        __m128d acc = _mm_set1_pd(1.0);
        int k = 0;
        for (; k + 1 < d; k += 2) acc = _mm_mul_pd(acc, _mm_sub_pd(_mm_loadu_pd(hi + k), _mm_loadu_pd(q + k)));
        double v = _mm_cvtsd_f64(acc) * _mm_cvtsd_f64(_mm_unpackhi_pd(acc, acc));
        if (k < d) v *= hi[k] - q[k];
#else
        double v = 1;
        for (int k = 0; k < d; ++k) v *= hi[k] - q[k];
#endif
        if (v > best) {
            best = v;
            pivot = i;
        }
    }
    const double* p = set[pivot];
    double vol = 1;
    for (int k = 0; k < d; ++k) vol *= hi[k] - p[k];
    const std::size_t mark = e.used, mark_ptrs = e.used_ptrs;
    const std::size_t width = static_cast<std::size_t>(d);
    // Child hi, the order of the objectives, the least values of a child's
    // rows (the pivot's in the objectives split before), every row's bits of
    // the objectives where it is better than the pivot (the split runs at
    // eight objectives or fewer, see split_at), then one child's rows.
    double* child_hi = e.take((3 + static_cast<std::size_t>(n)) * width + static_cast<std::size_t>(n),
                              static_cast<std::size_t>(n));
    if (child_hi == nullptr) return -1;
    double* order = child_hi + d;  // objective indices, as doubles
    double* low = order + d;
    double* below = low + d;  // as bits, see bits_at
    e.used = mark + 3 * width + static_cast<std::size_t>(n);
    std::uint64_t any = 0;  // objectives where some row is better than the pivot
    for (int i = 0; i < n; ++i) {
        const double* q = set[i];
        std::uint64_t b = 0;
#if defined(__SSE2__)
        int k = 0;
        for (; k + 1 < d; k += 2)
            b |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmplt_pd(_mm_loadu_pd(q + k), _mm_loadu_pd(p + k)))) << k;
        for (; k < d; ++k) b |= static_cast<std::uint64_t>(q[k] < p[k]) << k;
#else
        for (int k = 0; k < d; ++k) b |= static_cast<std::uint64_t>(q[k] < p[k]) << k;
#endif
        std::memcpy(below + i, &b, sizeof b);
        any |= b;
    }
    // The first child keeps its rows as they are, the later ones raise them
    // in every objective split before. Splitting first in the objectives
    // where the most rows are better than the pivot puts the big sets where
    // nothing is raised and leaves the later, raised children few rows: on
    // real many-objective fronts this halves the boxes made.
    // Only for sets on the low-dimensional faces of a front (see
    // measure_rows) and not too small: on points spread over the whole
    // front, the count order makes more boxes than the objectives' order.
    for (int k = 0; k < d; ++k) order[k] = k;
    const bool ordered = e.by_count && n >= 32;
    if (ordered) {
        for (int k = 0; k < d; ++k) {
            int count = 0;
            for (int i = 0; i < n; ++i) count += static_cast<int>((bits_at(below, i) >> k) & 1U);
            child_hi[k] = count;
        }
        std::sort(order, order + d, [&](double a, double b) {
            const double ca = child_hi[static_cast<int>(a)], cb = child_hi[static_cast<int>(b)];
            return ca > cb || (ca == cb && a < b);
        });
    }
    std::copy(hi, hi + d, child_hi);
    std::fill(low, low + d, -std::numeric_limits<double>::infinity());
    const std::size_t start = e.used;
    const double** rows = e.ptrs + e.used_ptrs;
    std::uint64_t split = 0;  // the objectives split before
    for (int t = 0; t < d; ++t) {
        const int k = static_cast<int>(order[t]);
        child_hi[k] = p[k];
        if (t > 0) {
            const int prev = static_cast<int>(order[t - 1]);
            child_hi[prev] = hi[prev];
            if (ordered) split |= std::uint64_t{1} << prev;
            low[prev] = p[prev];
        }
        if (((any >> k) & 1U) == 0) continue;
        // The rows better than the pivot in k (never the pivot), without a
        // branch on the comparison.
        int m = 0;
        for (int i = 0; i < n; ++i) {
            rows[m] = set[i];
            m += static_cast<int>((bits_at(below, i) >> k) & 1U);
        }
        if (m == 0) continue;
        if (m <= 4) {
            vol += small_union<D, true>(rows, m, child_hi, d, low);
            continue;
        }
        if (!ordered) {
            for (int r = 0; r < m; ++r) {
                const double* q = rows[r];
                double* row = e.arena + start + static_cast<std::size_t>(r) * width;
                for (int j = 0; j < d; ++j) row[j] = q[j] > low[j] ? q[j] : low[j];
                rows[r] = row;
            }
        } else {
            // A row the pivot does not raise is shared, not copied.
            for (int r = 0, i = 0; r < m; ++i) {
                const std::uint64_t b = bits_at(below, i);
                if (((b >> k) & 1U) == 0) continue;
                std::uint64_t raise = b & split;
                if (raise != 0) {
                    const double* q = rows[r];
                    double* row = e.arena + start + static_cast<std::size_t>(r) * width;
                    std::copy(q, q + d, row);
                    for (; raise != 0; raise &= raise - 1) {
                        const int j = __builtin_ctzll(raise);
                        row[j] = p[j];
                    }
                    rows[r] = row;
                }
                ++r;
            }
        }
        e.used = start + static_cast<std::size_t>(m) * width;
        e.used_ptrs = mark_ptrs + static_cast<std::size_t>(m);
        const double v = measure_set(e, rows, m, d, child_hi);
        if (e.overflow) return -1;
        vol += v;
        e.used = start;
        e.used_ptrs = mark_ptrs;
    }
    e.used = mark;
    return vol;
}

// Limit rows carry two more slots after their m values: the sum of the values
// (the filter's order) and, as bits, the objectives where the row lies above
// the point it was limited to (the first 64). A row above that point where
// another is not cannot cover it, so one test on the bits settles most pairs.
std::uint64_t above_bits(const double* row, int m) {
    std::uint64_t b;
    std::memcpy(&b, row + m + 1, sizeof b);
    return b;
}

void tag_row(double* row, const double* base, int m) {
    double sum = 0;
    std::uint64_t bits = 0;
    for (int t = 0; t < m; ++t) sum += row[t];
    for (int t = 0; t < std::min(m, 64); ++t) bits |= static_cast<std::uint64_t>(row[t] > base[t]) << t;
    row[m] = sum;
    std::memcpy(row + m + 1, &bits, sizeof bits);
}

// Keeps the rows that no kept row is at least as good as (the first of equal
// rows) at the front; returns their number. A row that covers another has the
// smaller sum, so it comes first; when rounding ties the sums the filter may
// keep a covered row, which costs time, not accuracy.
int nondominated(const double** set, int n, int m) {
    std::sort(set, set + n, [m](const double* a, const double* b) { return a[m] < b[m]; });
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const double* b = set[i];
        const std::uint64_t bb = above_bits(b, m);
        bool covered = false;
        for (int j = 0; j < kept; ++j) {
            const double* a = set[j];
            if ((above_bits(a, m) & ~bb) != 0) continue;
            int t = 0;
            while (t < m && a[t] <= b[t]) ++t;
            if (t == m) {
                covered = true;
                break;
            }
        }
        if (!covered) set[kept++] = b;
    }
    return kept;
}

double exclusive_volumes(Engine& e, const Row* in, int n, int m, const double* ref) {
    // Slice the objective where most rows share the least value.
    int k = m - 1;
    int ties = 0;
    double least = 0;
    for (int t = m - 1; t >= 0; --t) {
        double lo = in[0][t];
        int count = 1;
        for (int i = 1; i < n; ++i) {
            const double v = in[i][t];
            if (v < lo) {
                lo = v;
                count = 1;
            } else if (v == lo) {
                ++count;
            }
        }
        if (count > ties) {
            ties = count;
            k = t;
            least = lo;
        }
    }
    const int c = m - 1;
    const std::size_t stride = static_cast<std::size_t>(c) + 2;
    const std::size_t mark = e.used, mark_ptrs = e.used_ptrs;
    const std::size_t cn = static_cast<std::size_t>(n);
    double* cref = e.take(2 * stride + cn * stride, 2 * cn);
    if (cref == nullptr) return -1;
    double* pc = cref + stride;
    double* buf = pc + stride;
    const double** set = e.ptrs + mark_ptrs;
    const double** child = set + n;
    e.used_ptrs += 2 * cn;
    for (int t = 0, u = 0; t < m; ++t)
        if (t != k) cref[u++] = ref[t];
    std::copy(in, in + n, set);
    std::sort(set, set + n, [k](const double* a, const double* b) { return a[k] < b[k]; });
    // The rows at the least value, without objective k.
    for (int t = 0; t < c; ++t) pc[t] = KIV_MAXD;
    for (int i = 0; i < ties; ++i) {
        double* row = buf + static_cast<std::size_t>(i) * stride;
        const double* q = set[i];
        for (int t = 0; t < k; ++t) row[t] = q[t];
        for (int t = k + 1; t < m; ++t) row[t - 1] = q[t];
        for (int t = 0; t < c; ++t) pc[t] = std::min(pc[t], row[t]);
        child[i] = row;
    }
    for (int i = 0; i < ties; ++i) tag_row(buf + static_cast<std::size_t>(i) * stride, pc, c);
    double vol = measure_set(e, child, nondominated(child, ties, c), c, cref);
    if (e.overflow) return -1;
    vol *= ref[k] - least;
    for (int i = ties; i < n; ++i) {
        const double* p = set[i];
        for (int t = 0; t < k; ++t) pc[t] = p[t];
        for (int t = k + 1; t < m; ++t) pc[t - 1] = p[t];
        int cnt = 0;
        bool covered = false;
        for (int j = 0; j < i; ++j) {
            const double* q = set[j];
            double* row = buf + static_cast<std::size_t>(cnt) * stride;
            bool same = true;
            for (int t = 0; t < k; ++t) {
                const double v = q[t] > pc[t] ? q[t] : pc[t];
                row[t] = v;
                same = same && v == pc[t];
            }
            for (int t = k + 1; t < m; ++t) {
                const double v = q[t] > pc[t - 1] ? q[t] : pc[t - 1];
                row[t - 1] = v;
                same = same && v == pc[t - 1];
            }
            if (same) {  // q is at least as good as p: p adds nothing
                covered = true;
                break;
            }
            tag_row(row, pc, c);
            child[cnt++] = row;
        }
        if (covered) continue;
        double x = 1;
        for (int t = 0; t < c; ++t) x *= cref[t] - pc[t];
        const int kept = nondominated(child, cnt, c);
        if (kept > 0) {
            x -= measure_set(e, child, kept, c, cref);
            if (e.overflow) return -1;
        }
        vol += (ref[k] - p[k]) * x;
    }
    e.used = mark;
    e.used_ptrs = mark_ptrs;
    return vol;
}

double measure_set(Engine& e, const Row* set, int n, int m, const double* hi) {
    if (n <= 0) return 0;
    if (n <= 4) {
        switch (m) {
            case 5: return small_union<5>(set, n, hi, m);
            case 6: return small_union<6>(set, n, hi, m);
            case 7: return small_union<7>(set, n, hi, m);
            case 8: return small_union<8>(set, n, hi, m);
            default: return small_union<0>(set, n, hi, m);
        }
    }
    if (m > e.split_at) return exclusive_volumes(e, set, n, m, hi);
    switch (m) {
        case 5: return quick<5>(e, set, n, m, hi);
        case 6: return quick<6>(e, set, n, m, hi);
        case 7: return quick<7>(e, set, n, m, hi);
        case 8: return quick<8>(e, set, n, m, hi);
        default: return quick<0>(e, set, n, m, hi);
    }
}

constexpr int kSplitFrom4 = 350;  // rows from which four objectives go to the divide and conquer

double measure_rows(KIV_Hypervolume& w, const Row* rows, int n, const double* ref) {
    const int d = w.nobj;
    if (n == 0) return 0;
    if (n == 1) return box(rows[0], ref, d);
    switch (d) {
        case 1: {
            double best = rows[0][0];
            for (int i = 1; i < n; ++i) best = std::min(best, rows[i][0]);
            return ref[0] - best;
        }
        case 2: return hv2d(w, rows, n, ref);
        case 3: return hv3d(w, rows, n, ref);
        case 4:
            // The sweep's O(n^2) loses to the divide and conquer from a few
            // hundred rows (measured on sphere, simplex and uniform sets:
            // even at 350, 2.8 times faster at 1000, 9 at 10 000).
            if (n < kSplitFrom4) return hv4d(w, rows, n, ref);
            break;
        default: break;
    }
    Engine e{w.arena.data(), w.arena.size(), 0, w.arena_rows.data(), w.arena_rows.size()};
    // Most coordinates near their least value: the points crowd onto the
    // front's low-dimensional faces, as on many-objective runs driven by
    // weight vectors (TARKU2 on DTLZ2 with ten objectives: 67%; random points
    // on the sphere or the simplex: at most about 41%).
    long near = 0;
    for (int k = 0; k < d; ++k) {
        double lo = rows[0][k];
        for (int i = 1; i < n; ++i) lo = std::min(lo, rows[i][k]);
        const double cut = lo + (ref[k] - lo) / (2.0 * d);
        for (int i = 0; i < n; ++i) near += rows[i][k] < cut ? 1 : 0;
    }
    e.by_count = 2 * near > static_cast<long>(n) * d;
    // Measured on points on the sphere and the simplex (7 to 12 objectives)
    // and on the real ten-objective front: one level of exclusive volumes
    // pays from seven objectives, more levels down to nine; at five and six
    // the split alone is faster.
    e.split_at = d >= 7 ? std::min(d - 1, 8) : d;
    const double v = measure_set(e, rows, n, d, ref);
    if (!e.overflow) return v;
    double* flat = w.flat.data();
    for (int i = 0; i < n; ++i) std::copy(rows[i], rows[i] + d, flat + static_cast<std::ptrdiff_t>(i) * d);
    return KIV_HV_run(&w.slicing, flat, nullptr, n, ref);
}

bool has_nan(const double* x, int d) {
    for (int k = 0; k < d; ++k)
        if (std::isnan(x[k])) return true;
    return false;
}

// Copies the rows that take part into the workspace; returns their number.
int select_rows(KIV_Hypervolume& w, const double* data, const int* mask, int n, const double* ref) {
    if (n > w.maxpoints)
        kiv::fatalf("Error, %d points for a hypervolume workspace of %d.", n, w.maxpoints);
    const int d = w.nobj;
    if (n <= 0 || has_nan(ref, d)) return 0;
    int m = 0;
    for (int i = 0; i < n; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        const double* x = data + static_cast<std::ptrdiff_t>(i) * d;
        int k = 0;
        while (k < d && x[k] < ref[k]) ++k;  // NaN fails too
        if (k < d) continue;
        double* row = w.points.data() + static_cast<std::ptrdiff_t>(m) * d;
        std::copy(x, x + d, row);
        w.origin[m] = i;
        w.rows[m] = row;
        ++m;
    }
    return m;
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = std::size_t{1} << 20;

}  // namespace

void* KIV_workspace_allocate(std::size_t bytes) {
    if (bytes < kHugeFrom) return ::operator new(bytes);
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::operator new(size, std::align_val_t{kHugePage});
    // Only advice: where huge pages are off the array simply gets small ones.
    madvise(p, size, MADV_HUGEPAGE);
    return p;
}

void KIV_workspace_deallocate(void* p, std::size_t bytes) noexcept {
    if (bytes < kHugeFrom)
        ::operator delete(p);
    else
        ::operator delete(p, std::align_val_t{kHugePage});
}

void KIV_Hypervolume_alloc(KIV_Hypervolume* w, int maxpoints, int nobj) {
    if (nobj < 1) kiv::fatalf("Error, the hypervolume workspace needs at least one objective (got %d).", nobj);
    if (maxpoints < 0) kiv::fatalf("Error, negative capacity %d for the hypervolume workspace.", maxpoints);
    KIV_Hypervolume_free(w);
    const std::size_t n = static_cast<std::size_t>(maxpoints);
    const std::size_t d = static_cast<std::size_t>(nobj);
    w->nobj = nobj;
    w->maxpoints = maxpoints;
    w->points.resize(n * d);
    w->origin.resize(n);
    w->rows.resize(n);
    w->rest.resize(n);
    w->keys.resize(n);
    w->zorder.resize(n + 1);
    w->worder.resize(n);
    w->slot.resize(n);
    w->pt.resize(n);
    w->zpos.resize(n + 1);
    // The four-objective staircase starts in the middle and grows by at most
    // one step at either end per point.
    w->stair.resize(2 * n + 4);
    w->kept.resize(n);
    w->sx.resize(n + 1);
    w->sy.resize(n + 1);
    // Slots 0..n of the ordered set, in levels of 64-bit words.
    SlotSet layout;
    const std::size_t total = layout.lay_out(maxpoints + 1);
    w->nlevels = layout.nlevels;
    std::copy(layout.offset, layout.offset + 8, w->level_offset);
    std::copy(layout.words, layout.words + 8, w->level_words);
    w->bits.resize(total);
    w->bits2.resize(total);
    w->flags.resize(n);
    w->tmp.resize(n);
    w->flat3.resize(n);
    if (nobj == 2 || nobj == 3) w->radix.resize(4 * n);
    if (nobj == 4) w->limit.resize((n + 1) * d);
    if (nobj >= 5 || (nobj == 4 && maxpoints >= kSplitFrom4)) {
        const std::size_t arena = 16 * n + 64;
        w->arena.assign(arena * d + (n + 2) * (d + 1) * (d - 4), 0.0);
        w->arena_rows.assign(arena + 2 * n * (d - 4), nullptr);
        w->flat.assign(n * d, 0.0);
        KIV_HV_alloc(&w->slicing, maxpoints, nobj);
    }
}

void KIV_Hypervolume_free(KIV_Hypervolume* w) {
    KIV_HV_free(&w->slicing);
    *w = KIV_Hypervolume{};
}

double KIV_Hypervolume_run(KIV_Hypervolume* w, const double* data, const int* mask, int n, const double* ref) {
    const int m = select_rows(*w, data, mask, n, ref);
    return measure_rows(*w, w->rows.data(), m, ref);
}

double KIV_Hypervolume_contribution(KIV_Hypervolume* w, double* contrib, const double* data, const int* mask, int n,
                                    const double* ref) {
    for (int i = 0; i < n; ++i) contrib[i] = (mask == nullptr || mask[i] != 0) ? 0.0 : KIV_MAXD;
    const int m = select_rows(*w, data, mask, n, ref);
    const int d = w->nobj;
    const Row* rows = w->rows.data();
    if (m == 0) return 0;
    if (d == 2 || d == 3) {
        // In three objectives the sweep gives the total too.
        double* by_rank = w->flat3.data();
        const double swept = contributions3(*w, rows, m, ref, d == 3, by_rank);
        const Pt* pt = w->pt.data();
        for (int r = 0; r < m; ++r) contrib[w->origin[pt[r].slot]] = by_rank[r] > 0 ? by_rank[r] : 0.0;
        return d == 3 ? swept : measure_rows(*w, rows, m, ref);
    }
    const double total = measure_rows(*w, rows, m, ref);
    if (m == 1) {
        contrib[w->origin[0]] = total;
        return total;
    }
    if (d == 1) {
        int best = 0;
        int ties = 0;
        for (int i = 1; i < m; ++i) {
            if (rows[i][0] < rows[best][0]) {
                best = i;
                ties = 0;
            } else if (rows[i][0] == rows[best][0]) {
                ++ties;
            }
        }
        if (ties == 0) {
            double second = ref[0];
            for (int i = 0; i < m; ++i)
                if (i != best) second = std::min(second, rows[i][0]);
            contrib[w->origin[best]] = second - rows[best][0];
        }
        return total;
    }
    if (d == 4) {
        // A row's contribution is its box less the volume of its limit set:
        // the other rows' componentwise maxima with it, of which only the
        // non-dominated ones are kept (While, Bradstreet and Barone 2012),
        // measured by the sweep. A limit point equals the row where its own
        // row is no worse: one limit point covers another only if its
        // objectives above the row are among the other's (a 4-bit mask).
        double* L = w->limit.data();
        unsigned char* above = w->flags.data();
        Row* lim = w->rest.data();
        for (int i = 0; i < m; ++i) {
            const double* x = rows[i];
            double* l = L + static_cast<std::ptrdiff_t>(m) * 4;
            int kept = 0;
            bool covered = false;
            for (int j = 0; j < m && !covered; ++j) {
                if (j == i) continue;
                const double* y = rows[j];
                unsigned a = 0;
                for (int k = 0; k < 4; ++k) {
                    const bool up = y[k] > x[k];
                    l[k] = up ? y[k] : x[k];
                    a |= static_cast<unsigned>(up) << k;
                }
                // A row no worse than x everywhere covers its whole box.
                if (a == 0) covered = true;
                bool in = false;
                for (int t = 0; t < kept && !in; ++t) {
                    const double* q = L + static_cast<std::ptrdiff_t>(t) * 4;
                    in = (above[t] & ~a) == 0 && q[0] <= l[0] && q[1] <= l[1] && q[2] <= l[2] && q[3] <= l[3];
                }
                if (in) continue;
                for (int t = 0; t < kept;) {
                    double* q = L + static_cast<std::ptrdiff_t>(t) * 4;
                    if ((a & ~above[t]) == 0 && l[0] <= q[0] && l[1] <= q[1] && l[2] <= q[2] && l[3] <= q[3]) {
                        std::copy(L + static_cast<std::ptrdiff_t>(kept - 1) * 4, L + static_cast<std::ptrdiff_t>(kept) * 4, q);
                        above[t] = above[kept - 1];
                        --kept;
                    } else {
                        ++t;
                    }
                }
                std::copy(l, l + 4, L + static_cast<std::ptrdiff_t>(kept) * 4);
                above[kept++] = static_cast<unsigned char>(a);
            }
            if (covered) continue;
            for (int t = 0; t < kept; ++t) lim[t] = L + static_cast<std::ptrdiff_t>(t) * 4;
            const double c = box(x, ref, 4) - measure_rows(*w, lim, kept, ref);
            contrib[w->origin[i]] = c > 0 ? c : 0.0;
        }
        return total;
    }
    // Five and more objectives: total minus the volume without the row, for
    // rows that no other row covers.
    for (int i = 0; i < m; ++i) {
        bool covered = false;
        for (int j = 0; j < m && !covered; ++j) {
            if (j == i) continue;
            int k = 0;
            while (k < d && rows[j][k] <= rows[i][k]) ++k;
            covered = k == d;
        }
        if (covered) continue;
        int c = 0;
        for (int j = 0; j < m; ++j)
            if (j != i) w->rest[c++] = rows[j];
        contrib[w->origin[i]] = total - measure_rows(*w, w->rest.data(), c, ref);
    }
    return total;
}
