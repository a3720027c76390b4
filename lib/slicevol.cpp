// The WFG hypervolume algorithm: L. While, L. Bradstreet and L. Barone, "A fast
// way of calculating exact hypervolumes", IEEE Transactions on Evolutionary
// Computation 16(1), 2012, pp. 86-95 (exclusive volumes by slicing, with the
// limited sets of the points that follow).
#include <kiv/lib/slicevol.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/sort.h>

// Everything below works in the transformed space: each coordinate is the
// distance to the reference point, so larger is better and the reference
// point is the origin. A point's box runs from the origin to the point.

namespace {

using Row = double*;

// Sort comparators over row pointers. Both order by decreasing coordinate,
// comparing from objective hi-1 (greater) or hi-2 (greaterabbrev) down to lo.
int compare_from(const double* a, const double* b, int from, int lo) {
    for (int k = from; k >= lo; --k) {
        if (a[k] != b[k]) return a[k] > b[k] ? -1 : 1;
    }
    return 0;
}

int greater(const void* x, const void* y, int lo, int hi) {
    return compare_from(*static_cast<const Row*>(x), *static_cast<const Row*>(y), hi - 1, lo);
}

int greaterabbrev(const void* x, const void* y, int lo, int hi) {
    return compare_from(*static_cast<const Row*>(x), *static_cast<const Row*>(y), hi - 2, lo);
}

// Dominance over objectives k down to 0: -1 when a dominates b, 1 when b
// dominates a, 2 when equal (also for k < 0), 0 when incomparable.
int dominates2way(const double* a, const double* b, int k) {
    for (int i = k; i >= 0; --i) {
        if (a[i] > b[i]) {
            for (int j = i - 1; j >= 0; --j)
                if (b[j] > a[j]) return 0;
            return -1;
        }
        if (b[i] > a[i]) {
            for (int j = i - 1; j >= 0; --j)
                if (a[j] > b[j]) return 0;
            return 1;
        }
    }
    return 2;
}

// 1 when a is at least as good as b in every objective 0..k.
int dominates1way(const double* a, const double* b, int k) {
    for (int i = k; i >= 0; --i)
        if (b[i] > a[i]) return 0;
    return 1;
}

double inclhv(const double* p, int m) {
    double v = 1;
    for (int k = 0; k < m; ++k) v *= p[k];
    return v;
}

double inclhv2(const double* p, const double* q, int m) {
    double vp = 1, vq = 1, vpq = 1;
    for (int k = 0; k < m; ++k) {
        vp *= p[k];
        vq *= q[k];
        vpq *= std::min(p[k], q[k]);
    }
    return vp + vq - vpq;
}

double inclhv3(const double* p, const double* q, const double* r, int m) {
    double vp = 1, vq = 1, vr = 1, vpq = 1, vpr = 1, vqr = 1, vpqr = 1;
    for (int k = 0; k < m; ++k) {
        vp *= p[k];
        vq *= q[k];
        vr *= r[k];
        const double pq = std::min(p[k], q[k]);
        vpq *= pq;
        vpr *= std::min(p[k], r[k]);
        vqr *= std::min(q[k], r[k]);
        vpqr *= std::min(pq, r[k]);
    }
    return vp + vq + vr - vpq - vpr - vqr + vpqr;
}

double inclhv4(const double* p, const double* q, const double* r, const double* s, int m) {
    double vp = 1, vq = 1, vr = 1, vs = 1;
    double vpq = 1, vpr = 1, vps = 1, vqr = 1, vqs = 1, vrs = 1;
    double vpqr = 1, vpqs = 1, vprs = 1, vqrs = 1, vpqrs = 1;
    for (int k = 0; k < m; ++k) {
        vp *= p[k];
        vq *= q[k];
        vr *= r[k];
        vs *= s[k];
        const double pq = std::min(p[k], q[k]);
        const double pr = std::min(p[k], r[k]);
        const double qr = std::min(q[k], r[k]);
        const double pqr = std::min(pq, r[k]);
        vpq *= pq;
        vpr *= pr;
        vps *= std::min(p[k], s[k]);
        vqr *= qr;
        vqs *= std::min(q[k], s[k]);
        vrs *= std::min(r[k], s[k]);
        vpqr *= pqr;
        vpqs *= std::min(pq, s[k]);
        vprs *= std::min(pr, s[k]);
        vqrs *= std::min(qr, s[k]);
        vpqrs *= std::min(pqr, s[k]);
    }
    return vp + vq + vr + vs - vpq - vpr - vps - vqr - vqs - vrs + vpqr + vpqs + vprs + vqrs - vpqrs;
}

// Two-objective area of the first k points of a front sorted by decreasing
// objective 1 (ties by decreasing objective 0). A point whose objective 0 does
// not exceed every earlier one is dominated and adds nothing: skipping it
// keeps the sweep exact for sets with dominated points, and for a
// non-dominated set it is exactly the sum p0[0]*p0[1] + sum (p_i[0]-p_{i-1}[0])*p_i[1].
double hv2_wfg(const Row* pts, int k) {
    double vol = pts[0][0] * pts[0][1];
    double reach = pts[0][0];
    for (int i = 1; i < k; ++i) {
        const double x = pts[i][0];
        if (x > reach) {
            vol += (x - reach) * pts[i][1];
            reach = x;
        }
    }
    return vol;
}

double slicevol(KIV_HV& hv, Row* pts, int c, int m);

// Fills work front `level` with points 0..p-1 limited by point p (the
// coordinate-wise minimum), cleared of dominated points. Rows whose last
// coordinate equals p's are gathered at the front: they form the prefix that
// needs no full sort.
void makeDominatedBit(KIV_HV& hv, const Row* pts, int p, int a) {
    hv_front& front = hv.fronts[static_cast<std::size_t>(hv.level)];
    Row* fp = front.points.data();
    const double* s = pts[p];
    const int last = a - 1;

    int lower = 0;
    int upper = p - 1;
    for (int i = p - 1; i >= 0; --i) {
        const double* q = pts[i];
        Row row;
        if (s[last] > q[last]) {
            row = fp[upper--];
            row[last] = q[last];
        } else {
            row = fp[lower++];
            row[last] = s[last];
        }
        for (int k = 0; k < last; ++k) row[k] = std::min(s[k], q[k]);
    }

    // Row i has just replaced kept row j, which it dominates: drop every other
    // kept row that row j now covers. `last_from` and `rest` are the objective
    // ranges of the two coverage tests.
    int np = 1;
    auto absorb = [&](int j, int last_from, int rest) {
        while (j < np - 1 && dominates1way(fp[j], fp[np - 1], last_from)) --np;
        int k = j + 1;
        while (k < np) {
            if (dominates1way(fp[j], fp[k], rest)) {
                --np;
                std::swap(fp[k], fp[np]);
            } else {
                ++k;
            }
        }
    };
    // Tests row i against kept rows from j on; appends it when nothing
    // dominates or equals it.
    auto insert = [&](int i, int j, int span, int last_from, int rest) {
        for (; j < np; ++j) {
            const int r = dominates2way(fp[i], fp[j], span);
            if (r == 0) continue;
            if (r == -1) {
                std::swap(fp[i], fp[j]);
                absorb(j, last_from, rest);
            }
            return;
        }
        std::swap(fp[i], fp[np]);
        ++np;
    };

    // The prefix rows share their last coordinate, so objectives 0..a-2 decide.
    for (int i = 1; i < lower; ++i) insert(i, 0, a - 2, a - 1, a - 2);

    hv.nprefix = std::min(lower, np);
    const int prefix = hv.nprefix;
    for (int i = lower; i < p; ++i) {
        bool covered = false;
        for (int j = 0; j < prefix && !covered; ++j) covered = dominates1way(fp[j], fp[i], a - 2) != 0;
        if (!covered) insert(i, prefix, a - 1, a - 1, a - 1);
    }
    front.npoints = np;
    ++hv.level;
}

// Point p's exclusive hypervolume in a objectives relative to points 0..p-1.
double exclhv(KIV_HV& hv, const Row* pts, int p, int a) {
    makeDominatedBit(hv, pts, p, a);
    const double box = inclhv(pts[p], a);
    hv_front& front = hv.fronts[static_cast<std::size_t>(hv.level - 1)];
    const double covered = slicevol(hv, front.points.data(), front.npoints, a);
    --hv.level;
    return box - covered;
}

double slicevol(KIV_HV& hv, Row* pts, int c, int m) {
    switch (c) {
        case 0: return 0;
        case 1: return inclhv(pts[0], m);
        case 2: return inclhv2(pts[0], pts[1], m);
        case 3: return inclhv3(pts[0], pts[1], pts[2], m);
        case 4: return inclhv4(pts[0], pts[1], pts[2], pts[3], m);
        default: break;
    }
    if (m == 1) {
        double best = pts[0][0];
        for (int i = 1; i < c; ++i) best = std::max(best, pts[i][0]);
        return best;
    }
    // Read once: the recursion below rewrites the workspace's counter.
    const int prefix = hv.nprefix;
    KIV_quicksort(pts + prefix, c - prefix, 0, m, sizeof(Row), greater);
    if (m == 2) return hv2_wfg(pts, c);
    KIV_quicksort(pts, prefix, 0, m, sizeof(Row), greaterabbrev);

    if (m == 3 && prefix > 0) {
        // The prefix shares the largest objective-2 value: one slab.
        double vol = pts[0][2] * hv2_wfg(pts, prefix);
        for (int i = prefix; i < c; ++i) vol += pts[i][2] * exclhv(hv, pts, i, 2);
        return vol;
    }
    double vol = inclhv4(pts[0], pts[1], pts[2], pts[3], m);
    for (int i = 4; i < c; ++i) vol += pts[i][m - 1] * exclhv(hv, pts, i, m - 1);
    return vol;
}

// The run itself; row `skip` is left out as if masked (-1: none).
double measure(KIV_HV& hv, const double* data, const int* mask, int n, const double* ref, int skip) {
    hv.nprefix = 0;
    hv.level = 0;
    if (n <= 0) return 0;
    const int d = hv.nobj;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (i == skip || (mask != nullptr && mask[i] == 0)) continue;
        const double* x = data + static_cast<std::ptrdiff_t>(i) * d;
        int k = 0;
        // A NaN coordinate fails the test too and leaves the row out.
        while (k < d && x[k] <= ref[k]) ++k;
        if (k < d) {
            kiv::messagef("Warning: omitting some points that are outside the reference point.\n");
            continue;
        }
        if (kept == hv.maxpoints)
            kiv::fatalf("Error, more than %d points for the hypervolume workspace.", hv.maxpoints);
        Row row = hv.points[static_cast<std::size_t>(kept)];
        for (k = 0; k < d; ++k) row[k] = std::fabs(x[k] - ref[k]);
        ++kept;
    }
    hv.npoints = kept;
    if (kept == 0) return 0;
    return slicevol(hv, hv.points.data(), kept, d);
}

}  // namespace

void KIV_HV_alloc(KIV_HV* hv, int maxpoints, int nobj) {
    if (nobj < 1) kiv::fatalf("Error, the hypervolume workspace needs at least one objective (got %d).", nobj);
    if (maxpoints < 0) kiv::fatalf("Error, negative capacity %d for the hypervolume workspace.", maxpoints);
    KIV_HV_free(hv);
    const std::size_t cap = static_cast<std::size_t>(maxpoints);
    const int nfronts = std::max(nobj - 2, 0);

    std::size_t doubles = cap * static_cast<std::size_t>(nobj);
    for (int k = 0; k < nfronts; ++k) doubles += cap * static_cast<std::size_t>(nobj - k - 1);
    hv->storage.assign(doubles, 0.0);

    double* next = hv->storage.data();
    hv->points.resize(cap);
    for (std::size_t i = 0; i < cap; ++i, next += nobj) hv->points[i] = next;
    hv->fronts.resize(static_cast<std::size_t>(nfronts));
    for (int k = 0; k < nfronts; ++k) {
        hv_front& front = hv->fronts[static_cast<std::size_t>(k)];
        front.npoints = maxpoints;
        front.points.resize(cap);
        for (std::size_t i = 0; i < cap; ++i, next += nobj - k - 1) front.points[i] = next;
    }
    hv->nobj = nobj;
    hv->maxpoints = maxpoints;
    hv->npoints = 0;
    hv->level = 0;
    hv->nprefix = 0;
}

void KIV_HV_free(KIV_HV* hv) {
    *hv = KIV_HV{};
}

double KIV_HV_run(KIV_HV* hv, const double* data, const int* mask, int n, const double* ref) {
    return measure(*hv, data, mask, n, ref, -1);
}

double KIV_HV_contribution(KIV_HV* hv, double* contrib, const double* data, int* mask, int n, const double* ref) {
    const double total = measure(*hv, data, mask, n, ref, -1);
    for (int i = 0; i < n; ++i) {
        if (mask == nullptr) {
            contrib[i] = total - measure(*hv, data, nullptr, n, ref, i);
        } else if (mask[i] != 0) {
            mask[i] = 0;
            contrib[i] = total - measure(*hv, data, mask, n, ref, -1);
            mask[i] = 1;
        } else {
            contrib[i] = KIV_MAXD;
        }
    }
    return total;
}
