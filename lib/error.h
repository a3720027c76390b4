// Fatal errors: library code reports an error with its exact text and the
// program ends with status 1. The text travels in an exception so that every
// owner on the way out releases what it holds; each program's main() catches
// it through kiv::run_main, prints the text on standard output and returns 1.
#pragma once

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace kiv {

// What a fatal error is about, for callers that react by kind (the Python
// module raises OSError for `file` and ValueError otherwise).
enum class ErrorCategory {
    value,   // a value, an argument or the contents of an input
    file,    // a file or directory that cannot be opened, created, written or renamed
    memory,  // the heap is exhausted
};

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message, ErrorCategory category = ErrorCategory::value)
        : std::runtime_error(message), category_(category) {}
    ErrorCategory category() const noexcept { return category_; }

private:
    ErrorCategory category_;
};

// The category's name: "value", "file" or "memory".
const char* category_name(ErrorCategory category);

// Ends the program with `message` printed exactly (a line feed is added when
// the text does not end with one). An empty message prints nothing: used when
// the text has already gone to a log. Without a category the error is about
// a value.
[[noreturn]] void fatal(const std::string& message);
[[noreturn]] void fatal(ErrorCategory category, const std::string& message);
[[noreturn]] void fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatalf(ErrorCategory category, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Runs `fn`, which sets up a module's own working memory; an exhausted heap
// (or a size beyond what a container holds) is the fatal error
// "Error, not enough memory in NAME.".
template <typename Fn>
void working_memory(const char* name, Fn&& fn) {
    try {
        fn();
    } catch (const std::bad_alloc&) {
        fatalf(ErrorCategory::memory, "Error, not enough memory in %s.", name);
    } catch (const std::length_error&) {
        fatalf(ErrorCategory::memory, "Error, not enough memory in %s.", name);
    }
}

// The one outlet of the library's messages (notes and refusals that are not
// fatal): printf to standard output.
void messagef(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The one outlet of the library's warnings that are not part of a program's
// documented output: printf to standard error.
void warnf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where messagef sends its text instead, when a program embeds the library
// (the Python module keeps standard output quiet); null restores printf.
using MessageSink = void (*)(const char* text);
void set_message_sink(MessageSink sink);

// printf into a std::string.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs a program body; a FatalError (or an exhausted heap) becomes its message
// on standard output and exit status 1. When the environment variable
// KIV_ERROR_FD names an open pipe, the error's category name and a line feed
// are also written there: a parent that runs the program (the Python module's
// run()) learns the kind without reading the text. Anything but a pipe is
// left untouched.
int run_main(int (*body)(int, char**), int argc, char** argv);

// Closes a stream it owns; standard output and error are never closed.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept;
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace kiv
