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
//   L. While, L. Bradstreet, L. Barone. A fast way of calculating exact
//     hypervolumes. IEEE TEVC 16(1), 2012 (WFG: slicing with limited fronts).
//
// The two- and three-objective engines repeat the arithmetic of the dimension
// sweep in lib/hv.cpp operation for operation (same order of points, same
// staircase updates), so their results equal KIV_hv2's bit for bit.
#include <kiv/lib/hypervolume.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>

namespace {

using Key = KIV_Hypervolume::Key;
using Row = const double*;

// ---------------------------------------------------------------------------
// An ordered set of slots 0..n-1 as levels of 64-bit words: a set bit at one
// level marks a non-empty word below. Successor and predecessor cost one word
// operation per level (three levels up to 262 144 slots).
struct SlotSet {
    std::uint64_t* bits;
    const int* offset;
    const int* words;
    int nlevels;

    std::uint64_t* level(int l) const { return bits + offset[l]; }

    void clear() const {
        const int total = offset[nlevels - 1] + words[nlevels - 1];
        std::memset(bits, 0, sizeof(std::uint64_t) * static_cast<std::size_t>(total));
    }
    bool contains(int i) const { return (level(0)[i >> 6] >> (i & 63)) & 1U; }
    void insert(int i) const {
        for (int l = 0; l < nlevels; ++l) {
            std::uint64_t& w = level(l)[i >> 6];
            const bool was_empty = w == 0;
            w |= std::uint64_t{1} << (i & 63);
            if (!was_empty) return;
            i >>= 6;
        }
    }
    void erase(int i) const {
        for (int l = 0; l < nlevels; ++l) {
            std::uint64_t& w = level(l)[i >> 6];
            w &= ~(std::uint64_t{1} << (i & 63));
            if (w != 0) return;
            i >>= 6;
        }
    }
    // Smallest member above i, or -1.
    int succ(int i) const {
        long pos = static_cast<long>(i) + 1;
        int l = 0;
        for (;;) {
            if (l >= nlevels) return -1;
            const long wi = pos >> 6;
            if (wi >= words[l]) return -1;
            const std::uint64_t w = level(l)[wi] & (~std::uint64_t{0} << (pos & 63));
            if (w != 0) {
                pos = (wi << 6) | __builtin_ctzll(w);
                break;
            }
            pos = wi + 1;
            ++l;
        }
        while (l > 0) {
            --l;
            pos = (pos << 6) | __builtin_ctzll(level(l)[pos]);
        }
        return static_cast<int>(pos);
    }
    // Largest member below i, or -1.
    int pred(int i) const {
        long pos = static_cast<long>(i) - 1;
        int l = 0;
        for (;;) {
            if (pos < 0 || l >= nlevels) return -1;
            const long wi = pos >> 6;
            const std::uint64_t w = level(l)[wi] & (~std::uint64_t{0} >> (63 - (pos & 63)));
            if (w != 0) {
                pos = (wi << 6) | (63 - __builtin_clzll(w));
                break;
            }
            pos = wi - 1;
            ++l;
        }
        while (l > 0) {
            --l;
            pos = (pos << 6) | (63 - __builtin_clzll(level(l)[pos]));
        }
        return static_cast<int>(pos);
    }
};

SlotSet slot_set(KIV_Hypervolume& w) { return SlotSet{w.bits.data(), w.level_offset, w.level_words, w.nlevels}; }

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
    int* zpos = w.zpos.data();
    int* slot = w.slot.data();
    double* sx = w.sx.data();
    double* sy = w.sy.data();
    for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][2], 0, i, i};
    std::sort(keys, keys + n, [](const Key& a, const Key& b) { return a.a < b.a || (a.a == b.a && a.c < b.c); });
    for (int j = 0; j < n; ++j) {
        zorder[j] = keys[j].i;
        zpos[keys[j].i] = j;
    }
    for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][1], rows[i][0], zpos[i], i};
    std::sort(keys, keys + n, [](const Key& a, const Key& b) {
        if (a.a != b.a) return a.a > b.a;
        if (a.b != b.b) return a.b > b.b;
        return a.c > b.c;
    });
    for (int r = 0; r < n; ++r) {
        slot[keys[r].i] = r;
        sx[r] = keys[r].b;
        sy[r] = keys[r].a;
    }
    const SlotSet set = slot_set(w);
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
        const double nxt0 = s >= 0 ? sx[s] : ref[0];
        if (nxt0 <= x[0]) {
            // Dominated in the projection onto objectives 0 and 1.
            if (h > 0) vol += area * h;
            continue;
        }
        set.insert(r);
        int tp = set.pred(r);
        double prv1;
        if (tp >= 0 && sx[tp] >= x[0]) {
            // x dominates its predecessors up to the first with a smaller objective 0.
            int cur = tp;
            bool stopped = false;
            prv1 = ref[1];
            for (;;) {
                const int older = set.pred(tp);
                if (older < 0) break;
                prv1 = sy[older];
                area -= (sy[older] - sy[cur]) * (nxt0 - sx[cur]);
                if (sx[older] < x[0]) {
                    stopped = true;
                    break;
                }
                cur = older;
                set.erase(tp);
                tp = older;
            }
            set.erase(tp);
            if (!stopped) {
                area -= (ref[1] - sy[cur]) * (nxt0 - sx[cur]);
                prv1 = ref[1];
            }
        } else if (tp >= 0) {
            prv1 = sy[tp];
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
// boxes clipped to p's base. Slot 0 holds the points clipped to p's left edge
// (only the lowest counts); the other slots are the points' places in
// increasing objective 0, then objective 1. The staircase inside one box
// stays short, so it is a sorted array: one search and one move per point.
struct Staircase {
    int* slot;
    double* sx;
    double* sy;
    int count;
    double rx, ry;

    // Covers the clipped point (a, b) at `at`; returns the area newly covered.
    double cover(int at, double a, double b) {
        const int pos = static_cast<int>(std::lower_bound(slot, slot + count, at) - slot);
        double ty = ry;
        if (at == 0) {
            if (count > 0 && slot[0] == 0 && sy[0] <= b) return 0;
        } else if (pos > 0) {
            if (sy[pos - 1] <= b) return 0;
            ty = sy[pos - 1];
        }
        double removed = 0;
        int end = pos;
        while (end < count && sy[end] >= b) {
            removed += ((end + 1 < count ? sx[end + 1] : rx) - sx[end]) * (ty - sy[end]);
            ++end;
        }
        const double right = end < count ? sx[end] : rx;
        const int shift = 1 - (end - pos);
        if (shift != 0 && end < count) {
            const std::size_t tail = static_cast<std::size_t>(count - end);
            std::memmove(slot + end + shift, slot + end, tail * sizeof(int));
            std::memmove(sx + end + shift, sx + end, tail * sizeof(double));
            std::memmove(sy + end + shift, sy + end, tail * sizeof(double));
        }
        count += shift;
        slot[pos] = at;
        sx[pos] = a;
        sy[pos] = b;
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

// zc < 0: two objectives (all at one height, unit depth). drop: the
// four-objective sweep; points inside p's box in all three objectives leave
// the list, and p is linked in at its place when it counts. Returns -1 when
// some point at or below p's height covers p's base (p adds nothing, now or
// later), else p's exclusive volume against the listed points.
double exclusive3(KIV_Hypervolume& w, const ZList& list, const Row* rows, int p, const double* ref, int zc,
                  bool drop) {
    const double* x = rows[p];
    Staircase st{w.stair.data(), w.sx.data(), w.sy.data(), 0, ref[0], ref[1]};
    const int* slot = w.slot.data();
    const double pz = zc >= 0 ? x[zc] : 0;
    double e = (ref[0] - x[0]) * (ref[1] - x[1]);
    double zcur = pz;
    double vol = 0;
    int below = list.head;  // the last listed point at or below p's height
    for (int q = list.next[list.head]; q != list.head;) {
        const int after = list.next[q];
        if (q == p) {
            q = after;
            continue;
        }
        const double* y = rows[q];
        const double qz = zc >= 0 ? y[zc] : 0;
        if (qz > zcur) {
            vol += e * (qz - zcur);
            zcur = qz;
        }
        if (y[0] <= x[0] && y[1] <= x[1]) {
            if (qz <= pz) return -1;
            if (drop) list.link_after(below, p);
            return vol;
        }
        if (qz <= pz) below = q;
        if (y[0] <= x[0])
            e -= st.cover(0, x[0], y[1]);
        else
            e -= st.cover(slot[q], y[0], std::max(y[1], x[1]));
        // Inside p's box: it still covers part of it now, but adds nothing
        // once p is in the set.
        if (drop && y[0] >= x[0] && y[1] >= x[1] && qz >= pz) {
            list.unlink(q);
            if (below == q) below = list.prev[q];
        }
        q = after;
    }
    if (drop) list.link_after(below, p);
    return vol + e * ((zc >= 0 ? ref[zc] : 1) - zcur);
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
    for (int r = 0; r < n; ++r) w.slot[keys[r].i] = r + 1;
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
        const double c = exclusive3(w, list, rows, p, ref, 2, true);
        if (c >= 0) v3 += c;
        const double h = (j + 1 < n ? rows[worder[j + 1]][3] : ref[3]) - rows[p][3];
        if (h > 0) vol += v3 * h;
    }
    return vol;
}

// ---------------------------------------------------------------------------
// Five and more objectives: slicing by the last objective. rows are sorted by
// objective m-1, then m-2, ... (increasing); the limited front of row i is
// the earlier rows made no better than row i, cleared of dominated rows.
bool lex_less(const double* a, const double* b, int m) {
    for (int k = m - 1; k >= 0; --k)
        if (a[k] != b[k]) return a[k] < b[k];
    return false;
}

double slices(KIV_Hypervolume& w, const Row* rows, int n, int m, int level, const double* ref) {
    if (n == 0) return 0;
    if (n == 1) return box(rows[0], ref, m);
    if (m == 4) return hv4d(w, rows, n, ref);
    const int d = w.nobj;
    const std::size_t base = static_cast<std::size_t>(level) * static_cast<std::size_t>(w.maxpoints);
    double* store = w.limited.data() + base * static_cast<std::size_t>(d);
    const double** lim = w.limited_rows.data() + base;
    const int mm = m - 1;
    double vol = 0;
    for (int i = 0; i < n; ++i) {
        const double* p = rows[i];
        int count = 0;
        bool covered = false;
        for (int j = 0; j < i && !covered; ++j) {
            const double* q = rows[j];
            double* row = store + static_cast<std::size_t>(count) * static_cast<std::size_t>(d);
            bool same = true;
            for (int k = 0; k < mm; ++k) {
                const double v = q[k] > p[k] ? q[k] : p[k];
                row[k] = v;
                same = same && v == p[k];
            }
            covered = same;
            lim[count++] = row;
        }
        if (covered) continue;
        std::sort(lim, lim + count, [mm](const double* a, const double* b) { return lex_less(a, b, mm); });
        int kept = 0;
        for (int j = 0; j < count; ++j) {
            const double* c = lim[j];
            bool dominated = false;
            for (int t = 0; t < kept && !dominated; ++t) {
                const double* o = lim[t];
                int k = 0;
                while (k < mm && o[k] <= c[k]) ++k;
                dominated = k == mm;
            }
            if (!dominated) lim[kept++] = c;
        }
        const double ex = box(p, ref, mm) - slices(w, lim, kept, mm, level + 1, ref);
        vol += (ref[m - 1] - p[m - 1]) * ex;
    }
    return vol;
}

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
        case 4: return hv4d(w, rows, n, ref);
        default: break;
    }
    // slices() reads its rows in increasing lexicographic order from the last objective.
    const double** sorted = w.limited_rows.data() + static_cast<std::size_t>(d - 4) * static_cast<std::size_t>(w.maxpoints);
    std::copy(rows, rows + n, sorted);
    std::sort(sorted, sorted + n, [d](const double* a, const double* b) { return lex_less(a, b, d); });
    return slices(w, sorted, n, d, 0, ref);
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

}  // namespace

void KIV_Hypervolume_alloc(KIV_Hypervolume* w, int maxpoints, int nobj) {
    if (nobj < 1) kiv::fatalf("Error, the hypervolume workspace needs at least one objective (got %d).", nobj);
    if (maxpoints < 0) kiv::fatalf("Error, negative capacity %d for the hypervolume workspace.", maxpoints);
    KIV_Hypervolume_free(w);
    const std::size_t n = static_cast<std::size_t>(maxpoints);
    const std::size_t d = static_cast<std::size_t>(nobj);
    w->nobj = nobj;
    w->maxpoints = maxpoints;
    w->points.assign(n * d, 0.0);
    w->origin.assign(n, 0);
    w->rows.assign(n, nullptr);
    w->rest.assign(n, nullptr);
    w->keys.assign(n, KIV_Hypervolume::Key{0, 0, 0, 0});
    w->zorder.assign(n + 1, 0);
    w->worder.assign(n, 0);
    w->slot.assign(n, 0);
    w->zpos.assign(n + 1, 0);
    w->stair.assign(n + 1, 0);
    w->sx.assign(n + 1, 0.0);
    w->sy.assign(n + 1, 0.0);
    // Slots 0..n of the ordered set, in levels of 64-bit words.
    std::size_t bits = n + 1;
    int total = 0;
    w->nlevels = 0;
    for (;;) {
        const int words = static_cast<int>((bits + 63) / 64);
        w->level_offset[w->nlevels] = total;
        w->level_words[w->nlevels] = words;
        total += words;
        ++w->nlevels;
        if (words <= 1) break;
        bits = static_cast<std::size_t>(words);
    }
    w->bits.assign(static_cast<std::size_t>(total), 0);
    if (nobj >= 5) {
        const std::size_t levels = d - 4;
        w->limited.assign(levels * n * d, 0.0);
        w->limited_rows.assign((levels + 1) * n, nullptr);
    }
}

void KIV_Hypervolume_free(KIV_Hypervolume* w) { *w = KIV_Hypervolume{}; }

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
    const double total = measure_rows(*w, rows, m, ref);
    if (m == 0) return total;
    if (m == 1) {
        contrib[w->origin[0]] = total;
        return total;
    }
    if (d <= 3) {
        // Each point's exclusive volume directly, against all others.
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
        const int zc = d == 3 ? 2 : -1;
        int* order = w->worder.data();
        if (zc >= 0)
            order_by(*w, order, rows, m, 2);
        else
            for (int j = 0; j < m; ++j) order[j] = j;
        order_slots(*w, rows, m);
        const ZList list{w->zorder.data(), w->zpos.data(), m};
        list.next[m] = list.prev[m] = m;
        for (int j = 0; j < m; ++j) list.link_after(list.prev[m], order[j]);
        for (int i = 0; i < m; ++i) {
            const double c = exclusive3(*w, list, rows, i, ref, zc, false);
            contrib[w->origin[i]] = c > 0 ? c : 0.0;
        }
        return total;
    }
    // Four and more objectives: total minus the volume without the row, for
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
