// Comparisons for sorting, a quicksort whose comparison receives two extra
// integers, a binary insertion search, and an allocation-free stable sort of
// sort items.
#pragma once

#include <cstddef>

// A sort item: row index, key and (R2 ranking) second key, all doubles.
struct KIV_SortItem {
    double idx = 0;
    double key = 0;
    double key2 = 0;
};

// qsort-style comparisons over elements that are KIV_SortItem pointers.
int KIV_compare_asc(const void* a, const void* b);
int KIV_compare_desc(const void* a, const void* b);
int KIV_compare_rows(const double* r1, const double* r2, int start, int end);
int KIV_compare_rows2(const double* r1, const double* r2, int start, int end);

using KIV_Compare4 = int (*)(const void* x, const void* y, int a, int b);
void KIV_quicksort(void* base, int n, int a, int b, std::size_t size, KIV_Compare4 cmp);
int KIV_binsert(const void* base, const void* key, int n, int a, int cols, std::size_t size, KIV_Compare4 cmp);

// Stable sort of n item pointers by a qsort-style comparison over
// KIV_SortItem* elements; allocates nothing.
void KIV_stable_sort(KIV_SortItem** items, int n, int (*cmp)(const void*, const void*));
