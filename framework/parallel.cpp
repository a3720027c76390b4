/*
 * Splits a block of rows into contiguous shares, one for the calling thread and one for each
 * standing helper. The caller publishes a batch under the mutex and raises its number, then works
 * share 0 while the helpers derive their own shares from their index. It waits until no helper is
 * busy, collects the evaluation counts and rethrows a stored error. The record describes a single
 * batch, so one call must end before the next begins.
 */
#include <kiv/framework/parallel.h>

#include <cstddef>

#include <kiv/lib/error.h>

namespace {

// An empty share is normal: with fewer rows than threads some shares have n = 0. G stays null for
// a problem without constraints.
void evaluate_rows(KIV_Population* pop, KIV_MOP* mop, int first, int n) {
    if (n <= 0) return;
    const auto b = static_cast<std::size_t>(first);
    double* F = pop->obj.data() + b * mop->nobj;
    double* G = mop->ncon > 0 ? pop->g.data() + b * mop->ncon : nullptr;
    const double* X = pop->var.data() + b * mop->nvar;
    if (mop->rows != nullptr) {
        mop->rows(mop, n, F, G, X);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const auto r = static_cast<std::size_t>(i);
        KIV_MOP_eval(mop, F + r * mop->nobj, G != nullptr ? G + r * mop->ncon : nullptr, X + r * mop->nvar);
    }
}

// Share k of `threads` contiguous shares of rows [first, first + n).
void share(int first, int n, int k, int threads, int* b, int* e) {
    *b = first + static_cast<int>(static_cast<long long>(n) * k / threads);
    *e = first + static_cast<int>(static_cast<long long>(n) * (k + 1) / threads);
}

void helper(KIV_Parallel* par, int k) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(par->mutex);
    for (;;) {
        // Comparing numbers, not just waking, keeps a spurious wake from repeating a batch and
        // catches one published before this wait began.
        par->wake.wait(lock, [&] { return par->quit || par->batch != seen; });
        if (par->quit) return;
        seen = par->batch;
        int b = 0, e = 0;
        // With 10 rows and 4 threads the shares are [0, 2), [2, 5), [5, 7) and [7, 10): each ends
        // where the next starts.
        share(par->first, par->n, k, par->threads, &b, &e);
        KIV_Population* pop = par->pop;
        lock.unlock();
        try {
            evaluate_rows(pop, &par->mops[static_cast<std::size_t>(k - 1)], b, e - b);
        } catch (...) {
            // An exception leaving a thread function would terminate the program, so it is parked
            // in this thread's own slot.
            par->errors[static_cast<std::size_t>(k)] = std::current_exception();
        }
        lock.lock();
        if (--par->busy == 0) par->done.notify_one();
    }
}

}  // namespace

KIV_Parallel::~KIV_Parallel() { KIV_Parallel_free(this); }

void KIV_Parallel_alloc(KIV_Parallel* par, const KIV_MOP* mop, int threads) {
    KIV_Parallel_free(par);
    if (threads < 1 || threads > KIV_PARALLEL_MAX_THREADS)
        kiv::fatalf("Error, threads must be between 1 and %d (got %d).", KIV_PARALLEL_MAX_THREADS, threads);
    if (threads > 1 && !mop->thread_safe)
        kiv::fatalf("Error, the problem %s is not declared thread-safe: threads must be 1.", mop->name.c_str());
    par->threads = threads;
    par->errors.assign(static_cast<std::size_t>(threads), nullptr);
    // Filled before any helper starts and not resized while they run, since the helpers index into
    // it.
    par->mops.assign(static_cast<std::size_t>(threads - 1), *mop);
    for (KIV_MOP& m : par->mops) m.feval = 0;  // each copy counts its own share, added after a batch
    par->quit = false;
    // Must match the 0 each new helper starts from, or it would wake for a batch nobody published.
    par->batch = 0;
    par->busy = 0;
    for (int k = 1; k < threads; ++k) par->helpers.emplace_back(helper, par, k);
}

void KIV_Parallel_free(KIV_Parallel* par) {
    {
        std::lock_guard<std::mutex> lock(par->mutex);
        par->quit = true;
    }
    par->wake.notify_all();
    for (std::thread& t : par->helpers) t.join();
    par->helpers.clear();
    par->mops.clear();
    par->errors.clear();
    par->threads = 1;
    par->quit = false;
}

void KIV_Population_evaluate(KIV_Population* pop, KIV_MOP* mop, int first, int n, KIV_Parallel* par) {
    if (par == nullptr || par->threads <= 1 || n < 2) {
        evaluate_rows(pop, mop, first, n);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(par->mutex);
        par->pop = pop;
        par->first = first;
        par->n = n;
        // Helpers with an empty share count too, as each one reports back.
        par->busy = par->threads - 1;
        for (std::exception_ptr& e : par->errors) e = nullptr;
        ++par->batch;
    }
    par->wake.notify_all();
    int b = 0, e = 0;
    share(first, n, 0, par->threads, &b, &e);
    try {
        evaluate_rows(pop, mop, b, e - b);
    } catch (...) {
        // Held back until the wait below is over: unwinding now would leave helpers writing into
        // pop.
        par->errors[0] = std::current_exception();
    }
    {
        std::unique_lock<std::mutex> lock(par->mutex);
        par->done.wait(lock, [&] { return par->busy == 0; });
    }
    for (KIV_MOP& m : par->mops) {
        mop->feval += m.feval;
        m.feval = 0;
    }
    for (const std::exception_ptr& error : par->errors)
        if (error != nullptr) std::rethrow_exception(error);
}
