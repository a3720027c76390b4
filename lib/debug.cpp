#include <kiv/lib/debug.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <new>
#include <sstream>
#include <utility>

#include <kiv/lib/io.h>

namespace {

constexpr const char* kStdout = "stdout";
constexpr const char* kNoTime = "time is not available";

// Local time in the log's stamp format; the fixed text when the clock or the
// conversion fails.
void get_localtime(char* stamp) {
    constexpr std::size_t kStampSize = sizeof(KIV_Debug{}.stamp);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr ||
        std::strftime(stamp, kStampSize, "%Y/%m/%d %H:%M:%S", &local) == 0) {
        std::snprintf(stamp, kStampSize, "%s", kNoTime);
    }
}

// Writes the numbered prefix of a new line; false when the line is dropped.
bool begin_line(KIV_Debug* dbg) {
    if (dbg == nullptr) return true;
    if (dbg->enabled == 0 || dbg->fp == nullptr) return false;
    get_localtime(dbg->stamp);
    std::fprintf(dbg->fp.get(), "%d|%s => ", dbg->line, dbg->stamp);
    ++dbg->line;
    return true;
}

// Keeps the log's own file name; a failed copy has its own message.
void copy_path(KIV_Debug* dbg, const char* path) {
    try {
        dbg->path = path;
    } catch (const std::bad_alloc&) {
        kiv::fatalf("Error, not enough memory in debug %s\n", path);
    }
}

std::FILE* stream_of(KIV_Debug* dbg) { return dbg == nullptr ? stdout : dbg->fp.get(); }

void end_line(std::FILE* fp) {
    std::fputc('\n', fp);
    std::fflush(fp);
}

}  // namespace

void KIV_Debug_alloc(KIV_Debug* dbg, int enabled, int level, const char* path) {
    dbg->fp.reset();
    dbg->path.clear();
    dbg->level = level;
    dbg->enabled = enabled;
    dbg->line = 1;
    if (path == nullptr || std::strcmp(path, kStdout) == 0) {
        dbg->fp.reset(stdout);
        KIV_Debug_printf(dbg, "Start of the debug");
        return;
    }
    KIV_Debug_alloc_stream(dbg, enabled, level, path, std::fopen(path, "w"));
}

void KIV_Debug_alloc_stream(KIV_Debug* dbg, int enabled, int level, const char* path, std::FILE* fp) {
    kiv::FilePtr owned(fp);
    dbg->fp.reset();
    dbg->path.clear();
    dbg->level = level;
    dbg->enabled = enabled;
    dbg->line = 1;
    if (owned == nullptr) kiv::fatalf(kiv::ErrorCategory::file, "Error to create the file %s\n", path);
    copy_path(dbg, path);
    dbg->fp = std::move(owned);
    KIV_Debug_printf(dbg, "Start of the debug");
}

void KIV_Debug_printf(KIV_Debug* dbg, const char* format, ...) {
    if (!begin_line(dbg)) return;
    std::FILE* fp = stream_of(dbg);
    va_list args;
    va_start(args, format);
    std::vfprintf(fp, format, args);
    va_end(args);
    end_line(fp);
}

void KIV_Debug_printv(KIV_Debug* dbg, const double* values, int n, const char* format, ...) {
    if (!begin_line(dbg)) return;
    std::FILE* fp = stream_of(dbg);
    va_list args;
    va_start(args, format);
    std::vfprintf(fp, format, args);
    va_end(args);
    std::fputs(" (", fp);
    for (int i = 0; i < n; ++i) std::fprintf(fp, " %f", values[i]);
    std::fputc(')', fp);
    end_line(fp);
}

namespace {

// Moves the log `from` to `to` on another filesystem, which rename cannot
// (EXDEV): its text is written whole under `to` (a temporary beside it,
// synced, renamed into place), and only then is `from` removed, so the log
// is whole under one of the two names at every moment.
bool move_across(std::FILE* fp, const std::string& from, const char* to) {
    if (std::fflush(fp) != 0) return false;
    std::ifstream in(from, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || !KIV_File_write_whole(to, text.str(), false, nullptr)) return false;
    if (std::remove(from.c_str()) != 0) {
        std::remove(to);
        return false;
    }
    return true;
}

}  // namespace

void KIV_Debug_rename(KIV_Debug* dbg, const char* path) {
    const char* to = path == nullptr ? "" : path;
    // A log on standard output has no file to move.
    bool moved = false;
    if (!dbg->path.empty() && dbg->fp != nullptr) {
        moved = std::rename(dbg->path.c_str(), to) == 0;
        if (!moved && errno == EXDEV) moved = move_across(dbg->fp.get(), dbg->path, to);
    }
    if (!moved) {
        kiv::fatalf(kiv::ErrorCategory::file, "Error in renaming the file %s by %s\n",
                    dbg->path.empty() ? kStdout : dbg->path.c_str(), to);
    }
    dbg->fp.reset();
    dbg->path.clear();
    if (std::strcmp(to, kStdout) == 0) {
        dbg->fp.reset(stdout);
        return;
    }
    // Appending keeps every line written under the old name.
    copy_path(dbg, to);
    dbg->fp.reset(std::fopen(to, "a"));
    if (dbg->fp == nullptr) kiv::fatalf(kiv::ErrorCategory::file, "Error to create the file %s\n", to);
}

void KIV_Debug_free(KIV_Debug* dbg) {
    if (dbg->fp != nullptr) KIV_Debug_printf(dbg, "End of the debug");
    // Standard output is flushed but stays open: later output of the program needs it.
    if (dbg->fp.get() == stdout) std::fflush(stdout);
    dbg->fp.reset();
    dbg->path.clear();
    dbg->path.shrink_to_fit();
}
