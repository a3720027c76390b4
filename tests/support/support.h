// Shared test helpers: temporary directories, running the real binaries, and
// a counting allocator for proving that hot paths allocate nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kiv_test {

// A fresh directory that is removed with everything in it at scope exit.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;      // exit status; 128 + signal when killed by a signal
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs a built program (name under the build's bin directory, or a path) with
// `args` in working directory `cwd`, standard input from /dev/null. A
// sanitizer report on the child's standard error fails the calling test.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd);

// The first sanitizer report marker found in `err`, or null.
const char* sanitizer_report(const std::string& err);

std::string bin_path(const std::string& program);
std::string source_path(const std::string& relative);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

// Counts heap allocations made through operator new / malloc-free wrappers
// while a counter is alive on this thread.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    std::size_t count() const;

private:
    std::size_t start_;
};

}  // namespace kiv_test
