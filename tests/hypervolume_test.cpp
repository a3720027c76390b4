#include <kiv/lib/hypervolume.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/hv.h>
#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/slicevol.h>
#include "tests/support/support.h"

namespace {

using Points = std::vector<double>;

// The two ways qualind and volcalc print a hypervolume: the line and the file.
std::string printed(double v) {
    char a[512];
    char b[64];
    std::snprintf(a, sizeof a, "%f", v);
    std::snprintf(b, sizeof b, "%e ", v);
    return std::string(a) + "|" + b;
}

double run(const Points& p, int d, const std::vector<double>& ref, const int* mask = nullptr) {
    const int n = static_cast<int>(p.size()) / d;
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, n, d);
    const double v = KIV_Hypervolume_run(&w, p.data(), mask, n, ref.data());
    KIV_Hypervolume_free(&w);
    return v;
}

// Exact hypervolume by inclusion-exclusion over every subset in long double
// (small sets only): the arbiter when engines disagree.
long double inclusion_exclusion(const Points& p, int d, const std::vector<double>& ref) {
    const int n = static_cast<int>(p.size()) / d;
    long double total = 0;
    for (unsigned s = 1; s < (1u << n); ++s) {
        long double vol = 1;
        for (int k = 0; k < d; ++k) {
            double worst = -KIV_MAXD;
            for (int i = 0; i < n; ++i)
                if (s & (1u << i)) worst = std::max(worst, p[i * d + k]);
            vol *= std::max(0.0L, static_cast<long double>(ref[k]) - worst);
        }
        total += (std::popcount(s) % 2 == 1) ? vol : -vol;
    }
    return total;
}

struct Case {
    const char* name;
    int d;
    Points points;
    std::vector<double> ref;
    double expected;  // exact value, NaN when only the comparison counts
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every engine: sets with ties, duplicates, dominated rows, rows on and
// outside the reference point, NaN. The printed values must equal KIV_hv2's.
TEST(Hypervolume, TableMatchesDimensionSweep) {
    const std::vector<Case> cases = {
        {"one objective", 1, {3, 1, 2, 1}, {4}, 3},
        {"2d staircase", 2, {1, 3, 2, 2, 3, 1}, {4, 4}, 6},
        {"2d duplicates and dominated", 2, {1, 3, 1, 3, 2, 2, 3, 3, 2, 2, 3, 1}, {4, 4}, 6},
        {"2d ties in both", 2, {1, 2, 1, 3, 2, 1, 3, 1}, {4, 4}, 8},
        {"2d on the reference point", 2, {4, 0, 0, 4, 1, 1}, {4, 4}, 9},
        {"2d NaN row", 2, {kNaN, 0, 1, 1}, {4, 4}, 9},
        {"2d nothing inside", 2, {5, 0, 4, 4}, {4, 4}, 0},
        {"3d corner points", 3, {0, 0, 1, 0, 1, 0, 1, 0, 0}, {2, 2, 2}, 7},
        {"3d duplicates", 3, {0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0}, {2, 2, 2}, 7},
        {"3d dominated and ties in z", 3, {0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0}, {2, 2, 2}, 5},
        {"3d on the reference point", 3, {0, 0, 2, 1, 1, 1, 2, 0, 0}, {2, 2, 2}, 1},
        {"3d equal rows only", 3, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {1, 1, 1}, 0.125},
        {"4d corner points", 4, {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}, {2, 2, 2, 2}, 15},
        {"4d duplicates and dominated", 4, {0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0}, {2, 2, 2, 2}, 14},
        {"4d ties everywhere", 4, {0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, {2, 2, 2, 2}, 9},
        {"5d corner points", 5, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}, {2, 2, 2, 2, 2}, 31},
        {"5d on the reference point", 5, {0, 0, 0, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, 1},
        {"6d dominated", 6, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0}, {2, 2, 2, 2, 2, 2}, 48},
        // Eight unit rows, a copy of one, a row they cover, a row on the reference point.
        {"8d corner points, duplicate, dominated, on the reference point", 8,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
          0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1,
          0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 2, 0, 0, 0, 0, 0},
         {2, 2, 2, 2, 2, 2, 2, 2}, 255},
        {"7d ties everywhere", 7,
         {0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0,
          1, 1, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1},
         {2, 2, 2, 2, 2, 2, 2}, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.points.size()) / c.d;
        const double v = run(c.points, c.d, c.ref);
        EXPECT_EQ(printed(v), printed(KIV_hv2(c.points.data(), n, c.ref.data(), c.d)));
        if (!std::isnan(c.expected)) {
            EXPECT_EQ(v, c.expected);
        }
    }
}

// Points with few distinct coordinates (ties, duplicates and dominated rows
// everywhere) and continuous points, 2 to 10 objectives, against KIV_hv2:
// the same printed lines in every objective count, the same double in two and
// three objectives, whose engines repeat KIV_hv2's arithmetic.
TEST(Hypervolume, RandomizedAgainstDimensionSweep) {
    std::mt19937_64 rng(13);
    for (int d = 2; d <= 10; ++d) {
        const int sets = d <= 4 ? 60 : 12;
        for (int s = 0; s < sets; ++s) {
            const bool grid = s % 2 == 0;
            const int n = d <= 4 ? 1 + static_cast<int>(rng() % 120) : 1 + static_cast<int>(rng() % (d <= 6 ? 40 : 14));
            std::uniform_real_distribution<double> u(0, 1);
            Points p(static_cast<std::size_t>(n) * d);
            for (double& x : p) x = grid ? static_cast<double>(rng() % 5) / 4.0 : u(rng);
            std::vector<double> ref(d, grid ? 1.0 : 0.9 + 0.2 * u(rng));
            std::vector<int> mask(n);
            for (int& m : mask) m = rng() % 4 != 0;
            for (const int* mk : {static_cast<const int*>(nullptr), static_cast<const int*>(mask.data())}) {
                const double v = run(p, d, ref, mk);
                const double old = mk == nullptr ? KIV_hv2(p.data(), n, ref.data(), d)
                                                 : hv_filter(p.data(), mk, n, d, ref.data());
                SCOPED_TRACE(testing::Message() << "d=" << d << " n=" << n << " set " << s);
                EXPECT_EQ(printed(v), printed(old));
                if (d <= 3)
                    EXPECT_EQ(v, old);
                else
                    EXPECT_NEAR(v, old, 1e-12 * std::max(1.0, std::fabs(old)));
            }
        }
    }
}

// Points crowded onto the front's low-dimensional faces (one or two large
// objectives, the rest near zero, with ties), as many-objective runs driven
// by weight vectors give: the divide and conquer splits them in another order
// and shares the rows the pivot leaves as they are.
TEST(Hypervolume, FrontsOnLowDimensionalFaces) {
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> u(0, 1);
    for (int d : {5, 6, 7}) {
        for (int s = 0; s < 3; ++s) {
            const int n = 40 + static_cast<int>(rng() % 30);
            Points p(static_cast<std::size_t>(n) * d);
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < d; ++k)
                    p[i * d + k] = s == 0 ? static_cast<double>(rng() % 3) / 100 : 0.02 * u(rng);
                p[i * d + static_cast<int>(rng() % d)] = 0.3 + 0.7 * u(rng);
                if (i % 2 == 0) p[i * d + static_cast<int>(rng() % d)] = 0.5 * u(rng);
            }
            const std::vector<double> ref(d, 1.1);
            const double v = run(p, d, ref);
            const double old = KIV_hv2(p.data(), n, ref.data(), d);
            SCOPED_TRACE(testing::Message() << "d=" << d << " n=" << n << " set " << s);
            EXPECT_EQ(printed(v), printed(old));
            EXPECT_NEAR(v, old, 1e-12 * std::max(1.0, std::fabs(old)));
        }
    }
}

// Seven and more objectives, where the top levels take exclusive volumes
// against limit sets and hand them to the split: crowded fronts with ties,
// grids with duplicates and dominated rows, rows on the reference point,
// against the slicing module (the dimension sweep is too slow here). The
// contributions there come from the same levels on the set without each row.
TEST(Hypervolume, ManyObjectivesAgainstSlicing) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> u(0, 1);
    for (int d : {7, 8, 9, 10, 12}) {
        for (int s = 0; s < 4; ++s) {
            const int n = (d >= 10 ? 24 : 40) + static_cast<int>(rng() % 20);
            Points p(static_cast<std::size_t>(n) * d);
            for (int i = 0; i < n; ++i) {
                double* x = &p[static_cast<std::size_t>(i) * d];
                if (s == 3) {  // a grid of three levels: ties, copies, covered rows
                    for (int k = 0; k < d; ++k) x[k] = static_cast<double>(rng() % 3) / 2.0;
                    continue;
                }
                for (int k = 0; k < d; ++k) x[k] = s == 0 ? static_cast<double>(rng() % 3) / 100 : 0.02 * u(rng);
                x[rng() % d] = s == 2 ? 0.25 * static_cast<double>(1 + rng() % 4) : 0.3 + 0.7 * u(rng);
                if (i % 2 == 0) x[rng() % d] = 0.5 * u(rng);
                if (i % 7 == 3) std::copy(x - d, x, x);  // a copy of the row before
                if (i % 11 == 5) x[rng() % d] = 1.1;      // on the reference point
            }
            const std::vector<double> ref(d, 1.1);
            KIV_HV hv;
            KIV_HV_alloc(&hv, n, d);
            const double v = run(p, d, ref);
            const double old = KIV_HV_run(&hv, p.data(), nullptr, n, ref.data());
            SCOPED_TRACE(testing::Message() << "d=" << d << " n=" << n << " set " << s);
            EXPECT_EQ(printed(v), printed(old));
            EXPECT_NEAR(v, old, 1e-12 * std::max(1.0, std::fabs(old)));
            if (d == 8 && s >= 2) {
                std::vector<double> contrib(n, -1);
                KIV_Hypervolume w;
                KIV_Hypervolume_alloc(&w, n, d);
                const double total = KIV_Hypervolume_contribution(&w, contrib.data(), p.data(), nullptr, n, ref.data());
                EXPECT_EQ(total, v);
                std::vector<int> mask(n, 1);
                for (int i = 0; i < n; ++i) {
                    mask[i] = 0;
                    EXPECT_NEAR(contrib[i], total - KIV_HV_run(&hv, p.data(), mask.data(), n, ref.data()), 1e-12)
                        << "row " << i;
                    mask[i] = 1;
                }
                KIV_Hypervolume_free(&w);
            }
            KIV_HV_free(&hv);
        }
    }
}

// More objectives than the 64 bits a limit row keeps for the filter: the
// objectives past them are compared in full, against the exact value.
TEST(Hypervolume, MoreObjectivesThanBits) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0, 0.05);
    for (int d : {64, 70}) {
        for (int s = 0; s < 3; ++s) {
            const int n = 6 + s;
            Points p(static_cast<std::size_t>(n) * d);
            for (double& x : p) x = u(rng);
            p[static_cast<std::size_t>(n - 1) * d + (d - 1)] = 0;  // best in the last objective only
            const std::vector<double> ref(d, 1.05);
            const long double exact = inclusion_exclusion(p, d, ref);
            const double v = run(p, d, ref);
            EXPECT_NEAR(static_cast<long double>(v), exact, 1e-12L * exact) << "d=" << d << " set " << s;
        }
    }
}

// Four objectives: nondominated fronts of a few hundred points (on the
// sphere, on the simplex, and the simplex's points rounded to a grid, which
// ties and duplicates them), where the staircases inside the points' boxes
// grow long and lose several steps at once.
TEST(Hypervolume, FourObjectiveFrontsAgainstDimensionSweep) {
    std::mt19937_64 rng(404);
    std::normal_distribution<double> normal;
    std::exponential_distribution<double> expo;
    std::uniform_real_distribution<double> u(0, 1);
    // Below and above the size from which the divide and conquer measures
    // four objectives; kind 3 is a cube of mostly dominated rows with some on
    // the reference point and copies.
    for (const int n : {150, 300, 450, 800, 1500}) {
        for (int kind = 0; kind < 4; ++kind) {
            Points p(static_cast<std::size_t>(n) * 4);
            for (int i = 0; i < n; ++i) {
                double* x = &p[static_cast<std::size_t>(i) * 4];
                if (kind == 3) {
                    for (int k = 0; k < 4; ++k) x[k] = std::round(u(rng) * 20) / 20;
                    if (i % 13 == 0) x[i % 4] = 1.1;
                    if (i % 17 == 1) std::copy(x - 4, x, x);
                    continue;
                }
                double norm = 0;
                for (int k = 0; k < 4; ++k) {
                    x[k] = kind == 0 ? std::fabs(normal(rng)) : expo(rng);
                    norm += kind == 0 ? x[k] * x[k] : x[k];
                }
                if (kind == 0) norm = std::sqrt(norm);
                for (int k = 0; k < 4; ++k) {
                    x[k] /= norm;
                    if (kind == 2) x[k] = std::round(x[k] * 12) / 12;
                }
            }
            const std::vector<double> ref(4, 1.1);
            const double v = run(p, 4, ref);
            const double old = KIV_hv2(p.data(), n, ref.data(), 4);
            SCOPED_TRACE(testing::Message() << "kind " << kind << " n=" << n);
            EXPECT_EQ(printed(v), printed(old));
            EXPECT_NEAR(v, old, 1e-12 * old);
        }
    }
}

// Four objectives: one point measured last in the sweep over a long
// staircase of points inside its base (the steps pile up at one end of the
// staircase's array), below it, above it and at its height in objective 2,
// with a point left and a point below it on the edges of its base.
TEST(Hypervolume, FourObjectivesLongStaircase) {
    const int m = 300;
    for (const double zq : {0.2, 0.8, 0.5}) {
        Points p;
        for (int i = 1; i < m; ++i) {
            const double t = static_cast<double>(i) / m;
            p.insert(p.end(), {0.1 + 0.8 * t, 0.9 - 0.8 * t, zq + 0.001 * (i % 7), 0.5 * t});
        }
        p.insert(p.end(), {0.05, 0.95, 0.3, 0.6});  // left of the last point's base
        p.insert(p.end(), {0.95, 0.05, 0.7, 0.7});  // below it
        p.insert(p.end(), {0.1, 0.1, 0.5, 0.9});    // measured last
        const int n = static_cast<int>(p.size()) / 4;
        const std::vector<double> ref(4, 1.0);
        const double v = run(p, 4, ref);
        const double old = KIV_hv2(p.data(), n, ref.data(), 4);
        SCOPED_TRACE(testing::Message() << "z=" << zq);
        EXPECT_EQ(printed(v), printed(old));
        EXPECT_NEAR(v, old, 1e-12 * old);
    }
}

// Exclusive contributions against their definition (total minus the
// hypervolume without the row) by KIV_hv2, with duplicates, dominated rows,
// rows outside and masked-out rows.
TEST(Hypervolume, ContributionsAreTotalMinusVolumeWithout) {
    std::mt19937_64 rng(7);
    for (int d = 1; d <= 6; ++d) {
        for (int s = 0; s < 16; ++s) {
            const int n = 1 + static_cast<int>(rng() % (d <= 3 ? 60 : 25));
            const bool grid = s % 2 == 0;
            std::uniform_real_distribution<double> u(0, 1.05);
            Points p(static_cast<std::size_t>(n) * d);
            for (double& x : p) x = grid ? static_cast<double>(rng() % 4) / 3.0 : u(rng);
            const std::vector<double> ref(d, 1.0);
            std::vector<int> mask(n);
            for (int& m : mask) m = rng() % 5 != 0;
            std::vector<double> contrib(n, -1);
            KIV_Hypervolume w;
            KIV_Hypervolume_alloc(&w, n, d);
            const double total = KIV_Hypervolume_contribution(&w, contrib.data(), p.data(), mask.data(), n, ref.data());
            SCOPED_TRACE(testing::Message() << "d=" << d << " n=" << n << " set " << s);
            EXPECT_EQ(printed(total), printed(hv_filter(p.data(), mask.data(), n, d, ref.data())));
            for (int i = 0; i < n; ++i) {
                if (mask[i] == 0) {
                    EXPECT_EQ(contrib[i], KIV_MAXD);
                    continue;
                }
                mask[i] = 0;
                const double without = hv_filter(p.data(), mask.data(), n, d, ref.data());
                mask[i] = 1;
                EXPECT_NEAR(contrib[i], total - without, 1e-12) << "row " << i;
                EXPECT_GE(contrib[i], 0.0);
                // A row that another row is at least as good as adds exactly nothing.
                for (int j = 0; j < n; ++j) {
                    if (j == i || mask[j] == 0) continue;
                    int k = 0;
                    while (k < d && p[j * d + k] <= p[i * d + k]) ++k;
                    if (k == d) {
                        EXPECT_EQ(contrib[i], 0.0) << "row " << i << " covered by row " << j;
                    }
                }
            }
            KIV_Hypervolume_free(&w);
        }
    }
}

// Three objectives, where one sweep gives the total and every contribution:
// against total minus the volume without the row (KIV_hv2_contribution) on
// the sets that bend a staircase, below and from the size where the sweep
// sorts by radix, with the total bit for bit the entry point's. One workspace
// serves every case, so no case depends on a clean one.
TEST(Hypervolume, ThreeObjectiveContributionsInOneSweep) {
    std::mt19937_64 rng(2017);
    std::uniform_real_distribution<double> u(0, 1);
    struct Case {
        const char* name;
        int n;
        void (*make)(double* x, int i, std::mt19937_64& rng);
    };
    const Case cases[] = {
        {"uniform", 300, [](double* x, int, std::mt19937_64& g) { for (int k = 0; k < 3; ++k) x[k] = (g() >> 11) * 0x1p-53; }},
        {"ties in objective 0", 2400, [](double* x, int, std::mt19937_64& g) {
             x[0] = static_cast<double>(g() % 7) / 7;
             x[1] = (g() >> 11) * 0x1p-53;
             x[2] = (g() >> 11) * 0x1p-53;
         }},
        {"ties in objective 1", 2400, [](double* x, int, std::mt19937_64& g) {
             x[0] = (g() >> 11) * 0x1p-53;
             x[1] = static_cast<double>(g() % 7) / 7;
             x[2] = (g() >> 11) * 0x1p-53;
         }},
        {"grid with duplicates", 2400, [](double* x, int, std::mt19937_64& g) {
             for (int k = 0; k < 3; ++k) x[k] = static_cast<double>(g() % 6) / 5;
         }},
        {"constant column", 2400, [](double* x, int, std::mt19937_64& g) {
             x[0] = (g() >> 11) * 0x1p-53;
             x[1] = 1 - x[0] + 0.01 * static_cast<double>(g() % 3);
             x[2] = 0.25;
         }},
        {"all rows equal", 2400, [](double* x, int, std::mt19937_64&) { x[0] = x[1] = x[2] = 0.5; }},
        {"one row", 1, [](double* x, int, std::mt19937_64&) { x[0] = 0.2, x[1] = 0.3, x[2] = 0.4; }},
        {"on and over the reference point, NaN, signed zeros", 2800, [](double* x, int i, std::mt19937_64& g) {
             for (int k = 0; k < 3; ++k) x[k] = static_cast<double>(g() % 9) / 8 - 0.125;
             if (i % 5 == 0) x[i % 3] = i % 2 == 0 ? 0.0 : -0.0;
             if (i % 13 == 0) x[i % 3] = std::numeric_limits<double>::quiet_NaN();
             if (i % 17 == 0) x[(i + 1) % 3] = 1.0;
         }},
        {"sphere with dominated rows", 2400, [](double* x, int i, std::mt19937_64& g) {
             std::normal_distribution<double> normal(0, 1);
             double norm = 0;
             for (int k = 0; k < 3; ++k) {
                 x[k] = std::fabs(normal(g));
                 norm += x[k] * x[k];
             }
             for (int k = 0; k < 3; ++k) x[k] = x[k] / std::sqrt(norm) * (i % 3 == 0 ? 1.05 : 1.0);
         }},
    };
    const int most = 2800;
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, most, 3);
    const std::vector<double> ref(3, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.n;
        Points p(static_cast<std::size_t>(n) * 3);
        for (int i = 0; i < n; ++i) c.make(p.data() + static_cast<std::size_t>(i) * 3, i, rng);
        std::vector<int> mask(n);
        for (int& m : mask) m = n == 1 || u(rng) < 0.9;
        std::vector<double> got(n, -1), want(n);
        const double total = KIV_Hypervolume_contribution(&w, got.data(), p.data(), mask.data(), n, ref.data());
        const double v = KIV_Hypervolume_run(&w, p.data(), mask.data(), n, ref.data());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(total), std::bit_cast<std::uint64_t>(v));
        // KIV_hv2 takes NaN rows as rows; here they take no part.
        std::vector<int> taking(mask);
        for (int i = 0; i < n; ++i)
            if (std::isnan(p[3 * i]) || std::isnan(p[3 * i + 1]) || std::isnan(p[3 * i + 2])) taking[i] = 0;
        const double want_total = KIV_hv2_contribution(want.data(), p.data(), taking.data(), n, ref.data(), 3);
        EXPECT_NEAR(total, want_total, 1e-12 * want_total);
        for (int i = 0; i < n; ++i) {
            if (mask[i] == 0) {
                EXPECT_EQ(got[i], KIV_MAXD) << "row " << i;
            } else if (taking[i] == 0) {
                EXPECT_EQ(got[i], 0.0) << "row " << i;
            } else {
                // The reference is a difference of two volumes near the
                // total, summed over thousands of rows: 1e-12 relative, or
                // 1e-14 of the total for the smallest contributions.
                EXPECT_NEAR(got[i], want[i], 1e-12 * std::max(want[i], 1e-2 * total)) << "row " << i;
                EXPECT_GE(got[i], 0.0);
            }
        }
    }
    KIV_Hypervolume_free(&w);
}

// Four objectives, where contributions come from each row's limit set:
// against total minus the volume without the row (the entry point's own
// runs), on sets past the sweep's limit of a few hundred rows: sphere points,
// a coarse grid (ties in every objective, duplicates, dominated rows), a
// constant column, and rows outside the reference point.
TEST(Hypervolume, FourObjectiveContributionsFromLimitSets) {
    std::mt19937_64 rng(41);
    std::normal_distribution<double> normal(0, 1);
    const char* kinds[] = {"sphere", "grid", "constant column", "outside"};
    for (const char* kind : kinds) {
        const std::string k = kind;
        const int n = 420;
        Points p(static_cast<std::size_t>(n) * 4);
        for (int i = 0; i < n; ++i) {
            double* x = p.data() + static_cast<std::size_t>(i) * 4;
            double norm = 0;
            for (int j = 0; j < 4; ++j) {
                x[j] = k == "grid" ? static_cast<double>(rng() % 5) / 4 : std::fabs(normal(rng));
                norm += x[j] * x[j];
            }
            if (k != "grid")
                for (int j = 0; j < 4; ++j) x[j] /= std::sqrt(norm);
            if (k == "constant column") x[2] = 0.5;
            if (k == "outside" && i % 9 == 0) x[i % 4] = 1.5;
        }
        const std::vector<double> ref(4, 1.1);
        KIV_Hypervolume w;
        KIV_Hypervolume_alloc(&w, n, 4);
        std::vector<double> contrib(n, -1);
        const double total = KIV_Hypervolume_contribution(&w, contrib.data(), p.data(), nullptr, n, ref.data());
        std::vector<int> mask(n, 1);
        for (int i = 0; i < n; ++i) {
            mask[i] = 0;
            const double want = total - KIV_Hypervolume_run(&w, p.data(), mask.data(), n, ref.data());
            mask[i] = 1;
            // The reference is a difference of two volumes near the total, so
            // its own last bits are the total's: 1e-12 relative, or 1e-15 of
            // the total for the smallest contributions.
            EXPECT_NEAR(contrib[i], want, 1e-12 * std::max(want, 1e-3 * total)) << kind << " row " << i;
        }
        KIV_Hypervolume_free(&w);
    }
}

// Where the sweeps and the slicing disagree in the last bits, the new engine
// stays as close to the exact value as KIV_hv2 does.
TEST(Hypervolume, AsCloseToExactAsDimensionSweep) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(0, 1);
    for (int d = 4; d <= 10; ++d) {
        for (int s = 0; s < 40; ++s) {
            const int n = 2 + static_cast<int>(rng() % 11);
            Points p(static_cast<std::size_t>(n) * d);
            for (double& x : p) x = u(rng);
            const std::vector<double> ref(d, 1.0);
            const long double exact = inclusion_exclusion(p, d, ref);
            const long double err_new = std::fabs(static_cast<long double>(run(p, d, ref)) - exact);
            const long double err_old = std::fabs(static_cast<long double>(KIV_hv2(p.data(), n, ref.data(), d)) - exact);
            EXPECT_LE(err_new, std::max(err_old * 4, 1e-15L)) << "d=" << d << " set " << s;
        }
    }
}

TEST(Hypervolume, NoAllocationAfterAlloc) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    // Four objectives twice: the sweep below a few hundred rows, the divide
    // and conquer above.
    for (const auto& [d, n] : std::vector<std::pair<int, int>>{
             {1, 300}, {2, 300}, {2, 3000}, {3, 300}, {3, 3000}, {4, 300}, {4, 400}, {5, 30}, {6, 30}, {7, 30}, {8, 30}, {9, 30}, {10, 30}}) {
        Points p(static_cast<std::size_t>(n) * d);
        for (double& x : p) x = u(rng);
        const std::vector<double> ref(d, 1.0);
        std::vector<double> contrib(n);
        KIV_Hypervolume w;
        KIV_Hypervolume_alloc(&w, n, d);
        kiv_test::AllocationCounter counter;
        const double v = KIV_Hypervolume_run(&w, p.data(), nullptr, n, ref.data());
        const double t = KIV_Hypervolume_contribution(&w, contrib.data(), p.data(), nullptr, n, ref.data());
        EXPECT_EQ(counter.count(), 0U) << "d=" << d << " n=" << n;
        EXPECT_EQ(v, t);
        KIV_Hypervolume_free(&w);
    }
}

// The workspace arrays are left unset by alloc: whatever they hold (zeros as
// a fresh page, or garbage from another run), totals and contributions are the
// same bits, so no engine reads an entry it has not written.
TEST(Hypervolume, WorkspaceContentDoesNotMatter) {
    auto fill = [](KIV_Hypervolume& w, unsigned char byte) {
        auto set = [byte](auto& v) {
            if (!v.empty()) std::memset(static_cast<void*>(v.data()), byte, v.size() * sizeof(v[0]));
        };
        set(w.points), set(w.origin), set(w.rows), set(w.rest), set(w.keys), set(w.pt), set(w.stair);
        set(w.zorder), set(w.worder), set(w.slot), set(w.zpos), set(w.sx), set(w.sy), set(w.bits);
        set(w.bits2), set(w.flags), set(w.tmp), set(w.flat3), set(w.radix);
    };
    std::mt19937_64 rng(41);
    for (int d = 1; d <= 5; ++d) {
        for (int s = 0; s < 6; ++s) {
            int n = 2 + static_cast<int>(rng() % (d <= 3 ? 400 : 60));
            if (s == 5 && (d == 2 || d == 3)) n += 2600;  // the sweep's radix sorts
            Points p(static_cast<std::size_t>(n) * d);
            for (double& x : p) x = s % 2 == 0 ? static_cast<double>(rng() % 5) / 4.0 : (rng() >> 11) * 0x1p-53;
            const std::vector<double> ref(d, 1.0);
            std::vector<int> mask(n);
            for (int& m : mask) m = rng() % 6 != 0;
            std::vector<double> c0(n), c1(n);
            KIV_Hypervolume w;
            KIV_Hypervolume_alloc(&w, n + 7, d);
            fill(w, 0);
            const double v0 = KIV_Hypervolume_run(&w, p.data(), mask.data(), n, ref.data());
            const double t0 = KIV_Hypervolume_contribution(&w, c0.data(), p.data(), mask.data(), n, ref.data());
            fill(w, 0xA5);  // NaN doubles, negative ints, wild pointers
            const double v1 = KIV_Hypervolume_run(&w, p.data(), mask.data(), n, ref.data());
            fill(w, 0xFF);
            const double t1 = KIV_Hypervolume_contribution(&w, c1.data(), p.data(), mask.data(), n, ref.data());
            SCOPED_TRACE(testing::Message() << "d=" << d << " n=" << n << " set " << s);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(v0), std::bit_cast<std::uint64_t>(v1));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(t0), std::bit_cast<std::uint64_t>(t1));
            EXPECT_EQ(0, std::memcmp(c0.data(), c1.data(), c0.size() * sizeof(double)));
            KIV_Hypervolume_free(&w);
        }
    }
}

// Five and more objectives: when the divide-and-conquer stack runs out, the
// slicing module measures the set instead, with the same printed value.
TEST(Hypervolume, SlicingTakesOverWhenTheStackRunsOut) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    for (int d : {5, 8, 10}) {
        const int n = 30;
        Points p(static_cast<std::size_t>(n) * d);
        for (double& x : p) x = u(rng);
        const std::vector<double> ref(d, 1.0);
        KIV_Hypervolume w;
        KIV_Hypervolume_alloc(&w, n, d);
        const double full = KIV_Hypervolume_run(&w, p.data(), nullptr, n, ref.data());
        // Room for three rows only; at ten objectives room for the top
        // level's limit sets, so the stack runs out one level down.
        w.arena.resize(static_cast<std::size_t>(d == 10 ? (n + 2) * (d + 1) + d : 3 * d));
        kiv_test::AllocationCounter counter;
        const double fallback = KIV_Hypervolume_run(&w, p.data(), nullptr, n, ref.data());
        EXPECT_EQ(counter.count(), 0U);
        EXPECT_EQ(printed(fallback), printed(full));
        EXPECT_EQ(printed(fallback), printed(KIV_hv2(p.data(), n, ref.data(), d)));
        KIV_Hypervolume_free(&w);
    }
}

TEST(Hypervolume, NaNReferenceAndEmptySets) {
    const Points p = {0.5, 0.5, 0.25, 0.75};
    EXPECT_EQ(run(p, 2, {kNaN, 1}), 0);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, 4, 2);
    const double ref[2] = {1, 1};
    EXPECT_EQ(KIV_Hypervolume_run(&w, p.data(), nullptr, 0, ref), 0);
    const int none[2] = {0, 0};
    EXPECT_EQ(KIV_Hypervolume_run(&w, p.data(), none, 2, ref), 0);
    KIV_Hypervolume_free(&w);
}

// qualind HV and volcalc print and store, for series in 2 to 10 objectives
// (a run with ties, duplicates, dominated rows and rows on the reference
// point, a run on a coarse grid, a continuous run), exactly what the
// dimension sweep's values print as.
TEST(Hypervolume, ProgramsPrintWhatTheDimensionSweepPrints) {
    std::mt19937_64 rng(2026);
    std::uniform_real_distribution<double> u(0, 1);
    for (int d = 2; d <= 10; ++d) {
        SCOPED_TRACE(testing::Message() << "d=" << d);
        kiv_test::TempDir dir;
        std::filesystem::create_directories(dir.path() / "res");
        const int n = d <= 5 ? 40 : 10;
        const std::vector<double> ref(d, 1.0);
        std::string qualind_out;
        std::string volcalc_lines;
        std::string stored = "# 3 1\n";
        for (int r = 1; r <= 3; ++r) {
            Points p(static_cast<std::size_t>(n) * d);
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < d; ++k) {
                    double& x = p[static_cast<std::size_t>(i) * d + k];
                    if (r == 1)  // a few levels, a copy of row 0, a row on the reference point
                        x = i == 1 ? p[k] : (i == 2 && k == 0) ? 1.0 : static_cast<double>(rng() % 3) / 3.0;
                    else
                        x = r == 2 ? static_cast<double>(rng() % 5) / 5.0 : u(rng);
                }
            std::ostringstream file;
            file << "# " << n << " " << d << "\n";
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < d; ++k) file << kiv::format("%.17g ", p[static_cast<std::size_t>(i) * d + k]);
                file << "\n";
            }
            const std::string name = kiv::format("res/P_R%.2d.pof", r);
            dir.write(name, file.str());
            const double v = KIV_hv2(p.data(), n, ref.data(), d);
            qualind_out += kiv::format("%d %s %f\n", r, name.c_str(), v);
            volcalc_lines += kiv::format("%d %f\n", r - 1, v);
            stored += kiv::format("%e \n", v);
        }
        std::vector<std::string> args = {"HV", "res/P", "3"};
        for (int k = 0; k < d; ++k) args.push_back("1");
        const auto q = kiv_test::run_program("qualind", args, dir.path());
        EXPECT_EQ(q.status, 0);
        EXPECT_EQ(q.out, qualind_out + "Data stored in res/P.hv\n");
        EXPECT_EQ(dir.read("res/P.hv"), stored);

        args.erase(args.begin());
        const auto vc = kiv_test::run_program("volcalc", args, dir.path());
        EXPECT_EQ(vc.status, 0);
        std::istringstream lines(vc.out);
        std::string line;
        std::string values;
        while (std::getline(lines, line))
            if (!line.empty() && line[0] >= '0' && line[0] <= '9') values += line + "\n";
        EXPECT_EQ(values, volcalc_lines);
        EXPECT_EQ(dir.read("res/P.hv"), stored);
    }
}

}  // namespace
