// Multi-objective 0/1 knapsack instance and its greedy-repair evaluation.
#include <kiv/benchmark/knapsack.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/random.h>

namespace {

// Builds a knapsack instance once and then evaluates selections against it without changing it.
// Building loads weights before profits, settles the final number of knapsacks, and derives the
// capacities, profit totals and packing order that evaluation reads. Evaluation walks that shared
// order twice: first to find where packing stops, then to add up the profit packed before that
// point. Any change to weights or profits therefore needs the derived arrays rebuilt.
constexpr int kLow = 10;
constexpr int kHigh = 100;

// Swapping with an empty temporary hands the buffer to that temporary, which frees it; clear()
// would keep the capacity allocated.
template <typename T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// Fills `dst` (m x n) from a matrix file or from the generator. A file with
// fewer rows than m lowers m.
void load(KIV_Knapsack* k, std::vector<double>& dst, KIV_Rand* generator, const char* path) {
    const int n = k->length;
    if (path != nullptr) {
        std::vector<double> file;
        int rows = k->dimension;
        int cols = n;
        KIV_File_read(&file, &rows, &cols, path, 0);
        // A file with more rows than needed supplies only its leading ones: 3 rows against m = 2
        // copy the first 2n values.
        k->dimension = std::min(k->dimension, rows);
        std::copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(k->dimension) * n, dst.begin());
    } else {
        for (int i = 0; i < k->dimension; ++i)
            for (int j = 0; j < n; ++j) dst[static_cast<std::size_t>(i) * n + j] = KIV_Rand_int1(generator, kLow, kHigh);
    }
}

// Comparison of two items by their profit/weight ratios: -1 when r_a > r_b,
// 1 when r_a < r_b, 0 otherwise.
int cmpItems(const std::vector<double>& ratios, int a, int b) {
    if (ratios[a] > ratios[b]) return -1;
    if (ratios[a] < ratios[b]) return 1;
    return 0;
}

}  // namespace

int kiv::detail::mallocKnapsack(KIV_Knapsack* k, KIV_Rand* generator, int n, int m, const char* weight_file,
                   const char* profit_file) {
    k->length = n;
    k->dimension = m;
    std::vector<double> ratios;  // r_j = max_i p_ij / w_ij, only while the instance is made
    try {
        const std::size_t cells = static_cast<std::size_t>(m) * n;
        k->weights.assign(cells, 0.0);
        k->profits.assign(cells, 0.0);
        k->profitSums.assign(m, 0.0);
        k->capacities.assign(m, 0.0);
        k->selectOrder.assign(n, 0);
        ratios.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        kiv::messagef("Not enough memory in knapsack\n");
        return 1;
    }

    load(k, k->weights, generator, weight_file);
    load(k, k->profits, generator, profit_file);
    // Either load may have lowered the dimension, so m is read again before anything is derived.
    // Rows are n cells long whatever m is, so the resizes just drop trailing rows and the kept
    // ones stay in place.
    m = k->dimension;
    k->weights.resize(static_cast<std::size_t>(m) * n);
    k->profits.resize(static_cast<std::size_t>(m) * n);
    k->profitSums.resize(m);
    k->capacities.resize(m);
    const std::vector<double>& w = k->weights;
    const std::vector<double>& p = k->profits;

    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += w[static_cast<std::size_t>(i) * n + j];
        k->capacities[i] = 0.5 * sum;
    }

    // An item is ranked by its best ratio over the knapsacks: 20/10 in one and 90/30 in another
    // give 3.
    for (int j = 0; j < n; ++j) {
        double r = p[j] / w[j];
        for (int i = 1; i < m; ++i) {
            const double v = p[static_cast<std::size_t>(i) * n + j] / w[static_cast<std::size_t>(i) * n + j];
            if (v > r) r = v;
        }
        ratios[j] = r;
        k->selectOrder[j] = j;
    }
    // Stable, so items of equal ratio keep ascending index order on every platform.
    std::stable_sort(k->selectOrder.begin(), k->selectOrder.end(),
                     [&](int a, int b) { return cmpItems(ratios, a, b) < 0; });

    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += p[static_cast<std::size_t>(i) * n + j];
        k->profitSums[i] = sum;
    }
    return 0;
}

void kiv::detail::freeKnapsack(KIV_Knapsack* k) {
    release(k->weights);
    release(k->profits);
    release(k->profitSums);
    release(k->capacities);
    release(k->selectOrder);
    k->length = 0;
    k->dimension = 0;
}

void kiv::detail::knapsackRange(const KIV_Knapsack* k, double* xmin, double* xmax) {
    for (int j = 0; j < k->length; ++j) {
        xmin[j] = 0.0;
        xmax[j] = 1.0;
    }
}

// Packing ends at the first selected item that overflows any knapsack; later, lighter items are
// not tried. With one knapsack of capacity 30, weights 10, 20, 30 and profits 40, 40, 30, all
// selected, the loads reach 10, then 30, and the third item stops the walk. The packed profit is
// 80 of 110, so f is 30.
void kiv::detail::knapsack(const KIV_Knapsack* k, double* f, const double* x) {
    const int n = k->length;
    const int m = k->dimension;
    const double* w = k->weights.data();
    const double* p = k->profits.data();
    const double* c = k->capacities.data();
    const int* order = k->selectOrder.data();
    // f holds the loads during the walk.
    for (int i = 0; i < m; ++i) f[i] = 0.0;
    int stop = n;
    for (int pos = 0; pos < n && stop == n; ++pos) {
        const int j = order[pos];
        // Only an exact 1.0 selects an item; any other value leaves it out.
        if (x[j] != 1.0) continue;
        bool fits = true;
        // A load equal to the capacity still fits.
        for (int i = 0; i < m && fits; ++i) fits = !(w[static_cast<std::size_t>(i) * n + j] + f[i] > c[i]);
        if (!fits) {
            stop = pos;
            break;
        }
        for (int i = 0; i < m; ++i) f[i] += w[static_cast<std::size_t>(i) * n + j];
    }
    // The loads have served their purpose once stop is known, so f is cleared and reused for
    // profits, which spares a scratch buffer.
    for (int i = 0; i < m; ++i) f[i] = 0.0;
    for (int pos = 0; pos < stop; ++pos) {
        const int j = order[pos];
        if (x[j] != 1.0) continue;
        for (int i = 0; i < m; ++i) f[i] += p[static_cast<std::size_t>(i) * n + j];
    }
    // Turns packed profit into missed profit, so smaller is better; an empty selection gives the
    // full profit sum.
    for (int i = 0; i < m; ++i) f[i] = k->profitSums[i] - f[i];
}
