/*
 * Checks dominated volume under minimisation, where a point covers the box from itself up to a
 * reference point. Points travel as flat row-major arrays, d numbers to a row, mostly drawn from
 * fixed-seed generators. The library's results are compared with hand-worked numbers or with one
 * of three slower calculators: subset sums for a dozen points at most, cell counting for integer
 * grids, and recursive slicing for larger sets. Further tests cover row masks, exclusive
 * contributions, allocation counts and the error path. The last one drives the balanced tree
 * directly and checks its links after each change.
 */
#include <kiv/lib/hv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <kiv/lib/avl.h>
#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

// Expected in the contribution array for a masked-out row, and compared exactly.
constexpr double kMaxDouble = 1.7976931348623157e308;
using Points = std::vector<double>;

// The reference supplies d, so it must not be empty, or the division would be by zero; the point
// array must hold whole rows.
double hv(const Points& pts, const std::vector<double>& ref) {
    const int d = static_cast<int>(ref.size());
    return KIV_hv2(pts.data(), static_cast<int>(pts.size()) / d, ref.data(), d);
}

// Independent value: inclusion-exclusion over every non-empty subset.
double inclusion_exclusion(const Points& pts, const std::vector<double>& ref) {
    const int d = static_cast<int>(ref.size());
    const int n = static_cast<int>(pts.size()) / d;
    double sum = 0;
    std::vector<double> corner(d);
    // Bit i of s selects row i, so n must stay below 32. The work doubles with each point: 12
    // points, the most used here, already mean 4095 subsets.
    for (unsigned s = 1; s < (1u << n); ++s) {
        // Boxes intersect in the box that starts at their componentwise maximum. Starting from
        // minus infinity lets the first selected row set the corner whatever its sign.
        std::fill(corner.begin(), corner.end(), -std::numeric_limits<double>::infinity());
        int bits = 0;
        for (int i = 0; i < n; ++i)
            if (s & (1u << i)) {
                ++bits;
                for (int k = 0; k < d; ++k) corner[k] = std::max(corner[k], pts[i * d + k]);
            }
        double v = 1;
        // Clamping makes the product zero once the corner reaches the reference in one objective.
        // Unclamped, two negative sides would multiply into a false positive volume.
        for (int k = 0; k < d; ++k) v *= std::max(0.0, ref[k] - corner[k]);
        // Odd subsets add, even ones subtract. For (1,3) and (2,2) with reference (4,4): 3 + 4,
        // minus 2 for the shared corner (2,3), gives 5.
        sum += (bits % 2 == 1) ? v : -v;
    }
    return sum;
}

// Independent value for integer points: count the unit cells of the grid
// below the reference point that some point weakly dominates.
double count_cells(const Points& pts, const std::vector<int>& ref) {
    const int d = static_cast<int>(ref.size());
    const int n = static_cast<int>(pts.size()) / d;
    // A cell is named by its lower corner, starting at the origin, so coordinates must not be
    // negative and each reference entry must be at least 1.
    std::vector<int> cell(d, 0);
    long count = 0;
    for (;;) {
        for (int i = 0; i < n; ++i) {
            bool covers = true;
            for (int k = 0; k < d && covers; ++k) covers = pts[i * d + k] <= cell[k];
            if (covers) {
                ++count;
                // Stopping at the first covering point counts a cell once, however many boxes
                // overlap there.
                break;
            }
        }
        // Advances the cell like an odometer: objective 0 steps first, and an entry that reaches
        // its reference returns to 0 and carries into the next. When the carry leaves the last
        // objective, the grid is done.
        int k = 0;
        while (k < d && ++cell[k] == ref[k]) cell[k++] = 0;
        if (k == d) break;
    }
    return static_cast<double>(count);
}

// Independent value by slicing the last objective, down to a direct sweep
// of two objectives.
double slicing(std::vector<const double*> pts, const std::vector<double>& ref, int d) {
    // The negated comparison also drops a row with NaN, since NaN is not less than anything. The
    // list is taken by value, so erasing and sorting leave the caller's order intact.
    std::erase_if(pts, [&](const double* p) {
        for (int k = 0; k < d; ++k)
            if (!(p[k] < ref[k])) return true;
        return false;
    });
    if (pts.empty()) return 0;
    std::sort(pts.begin(), pts.end(), [d](const double* a, const double* b) { return a[d - 1] < b[d - 1]; });
    // The recursion ends here, so callers must pass at least two objectives.
    if (d == 2) {
        double v = 0;
        double lowest = ref[0];
        // Going up in objective 1, each strip is as wide as the best objective 0 seen so far
        // allows. For (3,1), (2,2), (1,3) and reference (4,4) the strips are 1, 2 and 3 wide and 1
        // high: 6.
        for (std::size_t i = 0; i < pts.size(); ++i) {
            lowest = std::min(lowest, pts[i][0]);
            const double top = (i + 1 < pts.size()) ? pts[i + 1][1] : ref[1];
            v += (ref[0] - lowest) * (top - pts[i][1]);
        }
        return v;
    }
    double v = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double top = (i + 1 < pts.size()) ? pts[i + 1][d - 1] : ref[d - 1];
        // Between two neighbouring heights exactly the points sorted so far are active, so the
        // slab is their volume in d - 1 objectives times its thickness. Tied heights give empty
        // slabs, and the last row of the tie measures them together.
        if (top > pts[i][d - 1])
            v += slicing({pts.begin(), pts.begin() + static_cast<long>(i) + 1}, ref, d - 1) * (top - pts[i][d - 1]);
    }
    return v;
}

// The pointers refer into the flat array, which must outlive the call; the recursion moves
// pointers and never copies coordinates.
double slicing(const Points& flat, const std::vector<double>& ref) {
    const int d = static_cast<int>(ref.size());
    std::vector<const double*> pts;
    for (std::size_t i = 0; i < flat.size(); i += d) pts.push_back(flat.data() + i);
    return slicing(pts, ref, d);
}

void expect_close(double value, double expected) {
    // The tolerance is relative for expected values above 1 and an absolute 1e-12 below that, so
    // volumes near zero do not demand impossible precision.
    EXPECT_NEAR(value, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
}

// Random sets: uniform in the box (many dominated rows), on the positive unit
// sphere and on the simplex (mutually non-dominated).
enum class Shape { Box, Sphere, Simplex };

Points random_points(std::mt19937_64& rng, int n, int d, Shape shape) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Points pts;
    for (int i = 0; i < n; ++i) {
        std::vector<double> x(d);
        double norm = 0;
        for (int k = 0; k < d; ++k) {
            x[k] = shape == Shape::Sphere ? std::fabs(std::normal_distribution<double>()(rng)) : u(rng);
            // Turns a uniform draw into an exponential one; dividing by the sum then puts the
            // point on the simplex. The draw lies in [0, 1), so 1 - x keeps the logarithm's
            // argument above zero.
            if (shape == Shape::Simplex) x[k] = -std::log(1 - x[k]);
            norm += shape == Shape::Sphere ? x[k] * x[k] : x[k];
        }
        if (shape == Shape::Sphere) norm = std::sqrt(norm);
        for (int k = 0; k < d; ++k) pts.push_back(shape == Shape::Box ? x[k] : x[k] / norm);
    }
    return pts;
}

TEST(Hypervolume, ClosedForms) {
    // The sides are 2 - 1, 4 - 2 and 7 - 3.
    EXPECT_DOUBLE_EQ(hv({1, 2, 3}, {2, 4, 7}), 1.0 * 2 * 4);
    EXPECT_EQ(hv({1, 3, 2, 2, 3, 1}, {4, 4}), 6);
    // Each added objective is 0 in every row with reference 1, a factor of one, so the staircase's
    // 6 must survive in three and four objectives.
    EXPECT_EQ(hv({1, 3, 0, 2, 2, 0, 3, 1, 0}, {4, 4, 1}), 6);
    EXPECT_EQ(hv({1, 3, 0, 0, 2, 2, 0, 0, 3, 1, 0, 0}, {4, 4, 1, 1}), 6);
    EXPECT_EQ(hv({5, 3, 7, 4}, {10}), 7);  // one objective: ref minus the smallest value
    EXPECT_EQ(hv({}, {1, 1}), 0);
}

TEST(Hypervolume, PointsNotBetterThanTheReferenceAreLeftOut) {
    // (4, 1) touches the reference in objective 0; (0, 5) lies outside.
    EXPECT_EQ(hv({1, 3, 4, 1, 0, 5, 2, 2}, {4, 4}), 3 + 4 - 2);
    EXPECT_EQ(hv({4, 1, 0, 5}, {4, 4}), 0);
    // Each row touches the reference in a different objective, so each box is flat and the total
    // is zero.
    EXPECT_EQ(hv({2, 1, 1, 1, 2, 1, 1, 1, 4}, {2, 2, 4}), 0);
    // A coordinate that is not a number makes the row absent, not the sum.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(hv({1, nan, 2, 2}, {4, 4}), 4);
    // Nothing compares less than a NaN reference, so no row counts.
    EXPECT_EQ(hv({1, 1}, {nan, 4}), 0);
}

TEST(Hypervolume, MatchesInclusionExclusionOnSmallRandomSets) {
    std::mt19937_64 rng(12345);
    for (int d = 2; d <= 6; ++d)
        for (Shape shape : {Shape::Box, Shape::Sphere, Shape::Simplex})
            for (int rep = 0; rep < 20; ++rep) {
                const int n = 2 + rep % 11;
                Points pts = random_points(rng, n, d, shape);
                // 0.9 cuts through the unit box and leaves some rows outside; 1.1 lies beyond
                // sphere and simplex points, whose coordinates do not exceed 1.
                std::vector<double> ref(d, shape == Shape::Box ? 0.9 : 1.1);
                SCOPED_TRACE(testing::Message() << "d=" << d << " n=" << n << " rep=" << rep);
                expect_close(hv(pts, ref), inclusion_exclusion(pts, ref));
            }
}

TEST(Hypervolume, IntegerGridSetsWithTiesAreExact) {
    // Coordinates from a coarse grid tie in every objective.
    std::mt19937_64 rng(777);
    struct Case {
        int d, n, levels;
    };
    // The cell count visits levels to the power d cells, so levels shrink as d grows; the largest
    // grid is 3^7 = 2187. Volumes are therefore small integers, which doubles hold exactly, and
    // the test can ask for equality.
    const Case cases[] = {{2, 40, 6}, {3, 60, 5}, {3, 200, 8}, {4, 60, 5}, {4, 150, 4}, {5, 50, 4}, {6, 40, 3}, {7, 30, 3}};
    for (const auto& c : cases) {
        for (int rep = 0; rep < 15; ++rep) {
            std::uniform_int_distribution<int> level(0, c.levels - 1);
            Points pts;
            for (int i = 0; i < c.n * c.d; ++i) pts.push_back(level(rng));
            if (rep % 3 == 0) {
                // Keep only points on or near an anti-diagonal plane: many
                // mutually non-dominated points with ties.
                Points kept;
                for (int i = 0; i < c.n; ++i) {
                    int s = 0;
                    for (int k = 0; k < c.d; ++k) s += static_cast<int>(pts[i * c.d + k]);
                    // The target sum uses integer division: with 8 levels and 3 objectives it is 7
                    // * 3 / 2 = 10, so sums 9 to 11 stay.
                    if (std::abs(s - (c.levels - 1) * c.d / 2) <= 1)
                        kept.insert(kept.end(), pts.begin() + i * c.d, pts.begin() + (i + 1) * c.d);
                }
                pts = kept;
            }
            const std::vector<int> iref(c.d, c.levels);
            const std::vector<double> ref(c.d, c.levels);
            SCOPED_TRACE(testing::Message() << "d=" << c.d << " n=" << pts.size() / c.d << " rep=" << rep);
            EXPECT_EQ(hv(pts, ref), count_cells(pts, iref));
        }
    }
}

TEST(Hypervolume, ManyEqualValuesInTheSweptObjective) {
    // The last two objectives take only two values, so long runs of equal
    // heights meet at every recursion level.
    std::mt19937_64 rng(99);
    for (int d = 4; d <= 6; ++d) {
        std::uniform_real_distribution<double> u(0, 1);
        Points pts;
        // The last two objectives are 0.25 or 0.5, both exact in binary, so the ties are true
        // ties.
        for (int i = 0; i < 80; ++i)
            for (int k = 0; k < d; ++k) pts.push_back(k >= d - 2 ? 0.25 * (1 + (rng() % 2)) : u(rng));
        const std::vector<double> ref(d, 1.0);
        SCOPED_TRACE(d);
        expect_close(hv(pts, ref), slicing(pts, ref));
    }
}

TEST(Hypervolume, LargerRandomSetsMatchSlicing) {
    std::mt19937_64 rng(2024);
    struct Case {
        int d, n;
        Shape shape;
    };
    // These sets are far too large for subset sums. Slicing repeats its work per point at each
    // further objective, hence fewer points as d rises.
    const Case cases[] = {{3, 1500, Shape::Sphere}, {3, 1500, Shape::Box},   {3, 800, Shape::Simplex},
                          {4, 150, Shape::Sphere},  {4, 200, Shape::Simplex}, {5, 60, Shape::Sphere},
                          {5, 80, Shape::Box},      {6, 30, Shape::Simplex}};
    for (const auto& c : cases) {
        const Points pts = random_points(rng, c.n, c.d, c.shape);
        const std::vector<double> ref(c.d, 1.1);
        SCOPED_TRACE(testing::Message() << "d=" << c.d << " n=" << c.n);
        expect_close(hv(pts, ref), slicing(pts, ref));
    }
}

TEST(Hypervolume, DuplicatesDominatedRowsAndRowOrderChangeNothing) {
    std::mt19937_64 rng(5);
    for (int d = 2; d <= 5; ++d) {
        Points pts = random_points(rng, 40, d, Shape::Sphere);
        const std::vector<double> ref(d, 1.1);
        const double base = hv(pts, ref);
        Points more = pts;
        for (int i = 0; i < 40; i += 3) {
            more.insert(more.end(), pts.begin() + i * d, pts.begin() + (i + 1) * d);  // duplicate
            // Shifts reach at most 0.05, so these rows stay inside the 1.1 reference: they must
            // drop out through dominance, not through the reference test.
            for (int k = 0; k < d; ++k) more.push_back(pts[i * d + k] + 0.01 * (k + 1));  // dominated
        }
        // Reverse the row order.
        Points reversed;
        // Dominated rows and copies now come before the rows they derive from.
        for (int i = static_cast<int>(more.size()) / d - 1; i >= 0; --i)
            reversed.insert(reversed.end(), more.begin() + i * d, more.begin() + (i + 1) * d);
        SCOPED_TRACE(d);
        expect_close(hv(more, ref), base);
        expect_close(hv(reversed, ref), base);
    }
}

TEST(Hypervolume, FilterMeasuresOnlyTheSelectedRows) {
    std::mt19937_64 rng(31);
    for (int d = 2; d <= 5; ++d) {
        const Points pts = random_points(rng, 30, d, Shape::Box);
        std::vector<int> mask(30);
        Points selected;
        for (int i = 0; i < 30; ++i) {
            // Selected rows carry values from 1 to 5, because any non-zero entry must select, not
            // just 1.
            mask[i] = (rng() % 3 == 0) ? 0 : static_cast<int>(rng() % 5) + 1;
            if (mask[i] != 0) selected.insert(selected.end(), pts.begin() + i * d, pts.begin() + (i + 1) * d);
        }
        const std::vector<double> ref(d, 1.0);
        SCOPED_TRACE(d);
        // Exact equality: skipping masked rows must give the same double as passing only the
        // selected ones. A null mask, next, means all rows.
        EXPECT_EQ(hv_filter(pts.data(), mask.data(), 30, d, ref.data()), hv(selected, ref));
        EXPECT_EQ(hv_filter(pts.data(), nullptr, 30, d, ref.data()), hv(pts, ref));
    }
    const std::vector<int> none(30, 0);
    const Points pts(60, 0.5);
    const double ref[] = {1, 1};
    EXPECT_EQ(hv_filter(pts.data(), none.data(), 30, 2, ref), 0);
}

TEST(HypervolumeContribution, HandWorkedCases) {
    // Staircase with a dominated row (3, 3) and a masked-out row.
    const double data[] = {1, 3, 2, 2, 3, 1, 3, 3, 0, 0};
    int mask[] = {1, 7, 1, 1, 0};
    double contrib[5];
    const double ref[] = {4, 4};
    // Without any one of the three staircase rows the volume is 5, so each contributes 1; (3,3) is
    // covered and adds 0. The masked (0,0) would alone cover 16 if it were counted.
    EXPECT_EQ(KIV_hv2_contribution(contrib, data, mask, 5, ref, 2), 6);
    EXPECT_EQ(std::vector<double>(contrib, contrib + 5), (std::vector<double>{1, 1, 1, 0, kMaxDouble}));
    // The call writes to the caller's mask: the 7 comes back as 1.
    EXPECT_EQ(std::vector<int>(mask, mask + 5), (std::vector<int>{1, 1, 1, 1, 0}));

    // Two incomparable boxes in 3 objectives: each keeps what only it covers.
    const double two[] = {0, 1, 0, 1, 0, 0};
    int mask2[] = {1, 1};
    double c2[2];
    const double ref3[] = {2, 2, 2};
    // The boxes measure 2*1*2 and 1*2*2 and share 1*1*2 from corner (1,1,0), which leaves 2
    // exclusive to each.
    EXPECT_EQ(KIV_hv2_contribution(c2, two, mask2, 2, ref3, 3), 4 + 4 - 2);
    EXPECT_EQ(c2[0], 2);
    EXPECT_EQ(c2[1], 2);
}

TEST(HypervolumeContribution, SumsOfExclusivePartsMatchIndependentValues) {
    std::mt19937_64 rng(8);
    for (int d = 3; d <= 5; ++d) {
        const Points pts = random_points(rng, 10, d, Shape::Simplex);
        const std::vector<double> ref(d, 1.1);
        std::vector<double> contrib(10);
        std::vector<int> mask(10, 1);
        KIV_hv2_contribution(contrib.data(), pts.data(), mask.data(), 10, ref.data(), d);
        for (int i = 0; i < 10; ++i) {
            Points rest;
            for (int j = 0; j < 10; ++j)
                if (j != i) rest.insert(rest.end(), pts.begin() + j * d, pts.begin() + (j + 1) * d);
            // A row's contribution is the total minus the volume of the other nine rows.
            expect_close(contrib[i], inclusion_exclusion(pts, ref) - inclusion_exclusion(rest, ref));
        }
    }
}

TEST(Hypervolume, AllocationsDoNotGrowWithThePointCount) {
    std::mt19937_64 rng(3);
    const std::vector<double> ref(4, 1.1);
    const Points small = random_points(rng, 20, 4, Shape::Sphere);
    const Points large = random_points(rng, 400, 4, Shape::Sphere);
    // Each counter lives in its own block, and the point sets are built beforehand, so their
    // allocations stay out of the counts.
    std::size_t a, b;
    {
        kiv_test::AllocationCounter counter;
        hv(small, ref);
        a = counter.count();
    }
    {
        kiv_test::AllocationCounter counter;
        hv(large, ref);
        b = counter.count();
    }
    EXPECT_EQ(a, b);
    EXPECT_LE(a, 12u);
}

TEST(Hypervolume, ZeroObjectivesWithSeveralRowsIsAnInternalError) {
    const double data[] = {0};
    testing::internal::CaptureStderr();
    try {
        // Called directly because the hv helper would divide by the zero objective count.
        KIV_hv2(data, 2, data, 0);
        FAIL() << "no error";
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("hv.cpp:")) << err;
    EXPECT_NE(err.find(": unreachable condition! \n"), std::string::npos) << err;
    EXPECT_NE(err.find("maintainers"), std::string::npos) << err;
    // One row needs no recursion: the empty product.
    EXPECT_EQ(KIV_hv2(data, 1, data, 0), 1);
}

// The tree's in-order list and its balance after mixed insertions and
// removals, including removal of nodes with two children.
TEST(AvlTree, StaysOrderedAndBalanced) {
    std::mt19937_64 rng(17);
    constexpr int n = 300;
    std::vector<std::vector<double>> items(n);
    // The tree links these nodes by address, so the vector is sized once and must not grow.
    std::vector<avl_node> nodes(n);
    for (int i = 0; i < n; ++i) items[i] = {static_cast<double>(rng() % 50), static_cast<double>(rng() % 50)};
    auto tree = avl_alloc_tree(compare_tree_asc, nullptr);
    std::vector<int> in;
    // Returns the subtree's depth, counting null as 0 and a leaf as 1. The lambda receives itself
    // as an argument because it cannot name itself to recurse.
    auto check = [&](const avl_node* node, auto&& self) -> int {
        if (node == nullptr) return 0;
        const int l = self(node->left, self), r = self(node->right, self);
        EXPECT_EQ(avl_check_balance(node), 0);
        EXPECT_EQ(node->depth, 1 + std::max(l, r));
        if (node->left) {
            EXPECT_EQ(node->left->parent, node);
        }
        if (node->right) {
            EXPECT_EQ(node->right->parent, node);
        }
        return node->depth;
    };
    for (int step = 0; step < 2 * n; ++step) {
        // The first n steps insert about two times in three, so the tree grows with removals mixed
        // in. Later steps only remove, until fewer than two nodes remain, when an insertion
        // follows.
        const bool insert = in.empty() || (step < n && rng() % 3 != 0) || static_cast<int>(in.size()) < 2;
        if (insert && static_cast<int>(in.size()) < n) {
            int i = 0;
            while (std::find(in.begin(), in.end(), i) != in.end()) ++i;
            // Takes the lowest index not in the tree, so nodes unlinked earlier are used again.
            nodes[i].item = items[i].data();
            if (in.empty()) {
                avl_insert_top(tree.get(), &nodes[i]);
            } else {
                avl_node* t = nullptr;
                // The search yields a neighbour and the side: zero or less puts the new node
                // before it, otherwise after. An empty tree has no neighbour, hence the separate
                // top insertion.
                if (avl_search_closest(tree.get(), nodes[i].item, &t) <= 0)
                    avl_insert_before(tree.get(), t, &nodes[i]);
                else
                    avl_insert_after(tree.get(), t, &nodes[i]);
            }
            in.push_back(i);
        } else {
            const std::size_t pos = rng() % in.size();
            avl_unlink_node(tree.get(), &nodes[in[pos]]);
            in.erase(in.begin() + static_cast<long>(pos));
        }
        check(tree->top, check);
        // The linked list visits every node in tree order, head to tail.
        std::size_t count = 0;
        const avl_node* prev = nullptr;
        for (const avl_node* p = tree->head; p != nullptr; p = p->next, ++count) {
            EXPECT_EQ(p->prev, prev);
            if (prev) {
                // Strictly less: neighbours that compare as equal would fail.
                EXPECT_LT(compare_tree_asc(prev->item, p->item), 0);
            }
            prev = p;
        }
        // For an empty tree prev is still null, so the tail must be null too.
        EXPECT_EQ(tree->tail, prev);
        ASSERT_EQ(count, in.size());
    }
    // An empty tree reports 0, and the null result pointer must be tolerated there.
    EXPECT_EQ(avl_search_closest(avl_alloc_tree(compare_tree_asc, nullptr).get(), items[0].data(), nullptr), 0);
}

}  // namespace
