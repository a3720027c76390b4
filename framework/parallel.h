// Evaluation of a population's rows, on the calling thread or spread over a
// fixed set of threads. Each thread evaluates through its own copy of the
// problem record (its scratch vectors and evaluation counter; the data slot
// is shared), so only problems declared thread-safe are spread. Evaluation
// draws no random numbers: a batch gives the same values and the same count,
// whatever the number of threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <kiv/framework/common.h>

// The largest `threads` value.
inline constexpr int KIV_PARALLEL_MAX_THREADS = 1024;

struct KIV_Parallel {
    KIV_Parallel() = default;
    KIV_Parallel(const KIV_Parallel&) = delete;
    KIV_Parallel& operator=(const KIV_Parallel&) = delete;
    ~KIV_Parallel();  // KIV_Parallel_free: the helpers never outlive the record
    int threads = 1;
    std::vector<KIV_MOP> mops;          // one copy of the problem per helper thread
    std::vector<std::thread> helpers;   // threads - 1; the caller takes the first share
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::uint64_t batch = 0;            // number of the batch being handed out
    int busy = 0;                       // helpers still working on it
    bool quit = false;
    // The batch: rows [first, first + n) of pop.
    KIV_Population* pop = nullptr;
    int first = 0;
    int n = 0;
    std::vector<std::exception_ptr> errors;  // per helper, the first error of the batch
};

// Starts threads - 1 helpers, each with a copy of mop. threads = 1 starts none.
// Refuses a problem that is not thread-safe when threads > 1, and a count
// outside 1 .. KIV_PARALLEL_MAX_THREADS.
void KIV_Parallel_alloc(KIV_Parallel* par, const KIV_MOP* mop, int threads);
// Stops and joins the helpers.
void KIV_Parallel_free(KIV_Parallel* par);

// Objectives and constraint values of rows [first, first + n) of pop: through
// the problem's batch form when it has one, else row by row; on par's threads
// when par is given and has more than one. mop->feval grows by n. An error
// of any share is rethrown here once every share has ended.
void KIV_Population_evaluate(KIV_Population* pop, KIV_MOP* mop, int first, int n, KIV_Parallel* par);
