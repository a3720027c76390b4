#include <kiv/lib/sort.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

inline const KIV_SortItem* item(const void* p) { return *static_cast<const KIV_SortItem* const*>(p); }

// Exchanges two elements of any size; the bytes go through a small stack
// buffer in chunks, which is the byte-by-byte exchange done faster.
constexpr std::size_t kChunk = 64;

inline void swapBytes(char* a, char* b, std::size_t size) {
    char t[kChunk];
    while (size > 0) {
        const std::size_t k = size < kChunk ? size : kChunk;
        std::memcpy(t, a, k);
        std::memcpy(a, b, k);
        std::memcpy(b, t, k);
        a += k;
        b += k;
        size -= k;
    }
}

// Moves the element at index `from` down to index `to`, shifting the ones
// between one place up.
void rotateDown(char* first, std::size_t to, std::size_t from, std::size_t size) {
    char* const dest = first + to * size;
    char* const src = first + from * size;
    if (size <= kChunk) {
        char t[kChunk];
        std::memcpy(t, src, size);
        std::memmove(dest + size, dest, (from - to) * size);
        std::memcpy(dest, t, size);
        return;
    }
    // Large elements: one byte column at a time, needing no buffer.
    for (std::size_t k = size; k-- > 0;) {
        const char c = src[k];
        for (char* p = src + k; p > dest + k; p -= size) *p = *(p - size);
        dest[k] = c;
    }
}

// A part [lo, hi] is small when it holds at most this many elements.
constexpr std::size_t kSmallPart = 4;

int largestColumn(const double* r, int start, int end) {
    double best = 2.2250738585072014e-308;
    int col = 0;
    for (int j = start; j < end; ++j) {
        if (r[j] > best) {
            best = r[j];
            col = j;
        }
    }
    return col;
}

// Mean column number of the entries above 0.001 in magnitude; false when none.
bool meanColumn(const double* r, int start, int end, double* mean) {
    double sum = 0.0;
    int count = 0;
    for (int j = start; j < end; ++j) {
        if (std::fabs(r[j]) > 0.001) {
            sum += j;
            ++count;
        }
    }
    if (count == 0) return false;
    *mean = sum / count;
    return true;
}

using Cmp2 = int (*)(const void*, const void*);

// Stable sort workspace on the stack: merges whose shorter run fits are done
// through it, longer ones are split by rotation first.
constexpr int kBuffer = 1024;
constexpr int kRun = 16;

void insertionSort(KIV_SortItem** a, int lo, int hi, Cmp2 cmp) {
    for (int i = lo + 1; i < hi; ++i) {
        KIV_SortItem* x = a[i];
        int j = i;
        while (j > lo && cmp(&x, &a[j - 1]) < 0) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = x;
    }
}

// First position in [lo, hi) whose element is not less than x.
int lowerBound(KIV_SortItem** a, int lo, int hi, KIV_SortItem* x, Cmp2 cmp) {
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (cmp(&a[mid], &x) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// First position in [lo, hi) whose element is greater than x.
int upperBound(KIV_SortItem** a, int lo, int hi, KIV_SortItem* x, Cmp2 cmp) {
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (cmp(&x, &a[mid]) < 0) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

void merge(KIV_SortItem** a, int lo, int mid, int hi, Cmp2 cmp, KIV_SortItem** buf) {
    if (lo >= mid || mid >= hi) return;
    if (cmp(&a[mid], &a[mid - 1]) >= 0) return;  // already in order
    const int n1 = mid - lo, n2 = hi - mid;
    if (n1 <= kBuffer && n1 <= n2) {
        std::copy(a + lo, a + mid, buf);
        int i = 0, j = mid, k = lo;
        while (i < n1 && j < hi) {
            if (cmp(&a[j], &buf[i]) < 0) a[k++] = a[j++];
            else a[k++] = buf[i++];
        }
        while (i < n1) a[k++] = buf[i++];
        return;
    }
    if (n2 <= kBuffer) {
        std::copy(a + mid, a + hi, buf);
        int i = mid - 1, j = n2 - 1, k = hi - 1;
        while (i >= lo && j >= 0) {
            if (cmp(&buf[j], &a[i]) < 0) a[k--] = a[i--];
            else a[k--] = buf[j--];
        }
        while (j >= 0) a[k--] = buf[j--];
        return;
    }
    // Both runs too long: cut the longer one in half, find the matching cut in
    // the other, rotate the middle pieces and merge the two halves apart.
    int cut1, cut2;
    if (n1 >= n2) {
        cut1 = lo + n1 / 2;
        cut2 = lowerBound(a, mid, hi, a[cut1], cmp);
    } else {
        cut2 = mid + n2 / 2;
        cut1 = upperBound(a, lo, mid, a[cut2], cmp);
    }
    std::rotate(a + cut1, a + mid, a + cut2);
    const int newMid = cut1 + (cut2 - mid);
    merge(a, lo, cut1, newMid, cmp, buf);
    merge(a, newMid, cut2, hi, cmp, buf);
}

}  // namespace

int KIV_compare_asc(const void* a, const void* b) {
    const double x = item(a)->key, y = item(b)->key;
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

int KIV_compare_desc(const void* a, const void* b) {
    const double x = item(a)->key, y = item(b)->key;
    if (x > y) return -1;
    if (x < y) return 1;
    return 0;
}

int KIV_compare_rows(const double* r1, const double* r2, int start, int end) {
    if (start >= end) return 0;
    const int c1 = largestColumn(r1, start, end), c2 = largestColumn(r2, start, end);
    if (c1 < c2) return -1;
    if (c1 > c2) return 1;
    return 0;
}

int KIV_compare_rows2(const double* r1, const double* r2, int start, int end) {
    if (start >= end) return 0;
    double m1 = 0.0, m2 = 0.0;
    if (!meanColumn(r1, start, end, &m1) || !meanColumn(r2, start, end, &m2)) return 0;
    if (m1 < m2) return -1;
    if (m1 > m2) return 1;
    return 0;
}

void KIV_quicksort(void* base, int n, int a, int b, std::size_t size, KIV_Compare4 cmp) {
    if (n <= 0 || size == 0) return;
    char* const first = static_cast<char*>(base);
    const std::size_t count = static_cast<std::size_t>(n);
    // Element indices rather than pointers, so no address ever leaves the array.
    auto at = [&](std::size_t i) { return first + i * size; };
    auto less = [&](std::size_t x, std::size_t y) { return cmp(at(x), at(y), a, b) < 0; };
    auto swap = [&](std::size_t x, std::size_t y) { swapBytes(at(x), at(y), size); };

    if (count > kSmallPart) {
        struct Part {
            std::size_t lo, hi;
        };
        // The larger part is pushed and the smaller continued, so the depth
        // stays below the number of bits of a size.
        std::array<Part, 8 * sizeof(std::size_t)> stack;
        std::size_t top = 0;
        std::size_t lo = 0, hi = count - 1;
        for (;;) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (less(mid, lo)) swap(mid, lo);
            if (less(hi, mid)) {
                swap(mid, hi);
                if (less(mid, lo)) swap(mid, lo);
            }
            std::size_t left = lo + 1;
            // The right cursor may pass below lo; keep it signed.
            long r = static_cast<long>(hi) - 1;
            do {
                while (less(left, mid)) ++left;
                while (less(mid, static_cast<std::size_t>(r))) --r;
                const long l = static_cast<long>(left);
                if (l < r) {
                    swap(left, static_cast<std::size_t>(r));
                    if (mid == left) mid = static_cast<std::size_t>(r);
                    else if (mid == static_cast<std::size_t>(r)) mid = left;
                    ++left;
                    --r;
                } else if (l == r) {
                    ++left;
                    --r;
                    break;
                }
            } while (static_cast<long>(left) <= r);

            const long lol = static_cast<long>(lo), hil = static_cast<long>(hi);
            const bool leftSmall = r - lol <= static_cast<long>(kSmallPart);
            const bool rightSmall = hil - static_cast<long>(left) <= static_cast<long>(kSmallPart);
            if (leftSmall) {
                if (rightSmall) {
                    if (top == 0) break;
                    --top;
                    lo = stack[top].lo;
                    hi = stack[top].hi;
                } else {
                    lo = left;
                }
            } else if (rightSmall) {
                hi = static_cast<std::size_t>(r);
            } else if (r - lol > hil - static_cast<long>(left)) {
                stack[top++] = {lo, static_cast<std::size_t>(r)};
                lo = left;
            } else {
                stack[top++] = {left, hi};
                hi = static_cast<std::size_t>(r);
            }
        }
    }

    // Insertion sort behind a sentinel: the smallest of the first elements.
    const std::size_t end = count - 1;
    const std::size_t thresh = std::min(end, kSmallPart);
    std::size_t smallest = 0;
    for (std::size_t run = 1; run <= thresh; ++run)
        if (less(run, smallest)) smallest = run;
    if (smallest != 0) swap(smallest, 0);
    for (std::size_t run = 2; run <= end; ++run) {
        // The sentinel stops the walk for any consistent order; the bound
        // only guards against one that is not.
        std::size_t dest = run;
        while (dest > 0 && less(run, dest - 1)) --dest;
        if (dest != run) rotateDown(first, dest, run, size);
    }
}

int KIV_binsert(const void* base, const void* key, int n, int a, int cols, std::size_t size, KIV_Compare4 cmp) {
    if (n <= 0) return 0;
    const char* const first = static_cast<const char*>(base);
    const std::size_t stride = static_cast<std::size_t>(cols) * size;
    int lo = 0, hi = n - 1, mid = 0, c = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        c = cmp(key, first + static_cast<std::size_t>(mid) * stride, a, cols);
        if (c < 0) {
            if (lo == hi) return mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return c < 0 ? mid : mid + 1;
}

void KIV_stable_sort(KIV_SortItem** items, int n, int (*cmp)(const void*, const void*)) {
    if (n < 2) return;
    for (int lo = 0; lo < n; lo += kRun) insertionSort(items, lo, std::min(lo + kRun, n), cmp);
    if (n <= kRun) return;
    std::array<KIV_SortItem*, kBuffer> buf;
    for (int width = kRun; width < n; width *= 2) {
        for (int lo = 0; lo + width < n; lo += 2 * width)
            merge(items, lo, lo + width, std::min(lo + 2 * width, n), cmp, buf.data());
    }
}
