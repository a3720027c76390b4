// A one-line progress display of an experiment on standard error, redrawn in
// place while standard error is a terminal: run r of R, evaluations (or
// seconds) of the budget, elapsed time and an estimate of the time left.
// When standard error is not a terminal nothing is ever written.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <cstdio>

struct KIV_Stop;

struct KIV_Progress {
    std::FILE* out = nullptr;  // null: the display is off
    int run = 0;
    int runs = 0;
    timeval start{};           // start of the experiment's first run
    timeval next{};            // no redraw before this time
    int width = 0;             // characters of the line on screen
    KIV_Progress() = default;
    KIV_Progress(const KIV_Progress&) = delete;
    KIV_Progress& operator=(const KIV_Progress&) = delete;
    ~KIV_Progress();           // clears the line, also on an error exit
};

// Turns the display on when `out` is a terminal (standard error in optirun).
void KIV_Progress_alloc(KIV_Progress* p, int runs, std::FILE* out);
// Run `run` (from 1) starts now; the line is cleared until the next redraw.
void KIV_Progress_run(KIV_Progress* p, int run);
// The stop tracker's state at its latest test (its `end` is the current time);
// redraws at most every tenth of a second.
void KIV_Progress_update(KIV_Progress* p, const KIV_Stop* stop);
// The line as it would be drawn, `elapsed` seconds into the experiment.
int KIV_Progress_format(char* buf, std::size_t size, const KIV_Progress* p, const KIV_Stop* stop, double elapsed);
// Clears the line; the display stays on.
void KIV_Progress_clear(KIV_Progress* p);
