// SMSEMOA's removal as it was before the bounds: every member's exact
// contribution from its limit set. The baseline bench/smsemoa_bench measures
// the library's KIV_SMSEMOA_worst against, side by side in one run.
#pragma once

#include <cstddef>

#include <kiv/algorithms/smsemoa.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/numeric.h>

namespace old_smsemoa {


inline bool dominates(const double* a, const double* b, int nobj) {
    bool better = false;
    for (int j = 0; j < nobj; ++j) {
        if (a[j] > b[j]) return false;
        if (a[j] < b[j]) better = true;
    }
    return better;
}

inline bool weakly_dominates(const double* a, const double* b, int nobj) {
    for (int j = 0; j < nobj; ++j)
        if (a[j] > b[j]) return false;
    return true;
}

// Rows of the last non-dominated front into alg->front; returns their number.
inline int last_front(KIV_SMSEMOA* alg, const double* F, int n, int nobj) {
    unsigned char* dom = alg->dom.data();
    int* ndom = alg->ndom.data();
    for (int p = 0; p < n; ++p) ndom[p] = 0;
    for (int p = 0; p < n; ++p) {
        const double* fp = F + static_cast<std::size_t>(p) * nobj;
        dom[static_cast<std::size_t>(p) * n + p] = 0;
        for (int q = p + 1; q < n; ++q) {
            const double* fq = F + static_cast<std::size_t>(q) * nobj;
            const bool pq = dominates(fp, fq, nobj);
            const bool qp = !pq && dominates(fq, fp, nobj);
            dom[static_cast<std::size_t>(p) * n + q] = pq ? 1 : 0;
            dom[static_cast<std::size_t>(q) * n + p] = qp ? 1 : 0;
            if (pq) ++ndom[q];
            if (qp) ++ndom[p];
        }
    }
    int* front = alg->front.data();
    int* next = alg->next.data();
    int size = 0;
    for (int p = 0; p < n; ++p)
        if (ndom[p] == 0) {
            front[size++] = p;
            alg->rank[p] = 0;
        }
    for (int r = 1;; ++r) {
        int nsize = 0;
        for (int k = 0; k < size; ++k) {
            const unsigned char* row = dom + static_cast<std::size_t>(front[k]) * n;
            for (int q = 0; q < n; ++q)
                if (row[q] != 0 && --ndom[q] == 0) {
                    next[nsize++] = q;
                    alg->rank[q] = r;
                }
        }
        if (nsize == 0) return size;
        for (int k = 0; k < nsize; ++k) front[k] = next[k];
        size = nsize;
    }
}

inline int worst(KIV_SMSEMOA* alg, const double* F, int n, int nobj) {
    // A row with an objective that is not a number is compared with nothing:
    // it goes first (the highest such row).
    for (int p = n - 1; p >= 0; --p)
        for (int j = 0; j < nobj; ++j)
            if (F[static_cast<std::size_t>(p) * nobj + j] != F[static_cast<std::size_t>(p) * nobj + j]) return p;
    const int size = last_front(alg, F, n, nobj);
    const int* front = alg->front.data();
    if (size == 1) return front[0];

    // Reference point: the last front's worst value in every objective plus 1,
    // so that its extreme members have a contribution too (Beume et al.).
    // Closer or scale-relative points were measured and rejected: they help
    // DTLZ4 a little and cost WFG1 much more (README).
    double* ref = alg->ref.data();
    for (int j = 0; j < nobj; ++j) ref[j] = -KIV_MAXD;
    for (int k = 0; k < size; ++k) {
        const double* f = F + static_cast<std::size_t>(front[k]) * nobj;
        for (int j = 0; j < nobj; ++j)
            if (f[j] > ref[j]) ref[j] = f[j];
    }
    for (int j = 0; j < nobj; ++j) ref[j] += 1.0;

    int worst = -1;
    double least = 0;
    auto consider = [&](int p, double c) {
        if (worst < 0 || c < least || (c == least && p > worst)) {
            worst = p;
            least = c;
        }
    };
    if (nobj <= 3) {
        // The library's sweeps give all contributions at once in O(n log n) each.
        int* mask = alg->mask.data();
        for (int r = 0; r < n; ++r) mask[r] = 0;
        for (int k = 0; k < size; ++k) mask[front[k]] = 1;
        KIV_Hypervolume_contribution(&alg->hv, alg->contrib.data(), F, mask, n, ref);
        for (int k = 0; k < size; ++k) consider(front[k], alg->contrib[front[k]]);
        return worst;
    }

    // From 4 objectives on, the exclusive contribution of p is its box to ref
    // less the volume of the points max(p, q) of the others, of which only
    // the few non-dominated ones count: far cheaper than the volume of the
    // front without p for each member.
    double* L = alg->limit.data();
    for (int k = 0; k < size; ++k) {
        const int p = front[k];
        const double* fp = F + static_cast<std::size_t>(p) * nobj;
        // The candidate is built in the row after the largest possible set.
        double* l = L + static_cast<std::size_t>(n) * nobj;
        int m = 0;
        for (int o = 0; o < size; ++o) {
            if (o == k) continue;
            const double* fq = F + static_cast<std::size_t>(front[o]) * nobj;
            for (int j = 0; j < nobj; ++j) l[j] = fp[j] > fq[j] ? fp[j] : fq[j];
            bool covered = false;
            for (int s = 0; s < m && !covered; ++s)
                covered = weakly_dominates(L + static_cast<std::size_t>(s) * nobj, l, nobj);
            if (covered) continue;
            // Drop the kept points the candidate covers, the last filling each gap.
            for (int s = 0; s < m;) {
                double* ls = L + static_cast<std::size_t>(s) * nobj;
                if (weakly_dominates(l, ls, nobj)) {
                    const double* last = L + static_cast<std::size_t>(m - 1) * nobj;
                    for (int j = 0; j < nobj; ++j) ls[j] = last[j];
                    --m;
                } else {
                    ++s;
                }
            }
            double* slot = L + static_cast<std::size_t>(m) * nobj;
            for (int j = 0; j < nobj; ++j) slot[j] = l[j];
            ++m;
        }
        double box = 1.0;
        for (int j = 0; j < nobj; ++j) box *= ref[j] - fp[j];
        const double c = m > 0 ? box - KIV_Hypervolume_run(&alg->hv, L, nullptr, m, ref) : box;
        alg->contrib[p] = c;
        consider(p, c);
    }
    return worst;
}

}  // namespace old_smsemoa
