#include <kiv/lib/indicator.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/vector.h>

namespace {

// IGD+ distance from reference point r to approximation point a: only the
// components where a is worse than r count.
double dist_plus(const double* r, const double* a, int dim) {
    double s = 0;
    for (int j = 0; j < dim; ++j) {
        const double d = a[j] - r[j];
        if (d > 0) s += d * d;
    }
    return std::sqrt(s);
}

// Rows up to this count are sorted on the stack; larger sets through the
// item pointers.
constexpr int kLocalRows = 2048;

// Order-preserving map of a double that is a number onto unsigned integers;
// adding 0.0 turns -0 into +0, which compare as equal.
std::uint64_t order_bits(double u) {
    const auto b = std::bit_cast<std::uint64_t>(u + 0.0);
    return (b >> 63) != 0 ? ~b : b | 0x8000000000000000ULL;
}

double from_order_bits(std::uint64_t k) {
    return std::bit_cast<double>((k >> 63) != 0 ? k & ~(1ULL << 63) : ~k);
}

// A radix key: the upper 32 order bits of the utility and the row.
struct RadixKey {
    std::uint32_t high;
    std::uint32_t idx;
};

// Stable least-significant-digit radix sort by `high`, one byte per pass;
// passes where every key has the same byte are skipped. `a` holds the input
// and receives the result; `tmp` is work space of n keys.
void radix_sort(RadixKey* a, RadixKey* tmp, int n) {
    if (n <= 1) return;
    std::uint32_t count[4][256] = {};
    for (int i = 0; i < n; ++i) {
        const std::uint32_t h = a[i].high;
        ++count[0][h & 0xFF];
        ++count[1][(h >> 8) & 0xFF];
        ++count[2][(h >> 16) & 0xFF];
        ++count[3][h >> 24];
    }
    RadixKey* src = a;
    RadixKey* dst = tmp;
    for (int d = 0; d < 4; ++d) {
        std::uint32_t* c = count[d];
        const int shift = 8 * d;
        if (c[(src[0].high >> shift) & 0xFF] == static_cast<std::uint32_t>(n)) continue;
        std::uint32_t sum = 0;
        for (int v = 0; v < 256; ++v) {
            const std::uint32_t t = c[v];
            c[v] = sum;
            sum += t;
        }
        for (int i = 0; i < n; ++i) dst[c[(src[i].high >> shift) & 0xFF]++] = src[i];
        std::swap(src, dst);
    }
    if (src != a) std::copy(src, src + n, a);
}

// Completes the order inside runs of equal upper bits: by all order bits,
// then by norm. The radix sort is stable and starts from row order, so rows
// equal in both stay in ascending row order.
void order_runs(RadixKey* a, int n, const std::uint64_t* bits, const double* fnorm) {
    auto less = [&](std::uint32_t x, std::uint32_t y) {
        if (bits[x] != bits[y]) return bits[x] < bits[y];
        return fnorm[x] < fnorm[y];
    };
    int start = 0;
    while (start < n) {
        int end = start + 1;
        while (end < n && a[end].high == a[start].high) ++end;
        for (int i = start + 1; i < end; ++i) {
            const RadixKey cur = a[i];
            int j = i;
            while (j > start && less(cur.idx, a[j - 1].idx)) {
                a[j] = a[j - 1];
                --j;
            }
            a[j] = cur;
        }
        start = end;
    }
}

// Ordering of the R2 ranking: ascending utility, then ascending norm.
// Elements are KIV_SortItem pointers (qsort convention).
int compare(const void* x, const void* y) {
    const KIV_SortItem* a = *static_cast<const KIV_SortItem* const*>(x);
    const KIV_SortItem* b = *static_cast<const KIV_SortItem* const*>(y);
    if (a->key < b->key) return -1;
    if (a->key > b->key) return 1;
    if (a->key2 < b->key2) return -1;
    if (a->key2 > b->key2) return 1;
    return 0;
}

// Stable insertion sort by `compare`. Only used when a key is not a number:
// `compare` is then no strict weak order, which std::sort must not be given,
// while an insertion sort stays in bounds and deterministic for any answer.
void insertion_sort(KIV_SortItem** items, int n) {
    for (int i = 1; i < n; ++i) {
        KIV_SortItem* cur = items[i];
        int j = i;
        while (j > 0 && compare(&cur, &items[j - 1]) < 0) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = cur;
    }
}

}  // namespace

namespace {

// The smallest distance from x to a selected row of S, 0 when none is selected.
template <class Distance>
double nearest(const double* x, const int* mask, const double* S, int nS, int dim, Distance distance) {
    double best = 0;
    bool found = false;
    for (int i = 0; i < nS; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        const double d = distance(x, S + static_cast<std::size_t>(i) * dim, dim);
        if (!found || d < best) {
            best = d;
            found = true;
        }
    }
    return best;
}

}  // namespace

double kiv::detail::mindist(const double* x, const int* mask, const double* S, int nS, int dim) {
    return nearest(x, mask, S, nS, dim, KIV_vdist);
}

double kiv::detail::mindist_plus(const double* r, const double* S, const int* mask, int nS, int dim) {
    return nearest(r, mask, S, nS, dim, dist_plus);
}

double KIV_gd(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p) {
    double s = 0;
    for (int i = 0; i < nA; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        s += std::pow(mindist(A + static_cast<std::size_t>(i) * dim, nullptr, R, nR, dim), p);
    }
    // The divisor is nA even when the mask selects fewer rows.
    return std::pow(s / nA, 1.0 / p);
}

void KIV_gdc(double* out, const double* A, const int* mask, int nA, const double* R, int nR, int dim) {
    for (int i = 0; i < nA; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        out[i] = mindist(A + static_cast<std::size_t>(i) * dim, nullptr, R, nR, dim);
    }
}

double KIV_igd(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p) {
    double s = 0;
    for (int r = 0; r < nR; ++r) s += std::pow(mindist(R + static_cast<std::size_t>(r) * dim, mask, A, nA, dim), p);
    return std::pow(s / nR, 1.0 / p);
}

double KIV_igd2(const double* A, const int* mask, int nA, const double* R, int nR, int dim) {
    double s = 0;
    for (int r = 0; r < nR; ++r) s += mindist(R + static_cast<std::size_t>(r) * dim, mask, A, nA, dim);
    return s / nR;
}

double KIV_igd_plus(const double* A, const int* mask, int nA, const double* R, int nR, int dim) {
    double s = 0;
    for (int r = 0; r < nR; ++r) s += mindist_plus(R + static_cast<std::size_t>(r) * dim, A, mask, nA, dim);
    return s / nR;
}

void KIV_igdc(double* out, const double* A, int nA, const double* R, int nR, int dim, double p) {
    for (int i = 0; i < nA; ++i) out[i] = -1;
    if (nA <= 0) return;  // no row to be nearest to anything
    for (int r = 0; r < nR; ++r) {
        const double* rp = R + static_cast<std::size_t>(r) * dim;
        int near = 0;
        double best = KIV_vdist(rp, A, dim);
        for (int i = 1; i < nA; ++i) {
            const double d = KIV_vdist(rp, A + static_cast<std::size_t>(i) * dim, dim);
            if (d < best) {
                best = d;
                near = i;
            }
        }
        if (out[near] == -1)
            out[near] = std::pow(best, p);
        else
            out[near] += std::pow(best, p);
    }
    for (int i = 0; i < nA; ++i)
        if (out[i] != -1) out[i] = std::pow(out[i], 1.0 / p);
}

double KIV_deltap(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p) {
    const double igd = KIV_igd(A, mask, nA, R, nR, dim, p);
    const double gd = KIV_gd(A, mask, nA, R, nR, dim, p);
    return gd > igd ? gd : igd;
}

double KIV_r2(const double* A, const int* mask, int nA, const double* W, int wsize, KIV_Utility* utl) {
    const int nobj = utl->nobj;
    double s = 0;
    for (int w = 0; w < wsize; ++w) {
        const double* wv = W + static_cast<std::size_t>(w) * nobj;
        double m = KIV_MAXD;
        for (int i = 0; i < nA; ++i) {
            if (mask != nullptr && mask[i] == 0) continue;
            const double u = utl->fn(utl, wv, A + static_cast<std::size_t>(i) * nobj);
            if (u < m) m = u;
        }
        s += m;
    }
    return s / wsize;
}

void KIV_r2_ranking(double* rank, KIV_SortItem** items, double* fnorm, double* /*scratch*/, const double* F, int n,
                    const double* W, int wsize, KIV_Utility* utl) {
    const int nobj = utl->nobj;
    const KIV_ScalarFn fn = utl->fn;
    bool nan_norm = false;
    for (int i = 0; i < n; ++i) {
        rank[i] = KIV_MAXD;
        fnorm[i] = KIV_vnorm(F + static_cast<std::size_t>(i) * nobj, nobj, 2);
        if (std::isnan(fnorm[i])) nan_norm = true;
    }
    // Keys on the stack: no heap, no indirection while sorting.
    std::array<std::uint64_t, kLocalRows> bits;
    std::array<RadixKey, kLocalRows> keys;
    std::array<RadixKey, kLocalRows> tmp;
    const bool local = n <= kLocalRows && !nan_norm;
    for (int w = 0; w < wsize; ++w) {
        const double* wv = W + static_cast<std::size_t>(w) * nobj;
        bool nan_key = nan_norm;
        if (local) {
            for (int j = 0; j < n; ++j) {
                const double u = fn(utl, wv, F + static_cast<std::size_t>(j) * nobj);
                if (u != u) {
                    nan_key = true;
                    break;
                }
                bits[j] = order_bits(u);
                keys[j] = RadixKey{static_cast<std::uint32_t>(bits[j] >> 32), static_cast<std::uint32_t>(j)};
            }
            if (!nan_key) {
                radix_sort(keys.data(), tmp.data(), n);
                order_runs(keys.data(), n, bits.data(), fnorm);
                // The items end up as a pointer sort would leave them:
                // position k holds the k-th row of the order.
                for (int k = 0; k < n; ++k) {
                    const int i = static_cast<int>(keys[k].idx);
                    KIV_SortItem* it = items[k];
                    it->idx = i;
                    it->key = from_order_bits(bits[i]);
                    it->key2 = fnorm[i];
                    if (rank[i] > k + 1) rank[i] = k + 1;
                }
                continue;
            }
        }
        for (int j = 0; j < n; ++j) {
            KIV_SortItem* it = items[j];
            it->idx = j;
            it->key = fn(utl, wv, F + static_cast<std::size_t>(j) * nobj);
            it->key2 = fnorm[j];
            if (it->key != it->key) nan_key = true;
        }
        if (nan_key) {
            insertion_sort(items, n);
        } else {
            // Every item got its position as index, so ordering by the triple
            // (utility, norm, index) with any sort is exactly the stable order.
            std::sort(items, items + n, [](const KIV_SortItem* a, const KIV_SortItem* b) {
                if (a->key != b->key) return a->key < b->key;
                if (a->key2 != b->key2) return a->key2 < b->key2;
                return a->idx < b->idx;
            });
        }
        for (int k = 1; k <= n; ++k) {
            const int i = static_cast<int>(items[k - 1]->idx);
            if (rank[i] > k) rank[i] = k;
        }
    }
}

// Schott's spacing (J. R. Schott, "Fault tolerant design using single and
// multicriteria genetic algorithm optimization", MSc thesis, MIT, 1995): the
// standard deviation (divisor n - 1) of every point's Manhattan distance to
// its nearest other point.
double KIV_spacing(const double* A, const int* mask, int nA, int dim) {
    auto selected = [mask](int i) { return mask == nullptr || mask[i] != 0; };
    int n = 0;
    double sq = 0;
    // Welford's update keeps the deviation accurate when the distances are
    // large and close together.
    double mean = 0;
    // A NaN coordinate leaves its row with no distance to any other: no
    // spacing exists then (a skipped NaN would read as the largest distance).
    bool undefined = false;
    for (int i = 0; i < nA; ++i) {
        if (!selected(i)) continue;
        const double* a = A + static_cast<std::size_t>(i) * dim;
        double d = KIV_MAXD;
        for (int j = 0; j < nA; ++j) {
            if (j == i || !selected(j)) continue;
            const double* b = A + static_cast<std::size_t>(j) * dim;
            double s = 0;
            for (int k = 0; k < dim; ++k) s += std::fabs(a[k] - b[k]);
            if (s < d) d = s;
            undefined |= std::isnan(s);
        }
        ++n;
        const double delta = d - mean;
        mean += delta / n;
        sq += delta * (d - mean);
    }
    if (n < 2) return 0;
    if (undefined) return std::numeric_limits<double>::quiet_NaN();
    return std::sqrt(sq / (n - 1));
}

namespace {

// max_r min_a max_k gap(a_k, r_k). Four rows of A at a time: four
// independent chains of max keep the processor busy where one chain would
// wait on each max in turn (the NaN check up front makes the order of the
// max and min free).
template <typename Gap>
double epsilon(const double* A, const int* mask, int nA, const double* R, int nR, int dim, Gap gap) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const auto size = [dim](int n) { return static_cast<std::size_t>(n) * static_cast<std::size_t>(dim); };
    if (nR <= 0) return nan;
    for (std::size_t i = 0; i < size(nA); ++i)
        if (std::isnan(A[i]) && (mask == nullptr || mask[i / dim] != 0)) return nan;
    for (std::size_t i = 0; i < size(nR); ++i)
        if (std::isnan(R[i])) return nan;
    auto taken = [mask, inf](int i, double m) { return mask == nullptr || mask[i] != 0 ? m : inf; };
    double worst = -inf;
    for (int r = 0; r < nR; ++r) {
        const double* rp = R + size(r);
        double best = inf;
        int i = 0;
        for (; i + 4 <= nA; i += 4) {
            const double* a0 = A + size(i);
            const double* a1 = a0 + dim;
            const double* a2 = a1 + dim;
            const double* a3 = a2 + dim;
            double m0 = gap(a0[0], rp[0]), m1 = gap(a1[0], rp[0]), m2 = gap(a2[0], rp[0]), m3 = gap(a3[0], rp[0]);
            for (int k = 1; k < dim; ++k) {
                const double rk = rp[k];
                m0 = std::max(m0, gap(a0[k], rk));
                m1 = std::max(m1, gap(a1[k], rk));
                m2 = std::max(m2, gap(a2[k], rk));
                m3 = std::max(m3, gap(a3[k], rk));
            }
            best = std::min(best, std::min(std::min(taken(i, m0), taken(i + 1, m1)),
                                           std::min(taken(i + 2, m2), taken(i + 3, m3))));
        }
        for (; i < nA; ++i) {
            const double* a = A + size(i);
            double m = gap(a[0], rp[0]);
            for (int k = 1; k < dim; ++k) m = std::max(m, gap(a[k], rp[k]));
            best = std::min(best, taken(i, m));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

void require_positive(const double* M, const int* mask, int n, int dim, const char* what) {
    for (int i = 0; i < n; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        for (int k = 0; k < dim; ++k) {
            const double v = M[static_cast<std::size_t>(i) * dim + k];
            if (v <= 0)  // a NaN is left to give nan, as in the other indicators
                kiv::fatalf("Error, the multiplicative epsilon indicator takes positive values only; the %s holds %g "
                            "in row %d, col %d.",
                            what, v, i, k);
        }
    }
}

}  // namespace

double KIV_epsilon_additive(const double* A, const int* mask, int nA, const double* R, int nR, int dim) {
    return epsilon(A, mask, nA, R, nR, dim, [](double a, double r) { return a - r; });
}

double KIV_epsilon_multiplicative(const double* A, const int* mask, int nA, const double* R, int nR, int dim) {
    require_positive(A, mask, nA, dim, "set of points");
    require_positive(R, nullptr, nR, dim, "reference set");
    return epsilon(A, mask, nA, R, nR, dim, [](double a, double r) { return a / r; });
}

namespace {

double hv_row(const KIV_IndicatorInput& in) {
    if (in.hv != nullptr) return KIV_Hypervolume_run(in.hv, in.A, in.mask, in.nA, in.point);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, in.nA, in.dim);
    return KIV_Hypervolume_run(&w, in.A, in.mask, in.nA, in.point);
}

double gd_row(const KIV_IndicatorInput& in) { return KIV_gd(in.A, in.mask, in.nA, in.R, in.nR, in.dim, in.p); }
double igd_row(const KIV_IndicatorInput& in) { return KIV_igd(in.A, in.mask, in.nA, in.R, in.nR, in.dim, in.p); }
double igd_plus_row(const KIV_IndicatorInput& in) { return KIV_igd_plus(in.A, in.mask, in.nA, in.R, in.nR, in.dim); }
double deltap_row(const KIV_IndicatorInput& in) { return KIV_deltap(in.A, in.mask, in.nA, in.R, in.nR, in.dim, in.p); }
double spacing_row(const KIV_IndicatorInput& in) { return KIV_spacing(in.A, in.mask, in.nA, in.dim); }
double r2_row(const KIV_IndicatorInput& in) { return KIV_r2(in.A, in.mask, in.nA, in.R, in.nR, in.utl); }
double eps_add_row(const KIV_IndicatorInput& in) {
    return KIV_epsilon_additive(in.A, in.mask, in.nA, in.R, in.nR, in.dim);
}
double eps_mult_row(const KIV_IndicatorInput& in) {
    return KIV_epsilon_multiplicative(in.A, in.mask, in.nA, in.R, in.nR, in.dim);
}

using Basis = KIV_IndicatorBasis;
constexpr KIV_Indicator kTable[] = {
    {"HV", "Hypervolume", "hv", Basis::point, false, true, hv_row},
    {"GD", "Generational Distance", "gd", Basis::set, true, false, gd_row},
    {"IGD", "Inverted Generational Distance", "igd", Basis::set, true, false, igd_row},
    {"IGD+", "Modified Inverted Generational Distance", "igd_plus", Basis::set, false, false, igd_plus_row},
    {"DeltaP", "Averaged Hausdorff Distance", "deltap", Basis::set, true, false, deltap_row},
    {"SP", "Spacing", "sp", Basis::none, false, false, spacing_row},
    {"R2", "R2 Indicator", "r2", Basis::weights, false, false, r2_row},
    {"EPS+", "Additive Epsilon", "eps_plus", Basis::set, false, false, eps_add_row},
    {"EPS*", "Multiplicative Epsilon", "eps_mult", Basis::set, false, false, eps_mult_row},
};

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::toupper(x) != std::toupper(y)) return false;
    }
    return true;
}

}  // namespace

std::span<const KIV_Indicator> KIV_Indicator_table() { return kTable; }

const KIV_Indicator* KIV_Indicator_find(std::string_view name) {
    for (const KIV_Indicator& row : kTable)
        if (same_name(row.name, name)) return &row;
    return nullptr;
}
