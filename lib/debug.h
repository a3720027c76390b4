// The experiment's trace: numbered, time-stamped lines, flushed one by one.
#pragma once

#include <cstdio>
#include <string>

#include <kiv/lib/error.h>

struct KIV_Debug {
    int level = 0;          // recorded for the caller; the log does not consult it
    int enabled = 0;        // 0: lines are dropped (and not numbered)
    kiv::FilePtr fp;        // the log file, or standard output
    int line = 1;           // number of the next line
    std::string path;       // empty while the log writes to standard output
    char stamp[26] = {};    // time stamp of the last line
};

void KIV_Debug_alloc(KIV_Debug* dbg, int enabled, int level, const char* path);
// As KIV_Debug_alloc, writing to `fp`, a stream already open on the file `path`
// (the log owns it from here); a null fp is the error of a file that cannot be created.
void KIV_Debug_alloc_stream(KIV_Debug* dbg, int enabled, int level, const char* path, std::FILE* fp);
// A null dbg prints the message and a line feed on standard output, without number or stamp.
void KIV_Debug_printf(KIV_Debug* dbg, const char* format, ...) __attribute__((format(printf, 2, 3)));
void KIV_Debug_printv(KIV_Debug* dbg, const double* values, int n, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void KIV_Debug_rename(KIV_Debug* dbg, const char* path);
void KIV_Debug_free(KIV_Debug* dbg);
