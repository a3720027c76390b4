// KIV_quicksort beside std::sort, and KIV_stable_sort beside std::stable_sort,
// on the same data: sort items keyed by doubles, sizes as in the R2 ranking.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lib/sort.h"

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

void BM_KIV_quicksort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto items = makeItems(n, 1 << 30);
    const auto base = pointers(items);
    std::vector<KIV_SortItem*> work(base.size());
    for (auto _ : state) {
        work = base;
        KIV_quicksort(work.data(), n, 0, 0, sizeof(KIV_SortItem*), cmpAsc4);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_std_sort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto items = makeItems(n, 1 << 30);
    const auto base = pointers(items);
    std::vector<KIV_SortItem*> work(base.size());
    for (auto _ : state) {
        work = base;
        std::sort(work.begin(), work.end(), lessKey);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_KIV_stable_sort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto items = makeItems(n, distinctFor(n));
    const auto base = pointers(items);
    std::vector<KIV_SortItem*> work(base.size());
    for (auto _ : state) {
        work = base;
        KIV_stable_sort(work.data(), n, KIV_compare_asc);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_std_stable_sort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto items = makeItems(n, distinctFor(n));
    const auto base = pointers(items);
    std::vector<KIV_SortItem*> work(base.size());
    for (auto _ : state) {
        work = base;
        std::stable_sort(work.begin(), work.end(), lessKey);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_KIV_quicksort)->Arg(200)->Arg(600)->Arg(10000);
BENCHMARK(BM_std_sort)->Arg(200)->Arg(600)->Arg(10000);
BENCHMARK(BM_KIV_stable_sort)->Arg(200)->Arg(600)->Arg(10000);
BENCHMARK(BM_std_stable_sort)->Arg(200)->Arg(600)->Arg(10000);
