/*
 * Carries failures from the point of error to the program's exit status. The fatal functions throw
 * a FatalError, formatted ones building its text through vformat, so control never returns to
 * their caller. The exception unwinds to run_main, which prints the message, reports the category
 * to a parent process and returns 1. Ordinary messages throw nothing: they go to standard output,
 * or to the sink that the whole process shares.
 */
#include <kiv/lib/error.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include <kiv/lib/text.h>

namespace kiv {

namespace {

// Measuring uses up an argument list, so it runs on a copy and leaves args for the second pass.
// For "%d" with 42 the first pass returns 2, the string gets 2 characters and the second pass may
// write 3 bytes, the last being the terminating null. A formatting error gives an empty string.
std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

void print_message(const char* text) {
    std::fflush(stdout);
    // Empty text must stop here, since len - 1 below would wrap around.
    if (text[0] == '\0') return;
    std::fputs(text, stdout);
    const std::size_t len = std::char_traits<char>::length(text);
    if (text[len - 1] != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

const char* category_name(ErrorCategory category) {
    switch (category) {
        case ErrorCategory::file: return "file";
        case ErrorCategory::memory: return "memory";
        case ErrorCategory::value: break;
    }
    return "value";
}

void fatal(const std::string& message) { throw FatalError(message); }

void fatal(ErrorCategory category, const std::string& message) { throw FatalError(message, category); }

void fatalf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    throw FatalError(text);
}

void fatalf(ErrorCategory category, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    throw FatalError(text, category);
}

namespace {
std::atomic<MessageSink> g_sink{nullptr};
}

void set_message_sink(MessageSink sink) { g_sink.store(sink); }

void messagef(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // A single load serves both the test and the call, so a sink cleared in between by another
    // thread cannot cause a null call.
    if (const MessageSink sink = g_sink.load()) {
        const std::string text = vformat(fmt, args);
        va_end(args);
        sink(text.c_str());
        return;
    }
    std::vprintf(fmt, args);
    va_end(args);
}

void warnf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

namespace {

// Tells the parent the category through KIV_ERROR_FD (see run_main). The
// descriptor must be a pipe, so a stray value can never write into a file.
void report_category(ErrorCategory category) {
    const char* text = std::getenv("KIV_ERROR_FD");
    int fd = 0;
    if (text == nullptr || !KIV_parse_int(text, &fd) || fd < 3) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    const std::string line = std::string(category_name(category)) + "\n";
    if (write(fd, line.data(), line.size()) < 0) return;  // the parent falls back to its default
}

}  // namespace

int run_main(int (*body)(int, char**), int argc, char** argv) {
    // The handlers for failed allocations keep this value; only a FatalError replaces it.
    ErrorCategory category = ErrorCategory::memory;
    try {
        return body(argc, argv);
    } catch (const FatalError& e) {
        print_message(e.what());
        category = e.category();
    } catch (const std::bad_alloc&) {
        print_message("Error, not enough memory.");
    } catch (const std::length_error&) {
        // A container asked for more than it can ever hold: the same failure.
        print_message("Error, not enough memory.");
    }
    report_category(category);
    return 1;
}

void FileCloser::operator()(std::FILE* f) const noexcept {
    // Leaving standard output open lets the debug log own it through a FilePtr and reset that
    // freely.
    if (f != nullptr && f != stdout && f != stderr) std::fclose(f);
}

}  // namespace kiv
