/*
 * Exercises a KIV_Stop tracker by setting conditions, moving the evaluation counter or the start
 * time by hand, and reading both the answer of KIV_Stop_end and the lines it logs. The tracker
 * works on the counter in mop_ and the log in dbg_, which the fixture owns. KIV_Stop_start zeroes
 * the counter, so a case sets its limits, starts, and assigns mop_.feval last. KIV_Stop_can_end is
 * checked separately, on trackers with neither counter nor log.
 */
#include <kiv/framework/stop.h>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/lib/debug.h>
#include "tests/support/support.h"

namespace {

// A stop tracker over a problem counter, logging into a file of its own.
class StopTest : public testing::Test {
protected:
    // The log has to be set up before the tracker that is given a pointer to it. The mark is taken
    // last, so lines logged during setup do not count as fresh.
    void SetUp() override {
        path_ = dir_.file("stop.log");
        KIV_Debug_alloc(&dbg_, 1, 0, path_.c_str());
        KIV_Stop_alloc(&stop_, &mop_, &dbg_);
        KIV_Stop_start(&stop_);
        mark_ = messages().size();
    }
    void TearDown() override { KIV_Debug_free(&dbg_); }

    // Messages of the log lines, without number and time stamp.
    std::vector<std::string> messages() const {
        // The file is read anew on each call. A line such as "12 => text" yields "text", the 4
        // below being the length of the separator, and a line without it is kept whole.
        std::istringstream in(kiv_test::read_file(path_));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            const auto p = line.find(" => ");
            out.push_back(p == std::string::npos ? line : line.substr(p + 4));
        }
        return out;
    }
    // Messages logged since the last call.
    std::vector<std::string> fresh() {
        auto all = messages();
        // mark_ is how many lines have been handed out. The log may only grow, since a shorter
        // file would put the start of this range past its end.
        std::vector<std::string> out(all.begin() + static_cast<long>(mark_), all.end());
        mark_ = all.size();
        return out;
    }
    static std::string prefix(const std::string& s, std::size_t n) { return s.substr(0, n); }

    kiv_test::TempDir dir_;
    std::string path_;
    KIV_Debug dbg_;
    KIV_MOP mop_;
    KIV_Stop stop_;
    std::size_t mark_ = 0;
};

TEST_F(StopTest, EvaluationLimitFiresOnceThenInterrupts) {
    KIV_Stop_set_feval(&stop_, 1000);
    mop_.feval = 100;
    EXPECT_EQ(KIV_Stop_end(&stop_), 0);
    mop_.feval = 999;
    EXPECT_EQ(KIV_Stop_end(&stop_), 0);
    EXPECT_TRUE(fresh().empty());

    mop_.feval = 1000;
    // Reaching the limit exactly is enough. This first stop logs its cause and a three-line
    // report, and it sets the interrupt, which the next call answers with a single line.
    EXPECT_EQ(KIV_Stop_end(&stop_), 1);
    auto lines = fresh();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Program stopped: maximum number of objective function evaluations reached (1000)");
    EXPECT_EQ(prefix(lines[1], 21), "Real execution time: ");
    EXPECT_EQ(lines[2], "Objective function evaluations: 1000");
    EXPECT_EQ(lines[3], "Fitness value: 0.000000");

    EXPECT_EQ(KIV_Stop_end(&stop_), 1);
    EXPECT_EQ(fresh(), std::vector<std::string>{"Program stopped: the interrupt flag is activated"});

    // A new run clears the interrupt and the counter, and keeps the limit.
    KIV_Stop_start(&stop_);
    EXPECT_EQ(mop_.feval, 0);
    EXPECT_EQ(KIV_Stop_end(&stop_), 0);
    EXPECT_EQ(stop_.flags, 1u);
}

TEST_F(StopTest, ArmedConditionsTable) {
    // An empty optional leaves a condition unset, which differs from 0: an evaluation limit of 0
    // is met at once, a time limit of 0 is not met.
    struct Case {
        const char* what;
        std::optional<long long> feval_limit;
        std::optional<long long> time_limit;
        std::optional<double> target;
        std::int64_t counter;
        int answer;
        std::vector<std::string> first;  // the condition lines logged
    };
    const Case cases[] = {
        {"feval 0 fires at once", 0, {}, {}, 92, 1,
         {"Program stopped: maximum number of objective function evaluations reached (0)"}},
        {"negative limit never fires", -5, {}, {}, 1000000000, 0, {}},
        {"time 0 never fires", {}, 0, {}, 0, 0, {}},
        {"fitness target 0 fires", {}, {}, 0.0, 0, 1, {"Program stopped: maximum fitness reached (0.000000)"}},
        {"positive target never fires", {}, {}, 0.5, 0, 0, {}},
        {"two conditions, one report", 10, {}, -1.0, 10, 1,
         {"Program stopped: maximum number of objective function evaluations reached (10)",
          "Program stopped: maximum fitness reached (-1.000000)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Allocating again drops the limits of the previous case.
        KIV_Stop_alloc(&stop_, &mop_, &dbg_);
        // A negative limit reaches the tracker sign-extended, as from the parameter file.
        if (c.feval_limit) KIV_Stop_set_feval(&stop_, static_cast<std::uint64_t>(*c.feval_limit));
        if (c.time_limit) KIV_Stop_set_time(&stop_, *c.time_limit);
        if (c.target) KIV_Stop_set_fitness(&stop_, *c.target);
        KIV_Stop_start(&stop_);
        fresh();
        mop_.feval = c.counter;
        EXPECT_EQ(KIV_Stop_end(&stop_), c.answer);
        auto lines = fresh();
        if (c.answer == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // The time, evaluation and fitness lines follow once, however many conditions fired: two
        // conditions give 2 + 3 = 5 lines.
        ASSERT_EQ(lines.size(), c.first.size() + 3);
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(lines[i], c.first[i]);
        EXPECT_EQ(prefix(lines[c.first.size()], 21), "Real execution time: ");
    }
}

TEST_F(StopTest, TimeLimitCountsWholeSeconds) {
    KIV_Stop_set_time(&stop_, 2);
    // Moving the start back replaces waiting. The elapsed time is then 1 s plus the short time
    // since SetUp, so the limit of 2 stays unmet until the second shift.
    stop_.start.tv_sec -= 1;
    EXPECT_EQ(KIV_Stop_end(&stop_), 0);
    EXPECT_EQ(stop_.sec, 1);
    EXPECT_GE(stop_.usec, 0);
    EXPECT_LT(stop_.usec, 1000000);

    stop_.start.tv_sec -= 1;
    EXPECT_EQ(KIV_Stop_end(&stop_), 1);
    const auto lines = fresh();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Program stopped: maximum execution time reached (2s.0000)");
    EXPECT_EQ(lines[1], "Real execution time: " + std::to_string(stop_.sec) + "s." +
                            kiv::format("%06lld", static_cast<long long>(stop_.usec)));
}

TEST_F(StopTest, ElapsedTimeBorrowsFromSeconds) {
    // Started 3.5 s ago on a microsecond clock: the borrow keeps usec in range.
    timeval now{};
    gettimeofday(&now, nullptr);
    stop_.start.tv_sec = now.tv_sec - 3;
    // With now at 200000 us the start becomes 700000 us, four whole seconds back, and the
    // subtraction has to borrow. With now at 700000 us it becomes 200000 us, three seconds back,
    // and needs no borrow.
    stop_.start.tv_usec = now.tv_usec >= 500000 ? now.tv_usec - 500000 : now.tv_usec + 500000;
    if (now.tv_usec < 500000) stop_.start.tv_sec -= 1;
    KIV_Stop_end(&stop_);
    EXPECT_EQ(stop_.sec, 3);
    EXPECT_GE(stop_.usec, 500000);
    EXPECT_LT(stop_.usec, 1000000);
}

TEST_F(StopTest, EpochsAnswerOncePerEpochWithoutInterrupt) {
    KIV_Stop_set_epoch(&stop_, 100);
    mop_.feval = 99;
    EXPECT_EQ(KIV_Stop_end(&stop_), 0);
    mop_.feval = 250;
    // 250 has passed both 100 and 200, yet gives one answer. The interrupt stays 0, so the next
    // call at the same count returns 0 and the run can go on.
    EXPECT_EQ(KIV_Stop_end(&stop_), 1);
    EXPECT_EQ(stop_.interrupt, 0);
    EXPECT_EQ(fresh().front(), "Program stopped: epoch achieved (250/100)");
    EXPECT_EQ(KIV_Stop_end(&stop_), 0);

    KIV_Stop_update_epoch(&stop_);
    EXPECT_EQ(stop_.epoch, 2u);
    // The update keeps the whole unsigned quotient of the counter read as an
    // int: 2^31 evaluations read as -2^31, i.e. 2^64 - 2^31, divided by 3.
    KIV_Stop_set_epoch(&stop_, 3);
    mop_.feval = 2147483648LL;
    KIV_Stop_update_epoch(&stop_);
    // The dividend is 18446744071562067968, and the remainder of 2 is dropped.
    EXPECT_EQ(stop_.epoch, 6148914690520689322ULL);
    KIV_Stop bare;
    // Without a counter the update logs an error instead of storing an epoch. bare shares dbg_, so
    // fresh sees its lines.
    KIV_Stop_alloc(&bare, nullptr, &dbg_);
    fresh();
    KIV_Stop_update_epoch(&bare);
    EXPECT_EQ(fresh(), std::vector<std::string>{"Error while updating epoch in stopping condition"});
}

TEST_F(StopTest, StopNowInterruptsWithReport) {
    // This logs a line of its own at once. The next KIV_Stop_end adds its cause and the three
    // report lines, five in all.
    KIV_Stop_now(&stop_);
    EXPECT_EQ(KIV_Stop_end(&stop_), 1);
    const auto lines = fresh();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Program stop now!");
    EXPECT_EQ(lines[1], "Program stopped: the interrupt flag is activated");
    EXPECT_EQ(lines[3], "Objective function evaluations: 0");
}

// Whether the set conditions can ever end a run, as the driver checks it
// before the first run.
TEST(StopCanEnd, ConditionsThatCanFire) {
    struct Case {
        const char* what;
        std::optional<long long> feval;
        std::optional<long long> time;
        std::optional<double> target;
        bool computed;  // the algorithm computes the fitness
        bool can_end;
    };
    // A time of -2 is below any elapsed time, so it can end a run. A target is held against a
    // fitness of 0 unless computed is true, so 0.5 can end the run in one case and not in the
    // other.
    const Case cases[] = {
        {"nothing set", {}, {}, {}, false, false},
        {"feval 0 fires after the first evaluations", 0, {}, {}, false, true},
        {"positive feval", 1000, {}, {}, false, true},
        {"negative feval is beyond every counter", -1, {}, {}, false, false},
        {"time 0 means no limit", {}, 0, {}, false, false},
        {"positive time", {}, 5, {}, false, true},
        {"negative time is met at once", {}, -2, {}, false, true},
        {"target above the never-updated fitness", {}, {}, 0.5, false, false},
        {"target of at most the fitness 0", {}, {}, 0.0, false, true},
        {"target met when the algorithm computes it", {}, {}, 0.5, true, true},
        {"none of three can fire", -3, 0, 2.0, false, false},
    };
    for (const Case& c : cases) {
        KIV_Stop stop;
        // The answer depends on the set conditions and the computed flag, so neither counter nor
        // log is needed and the tracker is not started.
        KIV_Stop_alloc(&stop, nullptr, nullptr);
        // -1 becomes 2^64 - 1 as an unsigned limit.
        if (c.feval) KIV_Stop_set_feval(&stop, static_cast<std::uint64_t>(*c.feval));
        if (c.time) KIV_Stop_set_time(&stop, *c.time);
        if (c.target) KIV_Stop_set_fitness(&stop, *c.target);
        EXPECT_EQ(KIV_Stop_can_end(&stop, c.computed), c.can_end) << c.what;
    }
}

}  // namespace
