// KIV_quicksort beside std::sort, and KIV_stable_sort beside std::stable_sort,
// on the same data: sort items keyed by doubles, sizes as in the R2 ranking.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include <kiv/lib/sort.h>

namespace {

// Keys with a few distinct values, as ranks are: many ties.
std::vector<KIV_SortItem> makeItems(int n, int distinct) {
    std::mt19937 gen(42);
    std::vector<KIV_SortItem> items(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        items[i] = {static_cast<double>(i), static_cast<double>(gen() % static_cast<unsigned>(distinct)), 0};
    return items;
}

std::vector<KIV_SortItem*> pointers(std::vector<KIV_SortItem>& items) {
    std::vector<KIV_SortItem*> p;
    for (KIV_SortItem& it : items) p.push_back(&it);
    return p;
}

int cmpAsc4(const void* x, const void* y, int, int) { return KIV_compare_asc(x, y); }

bool lessKey(const KIV_SortItem* a, const KIV_SortItem* b) { return KIV_compare_asc(&a, &b) < 0; }

int distinctFor(int n) { return n / 4 > 0 ? n / 4 : 1; }

// Times one sort of n item pointers, restored from the same unsorted copy
// before every iteration.
template <typename Sort>
void time_sort(benchmark::State& state, int distinct, Sort sort) {
    const int n = static_cast<int>(state.range(0));
    auto items = makeItems(n, distinct);
    const auto base = pointers(items);
    std::vector<KIV_SortItem*> work(base.size());
    for (auto _ : state) {
        work = base;
        sort(work, n);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_KIV_quicksort(benchmark::State& state) {
    time_sort(state, 1 << 30, [](std::vector<KIV_SortItem*>& w, int n) {
        KIV_quicksort(w.data(), n, 0, 0, sizeof(KIV_SortItem*), cmpAsc4);
    });
}

void BM_std_sort(benchmark::State& state) {
    time_sort(state, 1 << 30, [](std::vector<KIV_SortItem*>& w, int) { std::sort(w.begin(), w.end(), lessKey); });
}

void BM_KIV_stable_sort(benchmark::State& state) {
    time_sort(state, distinctFor(static_cast<int>(state.range(0))),
              [](std::vector<KIV_SortItem*>& w, int n) { KIV_stable_sort(w.data(), n, KIV_compare_asc); });
}

void BM_std_stable_sort(benchmark::State& state) {
    time_sort(state, distinctFor(static_cast<int>(state.range(0))),
              [](std::vector<KIV_SortItem*>& w, int) { std::stable_sort(w.begin(), w.end(), lessKey); });
}
}  // namespace

BENCHMARK(BM_KIV_quicksort)->Arg(200)->Arg(600)->Arg(10000);
BENCHMARK(BM_std_sort)->Arg(200)->Arg(600)->Arg(10000);
BENCHMARK(BM_KIV_stable_sort)->Arg(200)->Arg(600)->Arg(10000);
BENCHMARK(BM_std_stable_sort)->Arg(200)->Arg(600)->Arg(10000);
