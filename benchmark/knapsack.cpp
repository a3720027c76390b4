// Multi-objective 0/1 knapsack instance and its greedy-repair evaluation.
#include <kiv/benchmark/knapsack.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/random.h>

namespace knapsack_data {
// One instance is shared by all functions here, so mallocKnapsack must fill it before
// knapsackRange or knapsack is called.
int _length = 0;
int _dimension = 0;
std::vector<double> _weights;
std::vector<double> _profits;
std::vector<double> _capacities;
std::vector<double> _profitSums;
std::vector<int> _selectOrder;
std::vector<double> _profitWeightRatios;
}  // namespace knapsack_data

using namespace knapsack_data;

namespace {

constexpr int kLow = 10;
constexpr int kHigh = 100;

template <typename T>
void release(std::vector<T>& v) {
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<T>().swap(v);
}

// Fills `dst` (m x n) from a matrix file or from the generator. A file with
// fewer rows than m lowers m.
void load(std::vector<double>& dst, KIV_Rand* generator, const char* path) {
    const int n = _length;
    if (path != nullptr) {
        std::vector<double> file;
        int rows = _dimension;
        int cols = n;
        KIV_File_read(&file, &rows, &cols, path, 0);
        // The lowered count stays in _dimension, so a short weight file also limits how many
        // profit rows are loaded next.
        _dimension = std::min(_dimension, rows);
        std::copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(_dimension) * n, dst.begin());
    } else {
        for (int i = 0; i < _dimension; ++i)
            for (int j = 0; j < n; ++j) dst[static_cast<std::size_t>(i) * n + j] = KIV_Rand_int1(generator, kLow, kHigh);
    }
}

}  // namespace

// Reads _profitWeightRatios, which is filled only while mallocKnapsack runs, so it cannot be
// called once the instance is built.
int cmpItems(const void* a, const void* b) {
    const double ra = _profitWeightRatios[*static_cast<const int*>(a)];
    const double rb = _profitWeightRatios[*static_cast<const int*>(b)];
    if (ra > rb) return -1;
    if (ra < rb) return 1;
    return 0;
}

int mallocKnapsack(KIV_Rand* generator, int n, int m, const char* weight_file, const char* profit_file) {
    _length = n;
    _dimension = m;
    try {
        const std::size_t cells = static_cast<std::size_t>(m) * n;
        _weights.assign(cells, 0.0);
        _profits.assign(cells, 0.0);
        _profitSums.assign(m, 0.0);
        _capacities.assign(m, 0.0);
        _selectOrder.assign(n, 0);
        _profitWeightRatios.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        kiv::messagef("Not enough memory in knapsack\n");
        return 1;
    }

    load(_weights, generator, weight_file);
    load(_profits, generator, profit_file);
    // Either load may have lowered the knapsack count. The matrices are row-major, so cutting
    // their tails drops whole knapsacks and leaves the remaining rows in place.
    m = _dimension;
    _weights.resize(static_cast<std::size_t>(m) * n);
    _profits.resize(static_cast<std::size_t>(m) * n);
    _profitSums.resize(m);
    _capacities.resize(m);

    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += _weights[static_cast<std::size_t>(i) * n + j];
        _capacities[i] = 0.5 * sum;
    }

    for (int j = 0; j < n; ++j) {
        // An item is rated by its best ratio over all knapsacks. Profits 20 and 60 with weights 10
        // and 20 give 2 and 3, so r is 3.
        double r = _profits[j] / _weights[j];
        for (int i = 1; i < m; ++i) {
            const double v = _profits[static_cast<std::size_t>(i) * n + j] / _weights[static_cast<std::size_t>(i) * n + j];
            if (v > r) r = v;
        }
        _profitWeightRatios[j] = r;
        _selectOrder[j] = j;
    }
    // Stable, so items of equal ratio keep ascending index order on every platform.
    std::stable_sort(_selectOrder.begin(), _selectOrder.end(), [](int a, int b) { return cmpItems(&a, &b) < 0; });
    release(_profitWeightRatios);

    // Summed only after the matrices are cut to m rows, so the totals match the knapsacks that are
    // evaluated.
    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += _profits[static_cast<std::size_t>(i) * n + j];
        _profitSums[i] = sum;
    }
    return 0;
}

void freeKnapsack() {
    release(_weights);
    release(_profits);
    release(_profitSums);
    release(_capacities);
    release(_selectOrder);
    release(_profitWeightRatios);
    // With both sizes at 0, the loops in knapsackRange and knapsack do nothing until a new
    // instance is created.
    _length = 0;
    _dimension = 0;
}

void knapsackRange(double* xmin, double* xmax) {
    for (int j = 0; j < _length; ++j) {
        xmin[j] = 0.0;
        xmax[j] = 1.0;
    }
}

// Walks the items twice in _selectOrder: first to find where packing stops, then to add up the
// profits of what was packed. f needs room for m values and serves as the work array, so nothing
// is allocated per evaluation.
void knapsack(double* f, const double* x) {
    const int n = _length;
    const int m = _dimension;
    // f holds the loads during the walk.
    for (int i = 0; i < m; ++i) f[i] = 0.0;
    // n means that no selected item overflowed; otherwise stop becomes the position of the first
    // one that did.
    int stop = n;
    for (int pos = 0; pos < n && stop == n; ++pos) {
        const int j = _selectOrder[pos];
        // Only an exact 1.0 selects an item; other values, 0.999 included, leave it out.
        if (x[j] != 1.0) continue;
        bool fits = true;
        // A load equal to the capacity still fits. One overfull knapsack is enough to refuse the
        // item in all of them.
        for (int i = 0; i < m && fits; ++i) fits = !(_weights[static_cast<std::size_t>(i) * n + j] + f[i] > _capacities[i]);
        if (!fits) {
            // Packing ends at the first selected item that does not fit; lighter items later in
            // the order are not tried.
            stop = pos;
            break;
        }
        for (int i = 0; i < m; ++i) f[i] += _weights[static_cast<std::size_t>(i) * n + j];
    }
    // The loads are no longer needed, so f is cleared before it collects profits.
    for (int i = 0; i < m; ++i) f[i] = 0.0;
    for (int pos = 0; pos < stop; ++pos) {
        const int j = _selectOrder[pos];
        if (x[j] != 1.0) continue;
        for (int i = 0; i < m; ++i) f[i] += _profits[static_cast<std::size_t>(i) * n + j];
    }
    // Turns packed profit into missed profit, so smaller is better. With profits 40, 30 and 50 and
    // the first and last packed, f[i] is 120 - 90 = 30.
    for (int i = 0; i < m; ++i) f[i] = _profitSums[i] - f[i];
}
