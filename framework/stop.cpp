/*
 * Decides when an optimisation run ends and reports why. The setters each raise one bit in flags
 * and store a limit; KIV_Stop_end is then polled, refreshes the elapsed time and tests the limits
 * whose bits are up. The evaluation count is not held here but read through a pointer into the
 * problem. KIV_Stop_alloc must come first, as it clears the limits and the progress pointer;
 * KIV_Stop_start resets counters and clock and keeps the limits.
 */
#include <kiv/framework/stop.h>

#include <cstdint>

#include <kiv/framework/common.h>
#include <kiv/framework/progress.h>
#include <kiv/lib/debug.h>

namespace {

timeval now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tv;
}

// Without a problem the count reads as 0, so a stop condition that was given no problem can still
// be tested.
std::int64_t counter(const KIV_Stop* stop) { return stop->feval != nullptr ? *stop->feval : 0; }

// The counter read as a 32-bit int, divided unsigned by the epoch length.
std::uint64_t epoch_quotient(const KIV_Stop* stop) {
    // An epoch length of 0 gives quotient 0 instead of a division by zero.
    if (stop->epoch_len == 0) return 0;
    const auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<int>(counter(stop))));
    return c / stop->epoch_len;
}

// The epoch that the stop test compares: the quotient as an int.
int epoch_of(const KIV_Stop* stop) { return static_cast<int>(epoch_quotient(stop)); }

}  // namespace

void KIV_Stop_alloc(KIV_Stop* stop, KIV_MOP* mop, KIV_Debug* dbg) {
    *stop = KIV_Stop{};
    stop->dbg = dbg;
    if (mop != nullptr) {
        stop->feval = &mop->feval;
        mop->feval = 0;
    }
    stop->start = now();
}

// Flags and limits survive, so the same conditions serve a further run; the evaluation counter in
// the problem goes back to 0 too.
void KIV_Stop_start(KIV_Stop* stop) {
    stop->epoch = 0;
    if (stop->feval != nullptr) *stop->feval = 0;
    stop->fitness = 0;
    stop->interrupt = 0;
    stop->report = 0;
    stop->sec = 0;
    stop->usec = 0;
    stop->start = now();
    stop->end = stop->start;
}

void KIV_Stop_set_feval(KIV_Stop* stop, std::uint64_t n) {
    stop->flags |= 1u;
    stop->max_feval = n;
}

void KIV_Stop_set_time(KIV_Stop* stop, std::int64_t seconds) {
    stop->flags |= 2u;
    stop->max_time = seconds;
    stop->max_time_usec = 0;
}

void KIV_Stop_set_fitness(KIV_Stop* stop, double target) {
    stop->flags |= 4u;
    stop->target = target;
}

void KIV_Stop_set_epoch(KIV_Stop* stop, int n) {
    stop->flags |= 8u;
    stop->epoch_len = static_cast<std::uint64_t>(static_cast<std::int64_t>(n));
}

void KIV_Stop_update_epoch(KIV_Stop* stop) {
    if (stop->feval == nullptr) {
        KIV_Debug_printf(stop->dbg, "Error while updating epoch in stopping condition");
        return;
    }
    stop->epoch = epoch_quotient(stop);
}

void KIV_Stop_now(KIV_Stop* stop) {
    stop->interrupt = 1;
    stop->report = 1;
    KIV_Debug_printf(stop->dbg, "Program stop now!");
}

int KIV_Stop_end(KIV_Stop* stop) {
    stop->end = now();
    stop->sec = static_cast<std::int64_t>(stop->end.tv_sec) - static_cast<std::int64_t>(stop->start.tv_sec);
    stop->usec = static_cast<std::int64_t>(stop->end.tv_usec) - static_cast<std::int64_t>(stop->start.tv_usec);
    // Borrow a second when the microseconds come out negative: from 10.9 s to 12.1 s gives 2 s and
    // -800000 us, which becomes 1 s and 200000 us.
    if (stop->usec < 0) {
        stop->sec -= 1;
        stop->usec += 1000000;
    }
    if (stop->progress != nullptr) KIV_Progress_update(stop->progress, stop);

    int answer = 0;
    if (stop->interrupt != 0) {
        KIV_Debug_printf(stop->dbg, "Program stopped: the interrupt flag is activated");
        answer = 1;
    } else {
        // The tests are not chained, so two limits reached at once are both logged. Setting
        // interrupt makes the stop permanent: later calls answer 1 by the branch above.
        if ((stop->flags & 1u) != 0 && static_cast<std::uint64_t>(counter(stop)) >= stop->max_feval) {
            stop->report = 1;
            stop->interrupt = 1;
            KIV_Debug_printf(stop->dbg,
                             "Program stopped: maximum number of objective function evaluations reached (%llu)",
                             static_cast<unsigned long long>(stop->max_feval));
            answer = 1;
        }
        // A time limit of 0 switches this test off even with its flag up.
        if ((stop->flags & 2u) != 0 && stop->max_time != 0 && stop->sec >= stop->max_time) {
            stop->report = 1;
            stop->interrupt = 1;
            KIV_Debug_printf(stop->dbg, "Program stopped: maximum execution time reached (%llds.%04lld)",
                             static_cast<long long>(stop->max_time), static_cast<long long>(stop->max_time_usec));
            answer = 1;
        }
        if ((stop->flags & 4u) != 0 && stop->fitness >= stop->target) {
            stop->report = 1;
            stop->interrupt = 1;
            KIV_Debug_printf(stop->dbg, "Program stopped: maximum fitness reached (%f)", stop->target);
            answer = 1;
        }
        // An epoch end answers 1 without setting interrupt, so the run can go on. With length 100
        // and stored epoch 1, a count of 250 gives 2 and stops once; at 299 the quotient is still
        // 2 and the answer is 0.
        if ((stop->flags & 8u) != 0) {
            const int e = epoch_of(stop);
            if (static_cast<std::uint64_t>(static_cast<std::int64_t>(e)) != stop->epoch) {
                stop->epoch = static_cast<std::uint64_t>(static_cast<std::int64_t>(e));
                stop->report = 1;
                KIV_Debug_printf(stop->dbg, "Program stopped: epoch achieved (%lld/%d)",
                                 static_cast<long long>(counter(stop)), static_cast<int>(stop->epoch_len));
                answer = 1;
            }
        }
    }

    // Clearing report prints this summary once for each stop, not on later polls.
    if (stop->report != 0) {
        KIV_Debug_printf(stop->dbg, "Real execution time: %llds.%06lld", static_cast<long long>(stop->sec),
                         static_cast<long long>(stop->usec));
        KIV_Debug_printf(stop->dbg, "Objective function evaluations: %lld", static_cast<long long>(counter(stop)));
        KIV_Debug_printf(stop->dbg, "Fitness value: %f", stop->fitness);
        stop->report = 0;
    }
    return answer;
}

void KIV_Stop_free(KIV_Stop* stop) { stop->dbg = nullptr; }
