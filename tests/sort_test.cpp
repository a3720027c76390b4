/*
 * Checks the comparators, the quicksort, the binary insertion search and the stable pointer sort
 * against hand-worked tables and the standard library's sorts. Rec and Items mark elements with
 * their starting position, so a check can see where an element went and not just that the keys
 * came out ordered. The quicksort and the search hand two extra integers on to their comparators,
 * where cmpRec and cmpRowKey verify what arrives. Random inputs come from fixed seeds, so a
 * failure repeats on the next run.
 */
#include <kiv/lib/sort.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The comparators expect what a sort over an array of item pointers hands them, a pointer to each
// pointer. The items are taken by value, so px and py stay valid for the whole call.
int cmpItems(KIV_SortItem x, KIV_SortItem y, int (*cmp)(const void*, const void*)) {
    const KIV_SortItem* px = &x;
    const KIV_SortItem* py = &y;
    return cmp(&px, &py);
}

TEST(Sort, AscendingAndDescendingCompareTheSecondDouble) {
    struct Case {
        double k1, k2;
        int asc, desc;
    };
    const Case cases[] = {{1, 2, -1, 1}, {2, 1, 1, -1}, {3, 3, 0, 0}, {kNaN, 1, 0, 0}, {1, kNaN, 0, 0}};
    for (const Case& c : cases) {
        // The first double (row index) and the third must not matter.
        const KIV_SortItem x{9, c.k1, -5}, y{0, c.k2, 5};
        EXPECT_EQ(cmpItems(x, y, KIV_compare_asc), c.asc) << c.k1 << " " << c.k2;
        EXPECT_EQ(cmpItems(x, y, KIV_compare_desc), c.desc) << c.k1 << " " << c.k2;
    }
}

TEST(Sort, CompareRowsByColumnOfLargestEntry) {
    struct Case {
        const char* what;
        std::vector<double> r1, r2;
        int start, end, result;
    };
    // Each row is reduced to one column and the columns are compared. In the second case the value
    // 3 occurs in columns 1 and 3 of the first row, column 1 is taken, and 1 against 3 gives -1.
    // The end index is exclusive.
    const Case cases[] = {
        {"column 1 against column 0", {0, 3, 1, 3}, {5, 0, 0, 0}, 0, 4, 1},
        {"earlier maximum wins ties within a row", {0, 3, 1, 3}, {0, 0, 0, 4}, 0, 4, -1},
        {"same column", {1, 0}, {7, 2}, 0, 2, 0},
        {"no positive entry counts as column 0", {-1, -2, -3}, {0, 0, 1}, 0, 3, -1},
        {"outside the range counts as column 0", {9, 0, 0}, {0, 0, 0}, 1, 3, 0},
        {"range start", {9, 1, 2}, {0, 3, 1}, 1, 3, 1},
        {"empty range", {0, 1}, {1, 0}, 1, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KIV_compare_rows(c.r1.data(), c.r2.data(), c.start, c.end), c.result) << c.what;
}

TEST(Sort, CompareRowsByMeanColumnOfNonZeroEntries) {
    struct Case {
        const char* what;
        std::vector<double> r1, r2;
        int start, end, result;
    };
    // The mean for {0.5, 0, 0.5} is (0 + 2) / 2 = 1, equal to the lone column 1 of the other row.
    // Entries count by magnitude: {0, 0, -1} has mean 2, so 0.5 comes before it. Were 0.001
    // counted in the fourth case, its mean would drop from 2 to 1 and the rows would tie.
    const Case cases[] = {
        {"equal means", {0.5, 0, 0.5}, {0, 1, 0}, 0, 3, 0},
        {"smaller mean first", {1, 0.002, 0}, {0, 0, -1}, 0, 3, -1},
        {"larger mean", {0, 0, 1}, {1, 1, 0}, 0, 3, 1},
        {"0.001 itself is not above the threshold", {0.001, 0, 1}, {0, 1, 0}, 0, 3, 1},
        {"a row without entries equals any row", {0, 0.0005, 0}, {1, 0, 0}, 0, 3, 0},
        {"empty range", {1, 0}, {0, 1}, 2, 2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KIV_compare_rows2(c.r1.data(), c.r2.data(), c.start, c.end), c.result) << c.what;
}

// Records of odd size, so that elements straddle word boundaries.
struct Rec {
    char key;
    char tag;
    char pad[11];
};
static_assert(sizeof(Rec) == 13);

// A plain function used as comparator has no state of its own, so it reports through these
// globals. A caller that reads them has to zero them before its sort.
int g_badExtra = 0;
long g_calls = 0;

// Orders by key ascending when b = 0 and descending otherwise; a must be 7.
int cmpRec(const void* x, const void* y, int a, int b) {
    ++g_calls;
    if (a != 7 || (b != 0 && b != 1)) ++g_badExtra;
    const int kx = static_cast<const Rec*>(x)->key, ky = static_cast<const Rec*>(y)->key;
    const int d = (kx > ky) - (kx < ky);
    return b == 0 ? d : -d;
}

std::vector<Rec> recs(const std::vector<int>& keys) {
    std::vector<Rec> out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Rec r{};
        r.key = static_cast<char>(keys[i]);
        // The tag marks the starting position. It repeats after 256 records, so only shorter
        // inputs can be told apart by tag.
        r.tag = static_cast<char>('a' + i);
        std::memset(r.pad, r.tag, sizeof r.pad);
        out.push_back(r);
    }
    return out;
}

std::string tags(const std::vector<Rec>& v) {
    std::string s;
    for (const Rec& r : v) s += r.tag;
    return s;
}

TEST(Sort, QuicksortSortsAnyLengthAndPassesTheExtraIntegers) {
    std::mt19937 gen(5);
    for (int n = 0; n <= 70; ++n) {
        for (int range : {2, 5, 200}) {
            for (int dir : {0, 1}) {
                std::vector<int> keys(static_cast<std::size_t>(n));
                for (int& k : keys) k = static_cast<int>(gen() % static_cast<unsigned>(range)) - range / 2;
                std::vector<Rec> v = recs(keys);
                g_badExtra = 0;
                g_calls = 0;
                KIV_quicksort(v.data(), n, 7, dir, sizeof(Rec), cmpRec);
                EXPECT_EQ(g_badExtra, 0);
                // Fewer than n - 1 comparisons cannot link n elements into one order, so a lower
                // count would mean that the comparator was bypassed. Below two elements there is
                // nothing to compare.
                if (n >= 2) {
                    EXPECT_GE(g_calls, n - 1);
                }
                std::vector<int> want = keys;
                std::sort(want.begin(), want.end());
                if (dir == 1) std::reverse(want.begin(), want.end());
                std::vector<int> got;
                std::string seen;
                for (const Rec& r : v) {
                    got.push_back(r.key);
                    // Every byte of a record travelled with it.
                    for (char p : r.pad) ASSERT_EQ(p, r.tag);
                    seen += r.tag;
                }
                ASSERT_EQ(got, want) << "n " << n << " range " << range << " dir " << dir;
                // Matching keys alone would miss a record copied over another with the same key.
                // Comparing the sorted tags shows that each record is still there exactly once.
                std::string all = tags(recs(keys));
                std::sort(seen.begin(), seen.end());
                std::sort(all.begin(), all.end());
                ASSERT_EQ(seen, all) << "a permutation";
            }
        }
    }
}

TEST(Sort, QuicksortMovesLargeElementsWhole) {
    struct Big {
        int key;
        char tag[96];
    };
    std::mt19937 gen(9);
    for (int n : {3, 8, 40, 300}) {
        std::vector<Big> v(static_cast<std::size_t>(n));
        for (Big& b : v) {
            // Keys stay below 50 so that a char can hold them and the 96 tag bytes can repeat the
            // key.
            b.key = static_cast<int>(gen() % 50);
            std::memset(b.tag, b.key, sizeof b.tag);
        }
        KIV_quicksort(v.data(), n, 0, 0, sizeof(Big), [](const void* x, const void* y, int, int) {
            const int a = static_cast<const Big*>(x)->key, b = static_cast<const Big*>(y)->key;
            return (a > b) - (a < b);
        });
        for (int i = 0; i < n; ++i) {
            if (i > 0) {
                ASSERT_LE(v[i - 1].key, v[i].key);
            }
            for (char c : v[i].tag) ASSERT_EQ(c, static_cast<char>(v[i].key));
        }
    }
}

TEST(Sort, QuicksortHandlesEqualAndOrderedRuns) {
    for (int n : {5, 6, 7, 50, 1000}) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<int> keys(static_cast<std::size_t>(n));
            // Pattern 0 is all ties, pattern 1 rises and pattern 2 falls. Both ramps wrap at 100,
            // so 1000 elements give repeated runs while 50 elements are fully ordered or fully
            // reversed.
            for (int i = 0; i < n; ++i) keys[i] = pattern == 0 ? 3 : pattern == 1 ? i % 100 : (n - i) % 100;
            std::vector<Rec> v = recs(keys);
            KIV_quicksort(v.data(), n, 7, 0, sizeof(Rec), cmpRec);
            for (int i = 1; i < n; ++i) ASSERT_LE(v[i - 1].key, v[i].key) << n << " " << pattern;
        }
    }
}

TEST(Sort, QuicksortPlacesEqualElementsAsItsPartitionDoes) {
    // Not stable: the order of equal keys follows the median-of-three
    // partition, the small-part rule and the sentinel of the insertion pass.
    std::vector<Rec> v = recs({2, 1, 2, 0, 1, 2, 0, 1, 2, 1, 0, 2});
    KIV_quicksort(v.data(), static_cast<int>(v.size()), 7, 0, sizeof(Rec), cmpRec);
    // d, g and k hold 0, then j, e, h and b hold 1, and a, i, f, c and l hold 2. A changed pivot
    // choice or swap order can move letters within a group while the keys remain sorted, and that
    // fails here.
    EXPECT_EQ(tags(v), "dgkjehbaifcl");
    std::vector<Rec> w = recs({1, 1, 0});  // the sentinel swap moves a before b's back
    KIV_quicksort(w.data(), 3, 7, 0, sizeof(Rec), cmpRec);
    EXPECT_EQ(tags(w), "cba");
    std::vector<Rec> x = recs({1, 0, 1, 0});
    KIV_quicksort(x.data(), 4, 7, 0, sizeof(Rec), cmpRec);
    EXPECT_EQ(tags(x), "bdac");
}

// The search passes the sought key first and the start of a row second. a and cols are the 1 and 2
// given to KIV_binsert, so the column is picked here.
int cmpRowKey(const void* key, const void* elem, int a, int cols) {
    // The key is one double; the element is a row of `cols` doubles, column a.
    const double k = *static_cast<const double*>(key);
    const double e = static_cast<const double*>(elem)[a];
    EXPECT_EQ(cols, 2);
    return (k > e) - (k < e);
}

TEST(Sort, BinaryInsertionPosition) {
    // Rows (x, key): the key sits in column 1, stride two doubles.
    const double rows[] = {9, 1, 9, 3, 9, 5};
    struct Case {
        double key;
        int n, pos;
    };
    // The result is the number of rows whose key is not greater than the sought one: among 1, 3
    // and 5, both key 3 and key 4 give 2. n counts rows, not doubles, and n = 0 gives 0.
    const Case cases[] = {{3, 3, 2}, {0, 3, 0}, {6, 3, 3}, {1, 3, 1}, {5, 3, 3}, {4, 3, 2},
                          {2, 3, 1}, {3, 0, 0}, {0, 1, 0}, {1, 1, 1}, {3, 2, 2}, {2, 2, 1}};
    for (const Case& c : cases) EXPECT_EQ(KIV_binsert(rows, &c.key, c.n, 1, 2, sizeof(double), cmpRowKey), c.pos)
        << "key " << c.key << " n " << c.n;
    const double same[] = {0, 2, 0, 2, 0, 2, 0, 2};  // after every equal element
    const double two = 2;
    EXPECT_EQ(KIV_binsert(same, &two, 4, 1, 2, sizeof(double), cmpRowKey), 4);
}

// ptrs points into store, which must not be resized afterwards. Copying an Items would leave the
// copy's pointers aimed at the source's store.
struct Items {
    std::vector<KIV_SortItem> store;
    std::vector<KIV_SortItem*> ptrs;
    explicit Items(const std::vector<double>& keys) : store(keys.size()) {
        for (std::size_t i = 0; i < keys.size(); ++i) store[i] = {static_cast<double>(i), keys[i], 0};
        for (KIV_SortItem& it : store) ptrs.push_back(&it);
    }
};

std::vector<double> randomKeys(std::mt19937& gen, int n, int distinct) {
    std::vector<double> keys(static_cast<std::size_t>(n));
    for (double& k : keys) k = static_cast<double>(gen() % static_cast<unsigned>(distinct));
    return keys;
}

TEST(Sort, StableSortMatchesStdStableSort) {
    std::mt19937 gen(11);
    for (int n : {0, 1, 2, 3, 15, 16, 17, 31, 33, 100, 257, 600, 1024, 1025, 2049, 5000, 9000}) {
        for (int distinct : {1, 3, 50, 1000000}) {
            for (auto cmp : {KIV_compare_asc, KIV_compare_desc}) {
                Items items(randomKeys(gen, n, distinct));
                std::vector<KIV_SortItem*> want = items.ptrs;
                std::stable_sort(want.begin(), want.end(), [&](KIV_SortItem* x, KIV_SortItem* y) {
                    return cmp(&x, &y) < 0;
                });
                KIV_stable_sort(items.ptrs.data(), n, cmp);
                // Pointers are compared, not keys, so two equal items in swapped order fail.
                ASSERT_EQ(items.ptrs, want) << "n " << n << " distinct " << distinct;
            }
        }
    }
}

TEST(Sort, StableSortKeepsAscendingRowsForEqualKeysOnPresortedInput) {
    std::vector<double> keys;
    // Integer division makes runs of ten equal keys that climb to 149 and then descend from 150 to
    // 0. Key 5 occurs at i = 50 to 59 and again at 2941 to 2950, and the later group must come out
    // after the earlier one.
    for (int i = 0; i < 3000; ++i) keys.push_back(i < 1500 ? i / 10 : (3000 - i) / 10);
    Items items(keys);
    KIV_stable_sort(items.ptrs.data(), 3000, KIV_compare_asc);
    for (int i = 1; i < 3000; ++i) {
        const KIV_SortItem* a = items.ptrs[i - 1];
        const KIV_SortItem* b = items.ptrs[i];
        ASSERT_TRUE(a->key < b->key || (a->key == b->key && a->idx < b->idx)) << i;
    }
}

TEST(Sort, StableSortAllocatesNothing) {
    std::mt19937 gen(3);
    for (int n : {600, 5000}) {
        Items items(randomKeys(gen, n, 40));
        // Items is built before the counter, so its own vectors stay out of the count.
        kiv_test::AllocationCounter count;
        KIV_stable_sort(items.ptrs.data(), n, KIV_compare_asc);
        KIV_stable_sort(items.ptrs.data(), n, KIV_compare_desc);
        EXPECT_EQ(count.count(), 0u) << n;
    }
}

}  // namespace
