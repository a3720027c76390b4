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

class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends the program with `message` printed exactly (a line feed is added when
// the text does not end with one). An empty message prints nothing: used when
// the text has already gone to a log.
[[noreturn]] void fatal(const std::string& message);
[[noreturn]] void fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs `fn`, which sets up a module's own working memory; an exhausted heap
// (or a size beyond what a container holds) is the fatal error
// "Error, not enough memory in NAME.".
template <typename Fn>
void working_memory(const char* name, Fn&& fn) {
    try {
        fn();
    } catch (const std::bad_alloc&) {
        fatalf("Error, not enough memory in %s.", name);
    } catch (const std::length_error&) {
        fatalf("Error, not enough memory in %s.", name);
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
// on standard output and exit status 1.
int run_main(int (*body)(int, char**), int argc, char** argv);

// Closes a stream it owns; standard output and error are never closed.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept;
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace kiv
