// When a run ends: evaluations, wall-clock time, fitness target, interrupt.
#pragma once

#include <sys/time.h>

#include <cstdint>

struct KIV_Debug;
struct KIV_MOP;
struct KIV_Progress;

struct KIV_Stop {
    unsigned flags = 0;                 // 1 feval, 2 time, 4 fitness, 8 epochs
    std::int64_t* feval = nullptr;      // the problem's evaluation counter
    std::uint64_t max_feval = 0;
    std::uint64_t epoch = 0;
    std::uint64_t epoch_len = 0;
    timeval start{};
    timeval end{};
    std::int64_t sec = 0;
    std::int64_t usec = 0;
    std::int64_t max_time = 0;
    std::int64_t max_time_usec = 0;
    double fitness = 0;
    double target = 0;
    int interrupt = 0;
    int report = 0;
    KIV_Debug* dbg = nullptr;
    KIV_Progress* progress = nullptr;   // told of every test when set
};

void KIV_Stop_alloc(KIV_Stop* stop, KIV_MOP* mop, KIV_Debug* dbg);
void KIV_Stop_start(KIV_Stop* stop);
void KIV_Stop_set_feval(KIV_Stop* stop, std::uint64_t n);
void KIV_Stop_set_time(KIV_Stop* stop, std::int64_t seconds);
void KIV_Stop_set_fitness(KIV_Stop* stop, double target);
void KIV_Stop_set_epoch(KIV_Stop* stop, int n);
void KIV_Stop_update_epoch(KIV_Stop* stop);
void KIV_Stop_now(KIV_Stop* stop);
int KIV_Stop_end(KIV_Stop* stop);
void KIV_Stop_free(KIV_Stop* stop);
