/*
 * Checks the niching functions on small point sets with hand-worked results: niche counts,
 * crowding distances, distances to directions, neighbour lists and the pruning built on them.
 * Points are stored row after row, and callers supply the output arrays, lists and sort items.
 * KIV_KNN bundles that storage: after KIV_KNN_alloc, KIV_knn2 fills the neighbour lists, the
 * distance matrix and the list of coincident points, which KIV_KNN_get and KIV_KNN_compare then
 * read through a selection mask. KIV_KNN_prune needs only the allocated workspace and clears mask
 * entries until the target is met or only extreme points remain. Some functions print as they
 * work, so those tests capture standard output.
 */
#include <kiv/lib/niche.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>

namespace {

// Follows the links from first to the end, so comparisons check the order of the entries as well
// as which ones are there.
std::vector<int> values(const KIV_List& list) {
    std::vector<int> v;
    for (const KIV_ListNode* node = list.first; node != nullptr; node = node->next) v.push_back(node->value);
    return v;
}

// Sort items and the pointer array the operations take.
struct Items {
    // The pointers refer to elements of storage, so storage must not be resized afterwards, and a
    // copied Items would still point into the one it was copied from.
    explicit Items(int n) : storage(n), ptrs(n) {
        for (int i = 0; i < n; ++i) ptrs[i] = &storage[i];
    }
    KIV_SortItem** get() { return ptrs.data(); }
    std::vector<KIV_SortItem> storage;
    std::vector<KIV_SortItem*> ptrs;
};

// One list per point, each initialised for n entries: a neighbour list that includes the point
// itself can hold all n rows.
struct Lists {
    explicit Lists(int n) : lists(n) {
        for (KIV_List& l : lists) KIV_initList(&l, n);
    }
    KIV_List* get() { return lists.data(); }
    std::vector<KIV_List> lists;
};

TEST(NicheTest, NicheCount) {
    struct Case {
        std::vector<double> X;
        int dim;
        double alpha, sigma;
        std::vector<double> expected;
    };
    // A neighbour at distance d < sigma adds 1 − (d / sigma)^alpha, and the point itself is not
    // counted. In the second case (0, 0) and (0, 0.5) share 1 − 0.5² = 0.75. In the third, 0.25
    // collects 0.75 from 0 and 0.25 from 1, giving 1.
    const Case cases[] = {
        {{0, 0.5, 3}, 1, 1, 1, {0.5, 0.5, 0}},
        {{0, 0, 0, 0.5, 3, 4}, 2, 2, 1, {0.75, 0.75, 0}},
        {{0, 1, 0.25}, 1, 1, 1, {0.75, 0.25, 1.0}},  // at exactly sigma apart nothing is shared
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.X.size()) / c.dim;
        // Starting at -1 shows that the function sets the counts and does not add to what is
        // there.
        std::vector<double> out(n, -1);
        KIV_nicheCount(out.data(), c.X.data(), n, c.dim, c.alpha, c.sigma);
        for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(out[i], c.expected[i]) << i;
    }
}

TEST(NicheTest, CrowdingDistance) {
    Items items(4);
    {
        // The middle row gets the gap between its neighbours over the range of the bounds, (3 − 0)
        // / 3 = 1. The two end rows have a neighbour on one side only and get KIV_MAXD.
        const std::vector<double> F = {0, 1, 3};
        const double lower[] = {0}, upper[] = {3};
        std::vector<double> cd(3, -1);
        KIV_crowdingDistance(cd.data(), items.get(), F.data(), 3, lower, upper, 1);
        EXPECT_EQ(cd, (std::vector<double>{KIV_MAXD, 1, KIV_MAXD}));
    }
    {
        // Two objectives add up; a boundary row of one objective stays at the largest double.
        const std::vector<double> F = {0, 3, 1, 2, 2, 1, 3, 0};
        const double lower[] = {0, 0}, upper[] = {3, 3};
        std::vector<double> cd(4, -1);
        KIV_crowdingDistance(cd.data(), items.get(), F.data(), 4, lower, upper, 2);
        EXPECT_EQ(cd[0], KIV_MAXD);
        EXPECT_DOUBLE_EQ(cd[1], 4.0 / 3);
        EXPECT_DOUBLE_EQ(cd[2], 4.0 / 3);
        EXPECT_EQ(cd[3], KIV_MAXD);
    }
    {
        const double F[] = {5}, lower[] = {0}, upper[] = {1};
        double cd[] = {-1};
        KIV_crowdingDistance(cd, items.get(), F, 1, lower, upper, 1);
        EXPECT_EQ(cd[0], KIV_MAXD);
        KIV_crowdingDistance(cd, items.get(), F, 0, lower, upper, 1);  // nothing to do, nothing read
    }
}

TEST(NicheTest, CrowdingDistanceOverAList) {
    const std::vector<double> F = {0, 1, 9, 3, 9};
    KIV_List list;
    KIV_initList(&list, 5);
    // Only rows 3, 1 and 0 take part, in no sorted order. Results are stored by row number, not by
    // position in the list, so rows 2 and 4 keep -7 and their value 9 does not move the boundary.
    for (int r : {3, 1, 0}) KIV_queue(&list, r);
    const double upper[] = {3}, lower[] = {0};  // this one takes upper first
    std::vector<double> cd(5, -7);
    Items items(5);
    KIV_crowdingDistance2(cd.data(), items.get(), F.data(), &list, upper, lower, 1);
    EXPECT_EQ(cd, (std::vector<double>{KIV_MAXD, 1, -7, KIV_MAXD, -7}));

    KIV_List empty;
    KIV_initList(&empty, 1);
    KIV_crowdingDistance2(cd.data(), items.get(), F.data(), &empty, upper, lower, 1);
    EXPECT_EQ(cd[2], -7);
}

TEST(NicheTest, DistanceToDirections) {
    // Only the direction of a row counts: (2, 0) gets 0 just as (1, 0) does. (1, 1) lies midway
    // between the two directions and gets √0.5 from either.
    const double A[] = {1, 0, 1, 1, 2, 0};
    const double W[] = {0, 1, 1, 0};
    double out[3], work[2];
    KIV_wdist(out, A, 3, W, 2, work, 2);
    EXPECT_DOUBLE_EQ(out[0], 0);
    EXPECT_DOUBLE_EQ(out[1], std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(out[2], 0);
    // With no directions there is no nearest one, and the result is KIV_MAXD.
    KIV_wdist(out, A, 1, W, 0, work, 2);
    EXPECT_EQ(out[0], KIV_MAXD);
}

TEST(NicheTest, NearestNeighbours) {
    const std::vector<double> X = {0, 1, 3, 3.5, 2};
    const int n = 5;
    Lists lists(n);
    Items items(n);
    struct Case {
        int k, flag;
        std::vector<std::vector<int>> expected;
    };
    // With flag 1 the point itself uses up one of the k places. Row 4, at 2, is 1 away from rows 1
    // and 2, and the lower row comes first. k = 9 asks for more than there is, so the lists end
    // after 5 entries with the point and 4 without.
    const Case cases[] = {
        {2, 1, {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 1}}},                  // the point itself first
        {2, 0, {{1, 4}, {0, 4}, {3, 4}, {2, 4}, {1, 2}}},                  // without the point itself; ties by row
        {9, 1, {{0, 1, 4, 2, 3}, {1, 0, 4, 2, 3}, {2, 3, 4, 1, 0}, {3, 2, 4, 1, 0}, {4, 1, 2, 3, 0}}},
        {9, 0, {{1, 4, 2, 3}, {0, 4, 2, 3}, {3, 4, 1, 0}, {2, 4, 1, 0}, {1, 2, 3, 0}}},
    };
    for (const Case& c : cases) {
        // The same lists serve all cases without being emptied here, so a call must replace the
        // entries of the one before.
        KIV_knn(lists.get(), items.get(), X.data(), n, 1, c.k, c.flag);
        for (int i = 0; i < n; ++i) EXPECT_EQ(values(lists.lists[i]), c.expected[i]) << "k=" << c.k << " flag=" << c.flag;
    }
}

TEST(NicheTest, DistanceMatrixAndCoincidentPoints) {
    // Rows 0 and 2 coincide at (0, 0). Only the later one is reported in dup.
    const std::vector<double> X = {0, 0, 1, 0, 0, 0, 5, 5};
    const int n = 4;
    KIV_KNN knn;
    KIV_KNN_alloc(&knn, n, 2);
    for (int call = 0; call < 2; ++call) {  // a second call starts afresh
        KIV_knn2(knn.nbr.data(), &knn.dup, knn.D.data(), knn.items.data(), X.data(), n, 2);
        EXPECT_EQ(values(knn.dup), std::vector<int>{2});
    }
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(knn.D[i][i], 0);
        for (int j = 0; j < n; ++j) EXPECT_EQ(knn.D[i][j], knn.D[j][i]);
    }
    EXPECT_DOUBLE_EQ(knn.D[3][1], std::sqrt(41.0));
    EXPECT_EQ(values(knn.nbr[0]), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(values(knn.nbr[1]), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(values(knn.nbr[2]), (std::vector<int>{0, 1, 3}));
    // Row 3 is √41 from row 1 and √50 from rows 0 and 2, which tie and follow in row order. A
    // point is not in its own list, but a coincident one is.
    EXPECT_EQ(values(knn.nbr[3]), (std::vector<int>{1, 0, 2}));
    KIV_KNN_free(&knn);
    // A second free must cope with a workspace that is already empty.
    KIV_KNN_free(&knn);
    EXPECT_EQ(knn.n, 0);
    EXPECT_TRUE(knn.D.empty());
}

TEST(NicheTest, NextSelectedElement) {
    KIV_List lists[1];
    KIV_initList(&lists[0], 4);
    for (int v : {3, 1, 0, 2}) KIV_queue(&lists[0], v);
    // Rows 0 and 2 are selected, and they sit at positions 2 and 3 of the list.
    const int mask[] = {1, 0, 1, 0};
    struct Case {
        const int* mask;
        int cursor, result, element, after;
    };
    // The search starts at the cursor and leaves it on the position found, so a caller must add 1
    // before asking for the next: 0 finds row 0 at position 2, and 3 then finds row 2. Past the
    // end the result is 1 and the element -1. A null mask selects everything.
    const Case cases[] = {
        {mask, 0, 0, 0, 2},
        {mask, 2, 0, 0, 2},
        {mask, 3, 0, 2, 3},
        {mask, 4, 1, -1, 4},
        {nullptr, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        int element = 99, cursor = c.cursor;
        EXPECT_EQ(KIV_KNN_get(lists, c.mask, &element, &cursor, 0), c.result) << c.cursor;
        EXPECT_EQ(element, c.element) << c.cursor;
        EXPECT_EQ(cursor, c.after) << c.cursor;
    }
}

TEST(NicheTest, CrowdingComparison) {
    const std::vector<double> X = {0, 1, 2, 4};
    KIV_KNN knn;
    KIV_KNN_alloc(&knn, 4, 1);
    KIV_knn2(knn.nbr.data(), &knn.dup, knn.D.data(), knn.items.data(), X.data(), 4, 1);
    const KIV_List* nbr = knn.nbr.data();
    double* const* D = knn.D.data();

    int all[] = {1, 1, 1, 1};
    EXPECT_EQ(KIV_KNN_compare(nbr, D, all, 1, 3, 4), 1);   // 1 has a neighbour at 1, point 3 only at 2
    // The result is 1 when the first point is the more crowded and -1 when the second is, so
    // swapping the two flips the sign.
    EXPECT_EQ(KIV_KNN_compare(nbr, D, all, 3, 1, 4), -1);
    EXPECT_EQ(KIV_KNN_compare(nbr, D, all, 1, 1, 0), 0);

    // Equal sorted distances all the way: equally crowded, and nothing unexpected.
    int ends[] = {1, 1, 1, 0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(KIV_KNN_compare(nbr, D, ends, 0, 2, 4), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // An unselected p1 has one selected neighbour more than p2.
    int two[] = {0, 1, 1, 0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(KIV_KNN_compare(nbr, D, two, 0, 2, 4), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error inesperado e2 -1 j 3 p2 2 p1 0\n"
              "[0]=1 [1]=0 [2]=3 . length=3\n"
              "[0]=1 [1]=2 [2]=3 . length=3\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(KIV_KNN_compare(nbr, D, two, 2, 0, 4), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error inesperado e1 -1 i 3 p1 2 p2 0 \n"
              "[0]=1 [1]=0 [2]=3 . length=3\n"
              "[0]=1 [1]=2 [2]=3 . length=3\n");
}

// Counts nonzero entries instead of summing them, so any nonzero value marks a selected row.
int selected(const std::vector<int>& mask) {
    int c = 0;
    for (int m : mask) c += m != 0;
    return c;
}

TEST(NicheTest, PruningDropsCoincidentPointsFirst) {
    // Rows 0 and 2 coincide, and with one row to remove the later of the pair goes. The printed
    // lines read coordinate-row. Row 3 is the largest in both coordinates but is used once, so the
    // maximum of coordinate 1 falls to row 4; row 0 serves as both minima.
    const std::vector<double> X = {0, 0, 1, 0, 0, 0, 5, 5, 0.2, 0.1};
    KIV_KNN knn;
    KIV_KNN_alloc(&knn, 5, 2);
    std::vector<int> mask(5, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(KIV_KNN_prune(&knn, mask.data(), 4, X.data(), 5), 4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mask, (std::vector<int>{1, 1, 0, 1, 1}));
    EXPECT_EQ(out,
              "max 0-3: MAX: ( 5.000000 5.000000 )\n"
              "max 1-4: MAX: ( 0.200000 0.100000 )\n"
              "min 0-0: MIN: ( 0.000000 0.000000 )\n"
              "min 1-0: MIN: ( 0.000000 0.000000 )\n");
}

TEST(NicheTest, PruningTiesUnselectTheEarlierPoint) {
    // Rows 0 and 3 are the extremes and stay. Rows 1 and 2 both have neighbours at 1, 1 and 2, so
    // the tie decides and row 1 goes.
    const std::vector<double> X = {0, 1, 2, 3};
    KIV_KNN knn;
    KIV_KNN_alloc(&knn, 4, 1);
    std::vector<int> mask(4, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(KIV_KNN_prune(&knn, mask.data(), 3, X.data(), 4), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "max 0-3: MAX: ( 3.000000 )\nmin 0-0: MIN: ( 0.000000 )\n");
    EXPECT_EQ(mask, (std::vector<int>{1, 0, 1, 1}));

    // Only the two extreme points are left to give: they stay.
    testing::internal::CaptureStdout();
    // The mask carries over from the call above. Row 2 is the only one that can still go, so 2
    // rows remain although 0 were asked for; callers must use the returned count, not the target.
    EXPECT_EQ(KIV_KNN_prune(&knn, mask.data(), 0, X.data(), 4), 2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mask, (std::vector<int>{1, 0, 0, 1}));

    std::vector<int> none(4, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(KIV_KNN_prune(&knn, none.data(), 0, X.data(), 4), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    try {
        // X and mask hold only four points, so the size has to be refused before either is read.
        KIV_KNN_prune(&knn, mask.data(), 1, X.data(), 5);
        ADD_FAILURE() << "no error";
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error, 5 points for a KNN workspace of 4.");
    }
}

// Random sets in three coordinates: the survivors hold every row reported as
// extreme, the minimum holders included.
TEST(NicheTest, PruningKeepsEveryExtremePoint) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> u(0, 1);
    const int n = 40, dim = 3;
    KIV_KNN knn;
    KIV_KNN_alloc(&knn, n, dim);
    for (int trial = 0; trial < 10; ++trial) {
        std::vector<double> X(n * dim);
        for (double& x : X) x = u(rng);
        std::vector<int> mask(n, 1);
        // One row starts unselected and must stay so: pruning only takes rows out.
        mask[trial] = 0;
        // At most six rows are extreme, one maximum and one minimum for each coordinate, so a
        // target of 8 to 17 can always be met exactly.
        const int target = 8 + trial;
        testing::internal::CaptureStdout();
        const int left = KIV_KNN_prune(&knn, mask.data(), target, X.data(), n);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(left, target);
        EXPECT_EQ(selected(mask), target);
        EXPECT_EQ(mask[trial], 0);
        for (int c = 0; c < dim; ++c) {
            // imax and imin still hold the rows found by the call above, one per coordinate.
            EXPECT_NE(mask[knn.imax[c]], 0) << "trial " << trial << " max of " << c;
            EXPECT_NE(mask[knn.imin[c]], 0) << "trial " << trial << " min of " << c;
        }
    }
}

TEST(NicheTest, GapCutNeighbourLists) {
    // From point 0 the distances are 1, 3 and 7, with gaps of 2 and 4. The list is cut before the
    // wider gap, at j = 2, which leaves rows 1 and 2.
    const std::vector<double> X = {0, 1, 3, 7};
    Lists lists(4);
    Items items(4);
    testing::internal::CaptureStdout();
    KIV_kNN2(lists.get(), items.get(), X.data(), 4, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string first_point =
        "# d 1.000000 = \n"
        "# d 3.000000, w 2.000000, y 2.000000, k 1\n"
        "# d 7.000000, w 4.000000, y 2.000000, k 2\n"
        "# ------- j 2\n"
        "# 1.000000 (1)\n"
        "#o 1.000000 \n"
        "# 3.000000 (2)\n"
        "#o 3.000000 \n"
        "\n";
    // Only the part printed for the first point is compared; the other points are checked through
    // their lists.
    EXPECT_EQ(out.substr(0, first_point.size()), first_point);
    // Point 3's neighbours do not count it among theirs.
    EXPECT_EQ(values(lists.lists[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(values(lists.lists[1]), (std::vector<int>{0, 2}));
    EXPECT_EQ(values(lists.lists[2]), (std::vector<int>{1, 0}));
    EXPECT_TRUE(values(lists.lists[3]).empty());

    // Fewer points than 3*dim: only the distances there are are read.
    Lists two(2);
    testing::internal::CaptureStdout();
    // Here X is read as the two points (0, 1) and (3, 7). A point then has a single distance and
    // no gap to compare, and its list comes out empty.
    KIV_kNN2(two.get(), items.get(), X.data(), 2, 2);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(values(two.lists[0]).empty());
}

TEST(NicheTest, AllocationRefusesNegativeSizes) {
    KIV_KNN knn;
    try {
        // Only the number of points is negative, but the message quotes both sizes.
        KIV_KNN_alloc(&knn, -1, 2);
        ADD_FAILURE() << "no error";
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error, invalid size -1 x 2 in KNN.");
    }
}

}  // namespace
