/*
 * Estimates a hypervolume by sampling, in a workspace that is allocated once and reused. A run
 * first fits the box to the rows that count, then reseeds the generator and tests the draws block
 * by block, and last turns the hit fraction into a value and an interval. The alloc call must come
 * first, since a run takes its number of objectives and its buffers from the workspace.
 */
#include <kiv/lib/hvmc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include <kiv/lib/error.h>

namespace {

constexpr int kBlock = 1024;

// Whether a row takes part: better than ref in every objective.
bool counted(const double* row, const double* ref, int nobj) {
    // Written as a negated comparison so that NaN fails it too.
    for (int k = 0; k < nobj; ++k)
        if (!(row[k] < ref[k])) return false;
    return true;
}

}  // namespace

void KIV_HypervolumeMC_alloc(KIV_HypervolumeMC* mc, int nobj) {
    if (nobj < 1) kiv::fatalf("Error, the Monte Carlo hypervolume needs at least 1 objective, not %d.", nobj);
    KIV_HypervolumeMC_free(mc);
    kiv::working_memory("the Monte Carlo hypervolume", [&] {
        mc->nobj = nobj;
        mc->lower.resize(nobj);
        mc->width.resize(nobj);
        mc->draws.resize(static_cast<std::size_t>(kBlock) * nobj);
        mc->hit.resize(kBlock);
        mc->all.resize(kBlock);
    });
    KIV_Rand_alloc(&mc->rand, &mc->quiet, 0);
}

void KIV_HypervolumeMC_free(KIV_HypervolumeMC* mc) {
    mc->nobj = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<double>().swap(mc->lower);
    std::vector<double>().swap(mc->width);
    std::vector<double>().swap(mc->draws);
    std::vector<unsigned char>().swap(mc->hit);
    std::vector<unsigned char>().swap(mc->all);
    KIV_Rand_free(&mc->rand);
}

KIV_HVEstimate KIV_HypervolumeMC_run(KIV_HypervolumeMC* mc, const double* data, const int* mask, int n,
                                     const double* ref, long long samples, std::uint64_t seed) {
    if (samples < 1) kiv::fatalf("Error, the Monte Carlo hypervolume needs at least 1 sample, not %lld.", samples);
    const int m = mc->nobj;
    auto row = [&](int i) { return data + static_cast<std::size_t>(i) * static_cast<std::size_t>(m); };
    auto taken = [&](int i) { return (mask == nullptr || mask[i] != 0) && counted(row(i), ref, m); };

    KIV_HVEstimate est;
    est.samples = samples;
    bool any = false;
    std::fill(mc->lower.begin(), mc->lower.end(), std::numeric_limits<double>::infinity());
    for (int i = 0; i < n; ++i) {
        if (!taken(i)) continue;
        any = true;
        for (int k = 0; k < m; ++k) mc->lower[k] = std::min(mc->lower[k], row(i)[k]);
    }
    if (!any) return est;
    double volume = 1;
    for (int k = 0; k < m; ++k) {
        // Positive for every objective, because counted() admits only rows strictly below ref.
        mc->width[k] = ref[k] - mc->lower[k];
        volume *= mc->width[k];
    }

    KIV_Rand_alloc(&mc->rand, &mc->quiet, seed);
    double* z = mc->draws.data();
    unsigned char* hit = mc->hit.data();
    unsigned char* all = mc->all.data();
    for (long long done = 0; done < samples;) {
        // The last block may be short: 2500 samples run as 1024, 1024 and 452.
        const int b = static_cast<int>(std::min<long long>(kBlock, samples - done));
        for (int s = 0; s < b; ++s)
            for (int k = 0; k < m; ++k) {
                // The top 53 bits fill a double's precision exactly, so u is a multiple of 2^-53
                // in [0, 1).
                const double u = static_cast<double>(genrand64_int64(&mc->rand) >> 11) * 0x1.0p-53;
                z[static_cast<std::size_t>(k) * kBlock + s] = mc->lower[k] + u * mc->width[k];
            }
        std::fill(hit, hit + b, 0);
        for (int i = 0; i < n; ++i) {
            if (!taken(i)) continue;
            const double* p = row(i);
            std::fill(all, all + b, 1);
            for (int k = 0; k < m; ++k) {
                const double pk = p[k];
                const double* zk = z + static_cast<std::size_t>(k) * kBlock;
                for (int s = 0; s < b; ++s) all[s] &= static_cast<unsigned char>(pk <= zk[s]);
            }
            // Combining with OR counts a draw once, however many rows dominate it.
            for (int s = 0; s < b; ++s) hit[s] |= all[s];
        }
        for (int s = 0; s < b; ++s) est.hits += hit[s];
        done += b;
    }

    const double N = static_cast<double>(samples);
    const double f = static_cast<double>(est.hits) / N;
    constexpr double zq = 1.959963984540054;  // the standard normal's 97.5 % quantile
    const double denom = 1 + zq * zq / N;
    const double center = (f + zq * zq / (2 * N)) / denom;
    // The interval keeps a width even without hits: for 100 draws and none hit, center and half
    // are equal, so lo is 0 and hi about 0.037 of the box. The clamps below keep rounding from
    // pushing the fraction outside 0 to 1.
    const double half = zq * std::sqrt(f * (1 - f) / N + zq * zq / (4 * N * N)) / denom;
    est.value = volume * f;
    est.lo = volume * std::max(0.0, center - half);
    est.hi = volume * std::min(1.0, center + half);
    return est;
}
