/*
 * Checks the attainment surfaces and the differences between two experiments, on small examples
 * solved by hand and on random runs against a slow reference that follows the definition. The
 * reference lists a grid of candidate points and counts for each how many runs reach it, smaller
 * values being better. Those counts give the minimal points of every level, or the difference
 * expected at a point. Fixed seeds make the random cases repeatable with a given standard library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/eaf.h>
#include <kiv/lib/error.h>

namespace {

// Owns the data that a KIV_EAFInput merely points to. Row i takes nobj values in points and its
// zero-based run number in run, so the two vectors must grow together.
struct Runs {
    int nobj = 2;
    int nruns = 0;
    std::vector<double> points;
    std::vector<int> run;

    // The result holds raw pointers into this object, which must therefore outlive it and keep its
    // vectors unchanged while it is in use.
    KIV_EAFInput input() const {
        KIV_EAFInput in;
        in.points = points.data();
        in.run = run.data();
        in.n = static_cast<int>(run.size());
        in.nobj = nobj;
        in.nruns = nruns;
        return in;
    }
    const double* row(int i) const { return &points[static_cast<std::size_t>(i) * nobj]; }
};

// Runs of 1..max_points points on a grid of `grid` values per objective (grid
// 0: continuous values), so that ties and duplicates are common.
Runs random_runs(std::mt19937& gen, int nobj, int nruns, int max_points, int grid) {
    Runs r;
    r.nobj = nobj;
    r.nruns = nruns;
    // The upper bound is held at 0 for continuous data, because a distribution from 0 to -1 would
    // be invalid.
    std::uniform_int_distribution<int> count(1, max_points), cell(0, grid > 0 ? grid - 1 : 0);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < nruns; ++k) {
        // At least one point per run, so no run number below nruns goes unused.
        const int n = count(gen);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < nobj; ++j) r.points.push_back(grid > 0 ? cell(gen) : unit(gen));
            r.run.push_back(k);
        }
    }
    return r;
}

// Every combination of the values that occur in each objective: the corners
// of the attainment surfaces and of the difference regions are among them.
std::vector<std::vector<double>> candidates(const Runs& a, const Runs* b) {
    std::vector<std::vector<double>> values(a.nobj);
    // For a difference the values of both experiments are needed, since an edge of a region can
    // come from either one.
    for (const Runs* r : {&a, b}) {
        if (r == nullptr) continue;
        for (std::size_t i = 0; i < r->run.size(); ++i)
            for (int k = 0; k < r->nobj; ++k) values[k].push_back(r->row(static_cast<int>(i))[k]);
    }
    // Sorting has to come first, as unique removes only neighbouring duplicates. A repeated value
    // would also spoil the index arithmetic in brute_surfaces.
    for (auto& v : values) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    // The product starts from one empty prefix; an empty list would stay empty. Each pass extends
    // every prefix by every value, so {1, 2} and {5, 6} give (1, 5), (1, 6), (2, 5), (2, 6).
    std::vector<std::vector<double>> out{{}};
    for (int k = 0; k < a.nobj; ++k) {
        std::vector<std::vector<double>> grown;
        for (const auto& head : out)
            for (const double v : values[k]) {
                grown.push_back(head);
                grown.back().push_back(v);
            }
        out.swap(grown);
    }
    return out;
}

// A run attains z when one of its points is no larger than z in every objective. Flags are kept
// per run, not per point, so a run with several such points counts once.
int attaining_runs(const Runs& r, const std::vector<double>& z) {
    std::vector<char> hit(r.nruns, 0);
    for (std::size_t i = 0; i < r.run.size(); ++i) {
        bool le = true;
        for (int k = 0; k < r.nobj; ++k) le = le && r.row(static_cast<int>(i))[k] <= z[k];
        if (le) hit[r.run[i]] = 1;
    }
    return static_cast<int>(std::count(hit.begin(), hit.end(), 1));
}

// For every level t = 1 .. nruns, the minimal candidates attained by at least
// t runs, sorted. The attained region is an up-set, so a candidate is minimal
// when lowering any one objective to the next smaller candidate value leaves it.
std::vector<std::vector<std::vector<double>>> brute_surfaces(const Runs& r) {
    const auto grid = candidates(r, nullptr);  // the last objective varies fastest
    std::vector<std::size_t> size(r.nobj, 0), stride(r.nobj, 1);
    for (int k = 0; k < r.nobj; ++k) {
        std::vector<double> v;
        for (const auto& z : grid) v.push_back(z[k]);
        std::sort(v.begin(), v.end());
        // The number of distinct values in objective k, which is the extent of the grid in that
        // direction.
        size[k] = static_cast<std::size_t>(std::unique(v.begin(), v.end()) - v.begin());
    }
    // Strides turn a flat index into grid positions: with sizes 3 and 4 they are 4 and 1, so index
    // 6 stands for positions 1 and 2.
    for (int k = r.nobj - 2; k >= 0; --k) stride[k] = stride[k + 1] * size[k + 1];
    std::vector<int> count(grid.size());
    // The counts do not depend on the level, so they are computed once and reused for every t.
    for (std::size_t g = 0; g < grid.size(); ++g) count[g] = attaining_runs(r, grid[g]);
    std::vector<std::vector<std::vector<double>>> out(r.nruns);
    for (int t = 1; t <= r.nruns; ++t) {
        for (std::size_t g = 0; g < grid.size(); ++g) {
            if (count[g] < t) continue;
            // Dividing by the stride and taking the remainder recovers the position in objective
            // k. At position 0 there is no smaller value to try. In the grid of 3 by 4, index 6 is
            // compared with its neighbours 2 and 5.
            bool lowest = true;
            for (int k = 0; k < r.nobj; ++k)
                if ((g / stride[k]) % size[k] > 0 && count[g - stride[k]] >= t) lowest = false;
            if (lowest) out[t - 1].push_back(grid[g]);
        }
        std::sort(out[t - 1].begin(), out[t - 1].end());
    }
    return out;
}

std::vector<std::vector<double>> rows_of(const std::vector<double>& flat, int cols) {
    std::vector<std::vector<double>> out;
    // The length of flat must be a multiple of cols, or the last row would reach past its end.
    for (std::size_t i = 0; i < flat.size(); i += cols) out.emplace_back(flat.begin() + i, flat.begin() + i + cols);
    return out;
}

TEST(EAF, LevelsRoundUpAndStartAtOneRun) {
    struct Case {
        int percent, runs, expected;
    };
    // The share is rounded up: 25% of 30 is 7.5 and needs 8 runs. Exact results must not be
    // raised, so 1% of 200 stays 2, and 0% still asks for one run.
    for (const Case& c : {Case{0, 30, 1}, Case{25, 30, 8}, Case{50, 30, 15}, Case{75, 30, 23}, Case{100, 30, 30},
                          Case{50, 1, 1}, Case{50, 3, 2}, Case{1, 200, 2}, Case{100, 1, 1}}) {
        EXPECT_EQ(KIV_EAF_runs_for_level(c.percent, c.runs), c.expected) << c.percent << "% of " << c.runs;
    }
}

TEST(EAF, SurfacesOfAHandExample) {
    Runs r;
    r.nruns = 3;
    r.points = {1, 3, 3, 1, 2, 2, 3, 3};
    // Run 0 owns the first two points, (1, 3) and (3, 1), run 1 owns (2, 2) and run 2 owns (3, 3).
    r.run = {0, 0, 1, 2};
    std::vector<std::vector<double>> out;
    const int levels[] = {1, 2, 3};
    KIV_EAF_surfaces(&out, r.input(), levels);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (std::vector<double>{1, 3, 2, 2, 3, 1}));
    // Two runs reach (2, 3): run 0 through (1, 3) and run 1 through (2, 2). By symmetry the same
    // holds for (3, 2).
    EXPECT_EQ(out[1], (std::vector<double>{2, 3, 3, 2}));
    EXPECT_EQ(out[2], (std::vector<double>{3, 3}));
}

TEST(EAF, SurfacesMatchBruteForceOnRandomRuns) {
    std::mt19937 gen(2027);
    struct Case {
        // Grid 0 asks for continuous values. The reference grows with the product of the distinct
        // values, up to 32 * 32 * 32 candidates for 4 runs of 8 points in 3-D, which is why such
        // cases are kept small.
        int nobj, min_runs, max_runs, max_points, grid, trials;
    };
    // Over 64 runs the runs' best values are counted in a tree instead of a
    // sorted array: both are checked.
    for (const Case& c : {Case{2, 1, 6, 8, 4, 300}, Case{2, 1, 8, 30, 0, 60}, Case{2, 65, 90, 4, 6, 20}, Case{2, 65, 80, 3, 0, 5},
                          Case{3, 1, 5, 7, 3, 300}, Case{3, 1, 4, 8, 0, 30}, Case{3, 65, 80, 2, 3, 10}, Case{3, 65, 70, 1, 0, 2}}) {
        for (int trial = 0; trial < c.trials; ++trial) {
            const int nruns = std::uniform_int_distribution<int>(c.min_runs, c.max_runs)(gen);
            const Runs r = random_runs(gen, c.nobj, nruns, c.max_points, c.grid);
            std::vector<int> levels(nruns);
            // All levels are requested in ascending order, so out[t - 1] belongs to level t, as in
            // the reference.
            for (int t = 0; t < nruns; ++t) levels[t] = t + 1;
            std::vector<std::vector<double>> out;
            KIV_EAF_surfaces(&out, r.input(), levels);
            const auto expected = brute_surfaces(r);
            for (int t = 1; t <= nruns; ++t) {
                SCOPED_TRACE("nobj " + std::to_string(c.nobj) + " trial " + std::to_string(trial) + " level " +
                             std::to_string(t));
                auto got = rows_of(out[t - 1], c.nobj);
                // The order the surfaces come in: by the first objective in 2-D,
                // by the third and then the first in 3-D.
                EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [&](const auto& x, const auto& y) {
                    return c.nobj == 2 ? x[0] < y[0] : (x[2] < y[2] || (x[2] == y[2] && x[0] < y[0]));
                }));
                // The returned order has been checked by now; sorting brings both sides into the
                // same lexicographic order.
                std::sort(got.begin(), got.end());
                // Exact equality is possible because the coordinates of a surface are input
                // values, not results of arithmetic.
                ASSERT_EQ(got, expected[t - 1]);
            }
        }
    }
}

TEST(EAF, DifferenceMatchesBruteForceOnRandomRuns) {
    std::mt19937 gen(99);
    struct Case {
        int nobj, max_runs, max_points, grid, trials;
    };
    for (const Case& c : {Case{2, 5, 8, 4, 300}, Case{2, 4, 12, 0, 40}, Case{3, 4, 6, 3, 200}, Case{3, 3, 5, 0, 20}}) {
        for (int trial = 0; trial < c.trials; ++trial) {
            std::uniform_int_distribution<int> runs(1, c.max_runs);
            const Runs a = random_runs(gen, c.nobj, runs(gen), c.max_points, c.grid);
            const Runs b = random_runs(gen, c.nobj, runs(gen), c.max_points, c.grid);
            std::vector<double> flat;
            KIV_EAF_diff(&flat, a.input(), b.input());
            // A region is a lower corner, an upper corner and the difference, which makes 5
            // columns in 2-D and 7 in 3-D.
            const int cols = 2 * c.nobj + 1;
            // rows_of depends on this, so the test must not go on if it fails.
            ASSERT_EQ(flat.size() % cols, 0u);
            const auto boxes = rows_of(flat, cols);
            SCOPED_TRACE("nobj " + std::to_string(c.nobj) + " trial " + std::to_string(trial));
            EXPECT_TRUE(std::is_sorted(boxes.begin(), boxes.end()));
            // Each candidate lies in exactly one region when the EAFs differ
            // there, with that difference, and in none where they agree.
            for (const auto& z : candidates(a, &b)) {
                // The difference is taken over the common denominator. The products are whole
                // numbers, so equal shares such as 1 of 2 and 2 of 4 give exactly 0, and the test
                // for a missing region below can compare with 0.
                const double d = (static_cast<double>(attaining_runs(a, z)) * b.nruns -
                                  static_cast<double>(attaining_runs(b, z)) * a.nruns) /
                                 (static_cast<double>(a.nruns) * b.nruns);
                int inside = 0;
                for (const auto& box : boxes) {
                    bool in = true;
                    // A region includes its lower corner and excludes its upper one, so a
                    // candidate on the border of two touching regions belongs to one of them only.
                    for (int k = 0; k < c.nobj; ++k) in = in && box[k] <= z[k] && z[k] < box[c.nobj + k];
                    if (!in) continue;
                    ++inside;
                    EXPECT_DOUBLE_EQ(box[2 * c.nobj], d);
                }
                // More than one hit means overlapping regions; a hit where d is 0 means a region
                // that should not exist.
                ASSERT_EQ(inside, d != 0 ? 1 : 0) << "at " << z[0] << " " << z[1];
            }
        }
    }
}

TEST(EAF, DifferenceOfAHandExample) {
    // A: one run at (1, 1); B: two runs, (2, 0) and (0, 2).
    Runs a, b;
    a.nruns = 1;
    a.points = {1, 1};
    a.run = {0};
    b.nruns = 2;
    b.points = {2, 0, 0, 2};
    b.run = {0, 1};
    std::vector<double> regions;
    KIV_EAF_diff(&regions, a.input(), b.input());
    // A region is open to infinity where no further point changes the counts.
    const double inf = std::numeric_limits<double>::infinity();
    // From (0, 2) up to 1 in the first objective only one run of B has arrived, so the difference
    // is 0 - 1/2 = -0.5. Between (1, 1) and (2, 2) only A has, which gives 1. From (2, 2) onwards
    // all runs have arrived, and no region is listed.
    EXPECT_EQ(regions, (std::vector<double>{0, 2, 1, inf, -0.5,  //
                                            1, 1, 2, 2, 1,       //
                                            1, 2, 2, inf, 0.5,   //
                                            2, 0, inf, 1, -0.5,  //
                                            2, 1, inf, 2, 0.5}));
    // The same experiment twice: no region.
    KIV_EAF_diff(&regions, b.input(), b.input());
    // The vector still held the five regions from before, so this also shows that old contents are
    // discarded.
    EXPECT_TRUE(regions.empty());
}

TEST(EAF, RefusesWhatItCannotMeasure) {
    Runs r;
    r.nruns = 2;
    r.points = {1, 2, 2, 1};
    r.run = {0, 1};
    std::vector<std::vector<double>> out;
    const int two[] = {2}, three[] = {3};
    // Turns the outcome into text, so a call that fails to refuse shows up as a mismatch with "no
    // error" in it.
    auto message = [](auto fn) {
        try {
            fn();
        } catch (const kiv::FatalError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { KIV_EAF_surfaces(&out, r.input(), three); }),
              "Error, attainment level 3 is outside 1 .. 2 runs.");
    Runs wide = r;
    // Two rows of 4 objectives would need 8 values and only 4 exist, so the refusal must come
    // before the points are read.
    wide.nobj = 4;
    EXPECT_EQ(message([&] { KIV_EAF_surfaces(&out, wide.input(), two); }),
              "Error, the attainment function takes 2 or 3 objectives, not 4.");
    Runs nan = r;
    // Value 3 with two objectives per row is the second value of row 1, counted from zero as in
    // the message.
    nan.points[3] = std::nan("");
    EXPECT_EQ(message([&] { KIV_EAF_surfaces(&out, nan.input(), two); }),
              "Error, row 1 of the runs holds a value that is not a finite number.");
    std::vector<double> regions;
    Runs three_obj;
    three_obj.nobj = 3;
    three_obj.nruns = 1;
    three_obj.points = {1, 1, 1};
    three_obj.run = {0};
    // Each input is valid by itself; only the pair is refused, because the objective counts
    // differ.
    EXPECT_EQ(message([&] { KIV_EAF_diff(&regions, r.input(), three_obj.input()); }),
              "Error, the experiments have 2 and 3 objectives.");
}

}  // namespace
