// Three-objective contributions as they were before the sweep gave the total
// too and kept its arrays by rank: the total by the staircase sweep, then the
// contributions by a second sweep over arrays by point. The baseline
// bench/hypervolume_bench measures KIV_Hypervolume_contribution against, side
// by side in one run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <kiv/lib/hypervolume.h>

namespace old_hypervolume {

using Key = KIV_Hypervolume::Key;
using Row = const double*;
using Pt = KIV_Hypervolume::Pt;

// A set of small integers held as a bit tree: level 0 has one bit per slot, and a bit at level l +
// 1 is set exactly when the matching word at level l is not zero. Slot 130 is bit 2 of word 2 at
// level 0, and bit 2 of word 0 above it. It holds only pointers into the workspace, so const
// methods still change the bits.
struct SlotSet {
    std::uint64_t* bits;
    const int* offset;
    const int* words;
    int nlevels;

    std::uint64_t* level(int l) const { return bits + offset[l]; }

    // Zeroes from the start of level 0 to the end of the last level, sized by the workspace and
    // not by the n points of this call.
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
            // A word that already had a member has its bit set in the level above, so the climb
            // can end here.
            if (!was_empty) return;
            i >>= 6;
        }
    }
    void erase(int i) const {
        for (int l = 0; l < nlevels; ++l) {
            std::uint64_t& w = level(l)[i >> 6];
            w &= ~(std::uint64_t{1} << (i & 63));
            // The bit above must stay while other members share this word; it is cleared only once
            // the word is empty.
            if (w != 0) return;
            i >>= 6;
        }
    }
    // Smallest member above i, or -1.
    int succ(int i) const {
        // The search starts at i + 1, so i need not be a member, and succ(-1) gives the smallest
        // member.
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
            // Nothing is left in this word, so go on one level up, from the bit of the next word.
            pos = wi + 1;
            ++l;
        }
        // A set bit above promises a nonzero word below, so the lowest bit of each word leads down
        // to the member, and ctz never sees zero.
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
            // pos drops below zero for pred(0), or when the climb leaves the first word.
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

inline SlotSet slot_set(KIV_Hypervolume& w) { return SlotSet{w.bits.data(), w.level_offset, w.level_words, w.nlevels}; }

// Volume by a sweep up objective 2. The set holds the staircase of points not dominated in
// objectives 0 and 1, area is what they dominate within ref, and each step adds area times the
// height to the next point. Needs n >= 1 and rows strictly below ref. Overwrites keys, zorder,
// slot and bits of the workspace.
inline double hv3d(KIV_Hypervolume& w, const Row* rows, int n, const double* ref) {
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
    // Slots run by falling objective 1, so along the staircase objective 0 rises. With the ties
    // falling too, a point weakly dominated by an earlier one, duplicates included, finds a
    // staircase point with objective 0 no larger than its own as its successor.
    std::sort(keys, keys + n, [](const Key& a, const Key& b) {
        if (a.a != b.a) return a.a > b.a;
        if (a.b != b.b) return a.b > b.b;
        return a.c > b.c;
    });
    // The staircase point in slot r is keys[r]: objective 0 in b, 1 in a.
    for (int r = 0; r < n; ++r) slot[keys[r].i] = r;
    auto sx = [keys](int r) { return keys[r].b; };
    auto sy = [keys](int r) { return keys[r].a; };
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
                // Takes off the slab between cur and its predecessor, from cur to nxt0. With ref
                // (10,10) and staircase (2,6), (5,3), area is 47; adding (1,4) removes
                // (10-6)*(5-2) = 12 below, then adds (10-4)*(5-1) = 24, giving 59.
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

inline void order_by(KIV_Hypervolume& w, int* order, const Row* rows, int n, int k) {
    Key* keys = w.keys.data();
    for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][k], 0, i, i};
    std::sort(keys, keys + n, [](const Key& a, const Key& b) { return a.a < b.a || (a.a == b.a && a.c < b.c); });
    for (int j = 0; j < n; ++j) order[j] = keys[j].i;
}

// State of the contribution sweep. A holds the ranks on the staircase; B holds secondaries, points
// dominated by exactly one staircase point t, which lie between t and t's successor in rank. The
// base of t is the rectangle from t to its right neighbour's objective 0 and its left neighbour's
// objective 1. C[t] is the part of it that secondaries cover. C, zlast, full and out go by point,
// A and B by rank.
struct Contributions3 {
    SlotSet A, B;
    const Pt* pt;
    const int* byrank;  // point at each rank (objective 0, then 1, then sweep order)
    double* C;
    double* zlast;
    unsigned char* full;  // a secondary equal to t covers t's whole base
    double* out;
    int n;
    double rx, ry;

    double X(int r) const { return pt[byrank[r]].x; }
    double Y(int r) const { return pt[byrank[r]].y; }
    double right_of(int r) const {
        const int s = A.succ(r);
        return s >= 0 ? X(s) : rx;
    }
    double top_of(int r) const {
        const int u = A.pred(r);
        return u >= 0 ? Y(u) : ry;
    }
    // Adds t's uncovered base times the height since its last booking. It reads the neighbours
    // from A, so it must run before A or C[t] changes at height z.
    void book(int r, double z) {
        const int t = byrank[r];
        if (full[t] == 0) out[t] += ((right_of(r) - X(r)) * (top_of(r) - Y(r)) - C[t]) * (z - zlast[t]);
        zlast[t] = z;
    }
};

// Sweeps the points in order and writes the exclusive contributions to out, by row index. With
// three false the rows are taken as given at height 0 and the final booking at 1.0 yields areas.
// It reuses arrays hv3d fills, so hv3d must have finished.
inline void contributions3(KIV_Hypervolume& w, const Row* rows, int n, const double* ref, bool three, double* out) {
    int* order = w.worder.data();
    if (three)
        order_by(w, order, rows, n, 2);
    else
        for (int j = 0; j < n; ++j) order[j] = j;
    int* zpos = w.zpos.data();
    for (int j = 0; j < n; ++j) zpos[order[j]] = j;
    Key* keys = w.keys.data();
    for (int i = 0; i < n; ++i) keys[i] = Key{rows[i][0], rows[i][1], zpos[i], i};
    // Rank rises with objective 0, then 1, then sweep order, so whatever already swept point
    // dominates q in objectives 0 and 1 has a lower rank. Objective 1 falls along A, so testing
    // the predecessor is enough.
    std::sort(keys, keys + n, [](const Key& a, const Key& b) {
        if (a.a != b.a) return a.a < b.a;
        if (a.b != b.b) return a.b < b.b;
        return a.c < b.c;
    });
    int* byrank = w.zorder.data();
    int* rank = w.slot.data();
    Pt* pt = w.pt.data();
    for (int r = 0; r < n; ++r) {
        const int i = keys[r].i;
        byrank[r] = i;
        rank[i] = r;
        pt[i] = Pt{rows[i][0], rows[i][1], three ? rows[i][2] : 0.0, r};
    }
    Contributions3 c{slot_set(w), SlotSet{w.bits2.data(), w.level_offset, w.level_words, w.nlevels},
                     pt, byrank, w.sx.data(), w.sy.data(), w.flags.data(), out, n, ref[0], ref[1]};
    c.A.clear();
    c.B.clear();
    for (int i = 0; i < n; ++i) {
        out[i] = 0;
        c.C[i] = 0;
        c.full[i] = 0;
    }
    int* removed = w.tmp.data();
    for (int j = 0; j < n; ++j) {
        const int q = order[j];
        const int r = rank[q];
        const double z = pt[q].z;
        const double qx = pt[q].x;
        const double qy = pt[q].y;
        const int tr = c.A.pred(r);
        const int sr = c.A.succ(r);
        if (tr >= 0 && c.Y(tr) <= qy) {
            // Dominated by t: irrelevant when its left neighbour dominates too,
            // else a secondary of t.
            const int ur = c.A.pred(tr);
            if (ur >= 0 && c.Y(ur) <= qy) continue;
            const int t = byrank[tr];
            if (c.full[t] != 0) continue;
            c.book(tr, z);
            if (c.X(tr) == qx && c.Y(tr) == qy) {
                c.full[t] = 1;
                continue;
            }
            const int bound = sr >= 0 ? sr : n;
            const double right = sr >= 0 ? c.X(sr) : c.rx;
            const int pu = c.B.pred(r);
            double ty = ur >= 0 ? c.Y(ur) : c.ry;
            // A secondary left of q but right of t belongs to t. If it is no higher than q, it
            // covers all q would; otherwise it already covers everything above its own objective
            // 1.
            if (pu > tr) {
                if (c.Y(pu) <= qy) continue;
                ty = c.Y(pu);
            }
            double gone = 0;
            int cur = c.B.succ(r);
            // Secondaries that q dominates give up their strips before q's larger one is added.
            // For t with right and top at 10 and a secondary (4,5), C is 30; q = (3,4) adds 7*6 -
            // 30 = 12, giving 42.
            while (cur >= 0 && cur < bound && c.Y(cur) >= qy) {
                const int nx = c.B.succ(cur);
                gone += ((nx >= 0 && nx < bound ? c.X(nx) : right) - c.X(cur)) * (ty - c.Y(cur));
                c.B.erase(cur);
                cur = nx;
            }
            const double edge = cur >= 0 && cur < bound ? c.X(cur) : right;
            c.B.insert(r);
            c.C[t] += (edge - qx) * (ty - qy) - gone;
            continue;
        }
        // q joins the staircase; the points it dominates become its secondaries.
        int nrem = 0;
        if (tr >= 0) c.book(tr, z);
        int br = sr;
        // All bookings at z come before A is touched: the left neighbour loses width, the
        // dominated points stop contributing, and the first survivor br loses height.
        while (br >= 0 && c.Y(br) >= qy) {
            c.book(br, z);
            removed[nrem++] = br;
            br = c.A.succ(br);
        }
        if (br >= 0) c.book(br, z);
        const double bx = br >= 0 ? c.X(br) : c.rx;
        const double ay = tr >= 0 ? c.Y(tr) : c.ry;
        if (tr >= 0) {
            // The left neighbour's base now ends at q: its secondaries from q on go.
            const int a = byrank[tr];
            const int end = nrem > 0 ? removed[0] : (br >= 0 ? br : n);
            const double oldright = nrem > 0 ? c.X(removed[0]) : bx;
            const double top = c.top_of(tr);
            const int kr = c.B.pred(r);
            int cur = c.B.succ(r);
            double cov = c.C[a];
            if (kr > tr) {
                const double xnext = cur >= 0 && cur < end ? c.X(cur) : oldright;
                // The last secondary left of q now ends at q, not at xnext. With top 10, old right
                // 10 and secondaries (3,6), (7,4), C is 34; q at objective 0 of 5 takes off 2*4
                // here and 3*6 in the loop, leaving 2*4 = 8.
                cov += ((qx - c.X(kr)) - (xnext - c.X(kr))) * (top - c.Y(kr));
            }
            while (cur >= 0 && cur < end) {
                const int nx = c.B.succ(cur);
                cov -= ((nx >= 0 && nx < end ? c.X(nx) : oldright) - c.X(cur)) * (top - c.Y(cur));
                c.B.erase(cur);
                cur = nx;
            }
            // Without a secondary left of q nothing is covered, and a plain zero keeps no rounding
            // residue.
            c.C[a] = kr > tr ? cov : 0.0;
        }
        double cq = 0;
        for (int k = 0; k < nrem; ++k) {
            const int d = removed[k];
            const int next = k + 1 < nrem ? removed[k + 1] : (br >= 0 ? br : n);
            // Secondaries of d are now dominated by both d and q, so they leave B before d itself
            // becomes a secondary of q.
            for (int cur = c.B.succ(d); cur >= 0 && cur < next; cur = c.B.succ(cur)) c.B.erase(cur);
            c.A.erase(d);
            c.B.insert(d);
            c.full[byrank[d]] = 0;
            cq += ((k + 1 < nrem ? c.X(removed[k + 1]) : bx) - c.X(d)) * (ay - c.Y(d));
        }
        if (br >= 0) {
            // The right neighbour's base now ends at q's objective 1: its
            // secondaries at or above it go.
            const int b = byrank[br];
            const double oldtop = nrem > 0 ? c.Y(removed[nrem - 1]) : ay;
            const int nb = c.A.succ(br);
            const int end = nb >= 0 ? nb : n;
            const double right = nb >= 0 ? c.X(nb) : c.rx;
            double cov = c.C[b];
            int cur = c.B.succ(br);
            while (cur >= 0 && cur < end && c.Y(cur) >= qy) {
                const int nx = c.B.succ(cur);
                cov -= ((nx >= 0 && nx < end ? c.X(nx) : right) - c.X(cur)) * (oldtop - c.Y(cur));
                c.B.erase(cur);
                cur = nx;
            }
            // The secondaries that stay lose the height from oldtop to qy over their joint width.
            // With right and oldtop at 10, secondaries (6,8), (7,3) and qy = 6, C goes from 23 to
            // 21 in the loop, then to 21 - 3*4 = 9.
            c.C[b] = cur >= 0 && cur < end ? cov - (right - c.X(cur)) * (oldtop - qy) : 0.0;
        }
        c.A.insert(r);
        c.C[q] = cq;
        c.zlast[q] = z;
    }
    const double top = three ? ref[2] : 1.0;
    // Points still on the staircase contribute up to the top, so they are booked once more.
    for (int r = c.A.succ(-1); r >= 0; r = c.A.succ(r)) c.book(r, top);
}

// KIV_Hypervolume_contribution at three objectives, all rows taking part
// (none masked out).
inline double contribution(KIV_Hypervolume* w, double* contrib, const double* data, int n, const double* ref) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        contrib[i] = 0;
        const double* x = data + static_cast<std::ptrdiff_t>(i) * 3;
        // Rows on or beyond ref in some objective keep a contribution of 0; the negated test also
        // drops rows holding a NaN.
        if (!(x[0] < ref[0] && x[1] < ref[1] && x[2] < ref[2])) continue;
        double* row = w->points.data() + static_cast<std::ptrdiff_t>(m) * 3;
        std::copy(x, x + 3, row);
        w->origin[m] = i;
        w->rows[m] = row;
        ++m;
    }
    const Row* rows = w->rows.data();
    if (m == 0) return 0;
    if (m == 1) {
        const double v = (ref[0] - rows[0][0]) * (ref[1] - rows[0][1]) * (ref[2] - rows[0][2]);
        contrib[w->origin[0]] = v;
        return v;
    }
    const double total = hv3d(*w, rows, m, ref);
    double* by_point = w->flat3.data();
    contributions3(*w, rows, m, ref, true, by_point);
    // Differences of areas can round to slightly below zero, so the result is cut off at 0.
    for (int i = 0; i < m; ++i) contrib[w->origin[i]] = by_point[i] > 0 ? by_point[i] : 0.0;
    return total;
}

}  // namespace old_hypervolume
