/*
 * Checks the multi-objective 0/1 knapsack at two levels: the instance functions called directly,
 * and the benchmark row that builds an instance from configuration keys. Objectives are minimised
 * profit left behind: each starts at the knapsack's profit sum and loses the profit of what is
 * packed, so packing nothing scores the full sums. The direct tests share a small file-based
 * instance with hand-computed results, while the drawn one is checked by replaying the generator
 * from the same seed. The row tests go through a helper that parses keys, captures output and
 * keeps a fatal error as text.
 */
#include <kiv/benchmark/knapsack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/param.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/random.h>
#include "tests/support/support.h"

namespace {

// Two knapsacks, four items. Ratios max_i p/w: item0 2, item1 3, item2 1,
// item3 3, so the order is 1, 3, 0, 2 (equal ratios by ascending index).
// Capacities 30 and 40; item 3 alone overflows knapsack 1 (weight 50).
constexpr const char* kWeights = "# 2 4\n10 10 20 20\n10 10 10 50\n";
// Row sums are 130 and 80, the objective values of an empty selection. Item 3 reaches ratio 3
// through knapsack 0 (60/20) although knapsack 1 gives just 30/50, because the larger ratio
// counts.
constexpr const char* kProfits = "# 2 4\n20 30 20 60\n20 20 10 30\n";

class Fixture : public testing::Test {
protected:
    void SetUp() override {
        dir.write("w.txt", kWeights);
        dir.write("p.txt", kProfits);
        // The generator may be null here because both files are given, so nothing has to be drawn.
        ASSERT_EQ(mallocKnapsack(&k, nullptr, 4, 2, dir.file("w.txt").c_str(), dir.file("p.txt").c_str()), 0);
    }
    void TearDown() override { freeKnapsack(&k); }
    // Sizes the result from the loaded dimension rather than the requested one, so it also fits
    // after a reload with fewer knapsacks. The comparison with the copy pins down that the repair
    // happens inside the evaluation and is not written back into x.
    std::vector<double> eval(const std::vector<double>& x) {
        std::vector<double> f(k.dimension);
        const std::vector<double> copy = x;
        knapsack(&k, f.data(), x.data());
        EXPECT_EQ(x, copy);
        return f;
    }
    kiv_test::TempDir dir;
    KIV_Knapsack k;
};

TEST_F(Fixture, InstanceFromFiles) {
    EXPECT_EQ(k.length, 4);
    EXPECT_EQ(k.dimension, 2);
    // Each capacity is half the knapsack's total weight: 60 gives 30 and 80 gives 40.
    EXPECT_EQ(k.capacities, (std::vector<double>{30, 40}));
    EXPECT_EQ(k.profitSums, (std::vector<double>{130, 80}));
    EXPECT_EQ(k.selectOrder, (std::vector<int>{1, 3, 0, 2}));
    std::vector<double> lo(4, -1), hi(4, -1);
    knapsackRange(&k, lo.data(), hi.data());
    EXPECT_EQ(lo, std::vector<double>(4, 0.0));
    EXPECT_EQ(hi, std::vector<double>(4, 1.0));
}

// Items are tried in select order and packing ends at the first one that overflows a knapsack. For
// all ones, item 1 brings the loads to 10 and 10, then item 3 would make them 30 and 60; 60
// exceeds 40, so item 1 alone counts and the result is 130 - 30 = 100 and 80 - 20 = 60.
TEST_F(Fixture, GreedyRepair) {
    struct Case {
        std::vector<double> x, f;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {130, 80}, "nothing packed"},
        {{1, 1, 1, 1}, {100, 60}, "item 3 overflows after item 1; items 0 and 2 are dropped though 0 would fit"},
        {{1, 0, 0, 1}, {130, 80}, "the first packed item overflows: neither counts"},
        {{0, 1, 1, 0}, {80, 50}, "item 2 brings knapsack 0 exactly to its capacity"},
        {{0.5, 1, 0, 0}, {100, 60}, "0.5 is not packed"},
        {{1, 1, 0, 0}, {80, 40}, "both fit"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.x), c.f) << c.why;
}

TEST_F(Fixture, ShortWeightFileLowersTheKnapsackCount) {
    // SetUp has already filled k, so that instance is released before the same struct is loaded
    // again; TearDown then frees the new one.
    freeKnapsack(&k);
    dir.write("w1.txt", "# 1 4\n10 10 20 20\n");
    dir.write("p1.txt", "# 1 4\n20 30 20 60\n");
    ASSERT_EQ(mallocKnapsack(&k, nullptr, 4, 2, dir.file("w1.txt").c_str(), dir.file("p1.txt").c_str()), 0);
    EXPECT_EQ(k.dimension, 1);
    EXPECT_EQ(k.capacities, std::vector<double>{30});
    // With one knapsack, items 1 and 3 weigh 10 + 20 and fill the capacity of 30 exactly, which
    // still fits. Item 0 then overflows and ends the packing, leaving 40.
    EXPECT_EQ(eval({1, 1, 1, 1}), std::vector<double>{130 - 30 - 60});
}

TEST(Knapsack, FileErrorsAreTheReadersMessages) {
    kiv_test::TempDir dir;
    dir.write("w.txt", kWeights);
    dir.write("p3.txt", "# 3 4\n1 1 1 1\n1 1 1 1\n1 1 1 1\n");
    dir.write("p5.txt", "# 2 5\n1 1 1 1 1\n1 1 1 1 1\n");
    // Returns an empty string when nothing is thrown, so a load that wrongly succeeds fails the
    // comparison. The weight file is valid, which makes the profit file the source of the message.
    const auto message = [&](const char* profits) {
        KIV_Knapsack k;
        try {
            mallocKnapsack(&k, nullptr, 4, 2, dir.file("w.txt").c_str(), dir.file(profits).c_str());
        } catch (const kiv::FatalError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message("p3.txt"), "Error, not enough space " + dir.file("p3.txt") + " 3 vs 2.\n");
    EXPECT_EQ(message("p5.txt"), "Error, dimension mismatch " + dir.file("p5.txt") + " (4 vs 5).\n");
}

TEST(Knapsack, DrawnInstance) {
    KIV_Rand rand;
    testing::internal::CaptureStdout();  // the generator's seed line
    KIV_Rand_alloc(&rand, nullptr, 7);
    KIV_Knapsack k;
    ASSERT_EQ(mallocKnapsack(&k, &rand, 60, 3, nullptr, nullptr), 0);
    testing::internal::GetCapturedStdout();
    // Weights then profits, knapsack by knapsack, item by item.
    KIV_Rand again;
    testing::internal::CaptureStdout();
    KIV_Rand_alloc(&again, nullptr, 7);
    testing::internal::GetCapturedStdout();
    // This loop has to run before the one for profits: both consume the same replayed stream, so
    // swapping them would compare values from different draws.
    for (std::size_t i = 0; i < k.weights.size(); ++i) ASSERT_EQ(k.weights[i], KIV_Rand_int1(&again, 10, 100)) << i;
    for (std::size_t i = 0; i < k.profits.size(); ++i) ASSERT_EQ(k.profits[i], KIV_Rand_int1(&again, 10, 100)) << i;
    for (double v : k.weights) EXPECT_TRUE(v >= 10 && v <= 100 && v == std::floor(v));
    for (int i = 0; i < 3; ++i) {
        double w = 0, p = 0;
        for (int j = 0; j < 60; ++j) {
            w += k.weights[i * 60 + j];
            p += k.profits[i * 60 + j];
        }
        // Exact comparison works because the weights are small whole numbers, whose sums and
        // halves a double represents without rounding.
        EXPECT_EQ(k.capacities[i], 0.5 * w);
        EXPECT_EQ(k.profitSums[i], p);
    }
    // Descending ratio; equal ratios by ascending index.
    const auto ratio = [&](int j) {
        double r = k.profits[j] / k.weights[j];
        for (int i = 1; i < 3; ++i) r = std::max(r, k.profits[i * 60 + j] / k.weights[i * 60 + j]);
        return r;
    };
    for (int pos = 1; pos < 60; ++pos) {
        const int a = k.selectOrder[pos - 1], b = k.selectOrder[pos];
        EXPECT_TRUE(ratio(a) > ratio(b) || (ratio(a) == ratio(b) && a < b)) << pos;
    }
    freeKnapsack(&k);
    EXPECT_TRUE(k.weights.empty() && k.selectOrder.empty() && k.capacities.empty());
    // Freeing an instance that is already empty must be accepted.
    freeKnapsack(&k);
    KIV_Rand_free(&rand);
    KIV_Rand_free(&again);
}

// ---------------------------------------------------------------------------
// The registry's KNAPSACK row

struct Configured {
    // The fatal error is caught inside the constructor so that the object is completed and its
    // destructor still runs, and so that the stdout capture ends on both paths.
    explicit Configured(const std::vector<std::pair<std::string, std::string>>& keys) {
        param.parser = std::make_unique<KIV_Parser>();
        KIV_Parser_alloc(param.parser.get(), nullptr, static_cast<int>(keys.size()));
        for (const auto& [k, v] : keys) KIV_Parser_set(param.parser.get(), k.c_str(), v.c_str());
        testing::internal::CaptureStdout();
        try {
            KIV_Benchmark_alloc(&mop, &param, "knapsack");
        } catch (const kiv::FatalError& e) {
            error = e.what();
        }
        out = testing::internal::GetCapturedStdout();
    }
    ~Configured() {
        // Also reached after a refused configuration, and after a test has already freed the
        // problem itself.
        KIV_Benchmark_free(&mop);
        KIV_Parser_free(param.parser.get());
    }
    const KIV_Knapsack* instance() const { return static_cast<const KIV_Knapsack*>(mop.data.get()); }
    KIV_Param param;
    KIV_MOP mop;
    std::string out, error;
};

TEST(KnapsackRow, DefaultsAndEvaluation) {
    // Zero asks for the row's default, here 250 items and 2 knapsacks.
    Configured c({{"nvar", "0"}, {"nobj", "0"}, {"npos", "0"}});
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.mop.name, "KNAPSACK");
    EXPECT_EQ(c.mop.nvar, 250);
    EXPECT_EQ(c.mop.nobj, 2);
    EXPECT_EQ(c.mop.coding, 0);
    EXPECT_EQ(c.mop.xmax, std::vector<double>(250, 1.0));
    EXPECT_NE(c.out.find("KIV_Rand:Setting the seed                    1"), std::string::npos) << c.out;
    std::vector<double> x(250, 0.0), f(2);
    c.mop.f(&c.mop, f.data(), x.data());
    EXPECT_EQ(c.mop.feval, 1);
    EXPECT_EQ(f, c.instance()->profitSums);
    // A weak pointer watches the instance without owning it, so it expires only if the free drops
    // the last owner.
    const std::weak_ptr<void> instance = c.mop.data;
    KIV_Benchmark_free(&c.mop);
    EXPECT_TRUE(instance.expired());
}

TEST(KnapsackRow, SeedKeyChoosesTheInstanceReproducibly) {
    // The weights are returned by value, since the problem that owns them is destroyed when the
    // lambda ends.
    const auto weights = [](const char* seed) {
        Configured c({{"nvar", "20"}, {"nobj", "3"}, {"npos", "0"}, {"knapsack_seed", seed}});
        return c.instance()->weights;
    };
    EXPECT_EQ(weights("5"), weights("5"));
    EXPECT_NE(weights("5"), weights("6"));
}

// Each problem keeps its own instance: two live side by side, and freeing one
// leaves the other evaluating as it did alone.
TEST(KnapsackRow, TwoProblemsLiveSideBySide) {
    const std::vector<double> x(20, 1.0);
    const auto alone = [&](const char* seed) {
        Configured c({{"nvar", "20"}, {"nobj", "3"}, {"npos", "0"}, {"knapsack_seed", seed}});
        std::vector<double> f(3);
        c.mop.f(&c.mop, f.data(), x.data());
        return f;
    };
    const std::vector<double> want5 = alone("5"), want6 = alone("6");
    // If both seeds gave equal objectives, the checks below could not tell one instance from the
    // other.
    ASSERT_NE(want5, want6);
    // Held by pointer so that it can be destroyed while b is still in use.
    auto a = std::make_unique<Configured>(std::vector<std::pair<std::string, std::string>>{
        {"nvar", "20"}, {"nobj", "3"}, {"npos", "0"}, {"knapsack_seed", "5"}});
    Configured b({{"nvar", "20"}, {"nobj", "3"}, {"npos", "0"}, {"knapsack_seed", "6"}});
    std::vector<double> f(3);
    a->mop.f(&a->mop, f.data(), x.data());
    EXPECT_EQ(f, want5);
    b.mop.f(&b.mop, f.data(), x.data());
    EXPECT_EQ(f, want6);
    a.reset();
    b.mop.f(&b.mop, f.data(), x.data());
    EXPECT_EQ(f, want6);
}

TEST(KnapsackRow, InstanceFromFilesSetsTheObjectiveCount) {
    kiv_test::TempDir dir;
    dir.write("w.txt", kWeights);
    dir.write("p.txt", kProfits);
    Configured c({{"nvar", "4"},
                  {"nobj", "3"},
                  {"npos", "0"},
                  {"knapsack_weights", dir.file("w.txt")},
                  {"knapsack_profits", dir.file("p.txt")}});
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.mop.nobj, 2);
    EXPECT_NE(c.out.find("Benchmark: warning, the knapsack files hold 2 knapsacks, not 3; using 2 objectives.\n"),
              std::string::npos)
        << c.out;
    EXPECT_EQ(c.out.find("KIV_Rand"), std::string::npos);  // no draw needed
    std::vector<double> f(2);
    const std::vector<double> x = {1, 1, 1, 1};
    c.mop.f(&c.mop, f.data(), x.data());
    EXPECT_EQ(f, (std::vector<double>{100, 60}));
    // The row rounds at 0.5, so the offspring of real-coded operators pack items too.
    const std::vector<double> y = {0.2, 0.5, 0.99, 0.49};
    // Items 1 and 2 are packed, at 0.5 and 0.99, which matches {0, 1, 1, 0}. Called directly, the
    // evaluation leaves an item at 0.5 out.
    c.mop.f(&c.mop, f.data(), y.data());
    EXPECT_EQ(f, (std::vector<double>{80, 50}));
    EXPECT_EQ(c.mop.feval, 2);

    Configured wide({{"nvar", "5"},
                     {"nobj", "2"},
                     {"npos", "0"},
                     {"knapsack_weights", dir.file("w.txt")},
                     {"knapsack_profits", dir.file("p.txt")}});
    EXPECT_EQ(wide.error, "Error, dimension mismatch " + dir.file("w.txt") + " (5 vs 4).\n");
    // A refused configuration leaves the problem without a name or an instance, not half filled.
    EXPECT_TRUE(wide.mop.name.empty());
    EXPECT_EQ(wide.mop.data, nullptr);
    // The refused configuration left the first problem's instance alone.
    c.mop.f(&c.mop, f.data(), x.data());
    EXPECT_EQ(f, (std::vector<double>{100, 60}));
}

}  // namespace
