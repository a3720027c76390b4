/*
 * Runs population evaluation through thread pools of several sizes and checks that the outcome
 * does not depend on the size. The tests share one callback, which notes its thread in a
 * mutex-guarded set, works through its record's scratch slot and throws on a negative first
 * variable. A test allocates a population and a pool for the same problem record, evaluates a
 * range of rows, then reads the objectives from the population and the evaluation count from the
 * record.
 */
#include <kiv/framework/parallel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

// f = (x0 + x1, row's scratch use), recording which threads evaluated.
std::mutex g_seen_mutex;
// Cleared before each thread count, so its size after a batch is the number of distinct threads
// that evaluated a row.
std::set<std::thread::id> g_seen;

void recorded(KIV_MOP* mop, double* f, const double* x) {
    {
        // The lock covers the insert alone; held through the sleep below, it would make the rows
        // run one at a time.
        std::lock_guard<std::mutex> lock(g_seen_mutex);
        g_seen.insert(std::this_thread::get_id());
    }
    // The record's own scratch: a shared one would mix rows of two threads.
    mop->ytmp[0] = x[0];
    // The pause between writing and reading the scratch gives another thread time to overwrite it,
    // so a shared slot would show up as a wrong f[0].
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    f[0] = mop->ytmp[0] + x[1];
    f[1] = x[0] * x[1];
    // Thrown after the objectives are written but before the count, so a failing row is not
    // counted.
    if (x[0] < 0) kiv::fatal("Error, negative row.");
    // Incremented without a lock, which is correct only while no two threads share a record.
    mop->feval += 1;
}

KIV_MOP problem(bool safe) {
    KIV_MOP mop;
    mop.name = "RECORDED";
    mop.nvar = 2;
    mop.nobj = 2;
    mop.xmin = {-1, 0};
    mop.xmax = {1, 1};
    mop.f = recorded;
    mop.ytmp.assign(1, 0.0);
    mop.thread_safe = safe;
    return mop;
}

TEST(Parallel, ValuesAndCountEqualOneThread) {
    KIV_MOP mop = problem(true);
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 20, 20);
    // Row i holds 0.02i and 0.02i + 0.01, so f[0] differs from row to row and swapped rows would
    // be noticed.
    for (int i = 0; i < pop.size * 2; ++i) pop.var[i] = 0.01 * i;
    std::vector<double> want;
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        g_seen.clear();
        KIV_Parallel par;
        KIV_Parallel_alloc(&par, &mop, threads);
        // The callback cannot produce -1 from these non-negative variables, so a -1 left
        // afterwards marks a row that was not evaluated.
        for (double& v : pop.obj) v = -1;
        mop.feval = 0;
        // First row 5, count 30: rows 5 to 34. With two objectives a row, obj[9] closes row 4 and
        // obj[70] opens row 35.
        KIV_Population_evaluate(&pop, &mop, 5, 30, &par);
        EXPECT_EQ(mop.feval, 30);
        EXPECT_EQ(pop.obj[9], -1.0);  // rows before 5 untouched
        EXPECT_EQ(pop.obj[70], -1.0);  // row 35 untouched
        // One thread comes first in the list, and its result becomes the reference for 3 and 8
        // threads.
        if (want.empty()) want = pop.obj;
        EXPECT_EQ(pop.obj, want);
        // Equality, not an upper bound: a pool in which one thread got no row fails here.
        EXPECT_EQ(static_cast<int>(g_seen.size()), threads);
        KIV_Parallel_free(&par);
        // The second free must be harmless.
        KIV_Parallel_free(&par);
    }
}

// Handing a batch to the helpers and waiting for them allocates nothing.
TEST(Parallel, BatchAllocatesNothing) {
    KIV_MOP mop = problem(true);
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 16, 16);
    KIV_Parallel par;
    KIV_Parallel_alloc(&par, &mop, 4);
    // A first batch outside the counter takes the one-time allocations, such as the nodes g_seen
    // needs for new thread ids. It still counts towards the 6 * 32 evaluations.
    KIV_Population_evaluate(&pop, &mop, 0, 32, &par);
    kiv_test::AllocationCounter counter;
    for (int k = 0; k < 5; ++k) KIV_Population_evaluate(&pop, &mop, 0, 32, &par);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(mop.feval, 6 * 32);
}

TEST(Parallel, ErrorOfAnyShareIsRethrownAfterTheBatch) {
    KIV_MOP mop = problem(true);
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 8, 0);
    for (int i = 0; i < 16; ++i) pop.var[i] = 0.1;
    pop.var[14] = -0.5;  // row 7, in the last share
    KIV_Parallel par;
    KIV_Parallel_alloc(&par, &mop, 4);
    try {
        KIV_Population_evaluate(&pop, &mop, 0, 8, &par);
        FAIL() << "no error";
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error, negative row.");
    }
    // The pool still serves the next batch.
    pop.var[14] = 0.5;
    mop.feval = 0;
    KIV_Population_evaluate(&pop, &mop, 0, 8, &par);
    EXPECT_EQ(mop.feval, 8);
}

// Each case breaks one rule only: the first has a valid count, the second a thread-safe problem.
TEST(Parallel, Refusals) {
    struct Case {
        bool safe;
        int threads;
        const char* message;
    };
    for (const Case& c : {
             Case{false, 2, "Error, the problem RECORDED is not declared thread-safe: threads must be 1."},
             Case{true, 0, "Error, threads must be between 1 and 1024 (got 0)."},
         }) {
        KIV_MOP mop = problem(c.safe);
        KIV_Parallel par;
        try {
            KIV_Parallel_alloc(&par, &mop, c.threads);
            ADD_FAILURE() << "accepted";
        } catch (const kiv::FatalError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    KIV_MOP unsafe = problem(false);
    KIV_Parallel one;
    KIV_Parallel_alloc(&one, &unsafe, 1);  // one thread needs no declaration
    EXPECT_TRUE(one.helpers.empty());
}

}  // namespace
