/*
 * Gives tests throwaway directories, file access, child processes with captured output, and a
 * count of heap allocations. The replaced global operator new passes requests to two helpers,
 * which add to one shared total only on threads where an AllocationCounter is alive. run_program
 * starts a child, collects both output streams until they close, then reaps it and searches the
 * error text for sanitizer reports. A failed pipe, fork or file open throws, while a sanitizer
 * report is recorded as a test failure and the result is still returned.
 */
#include "tests/support/support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

std::atomic<std::size_t> g_allocations{0};
// A depth, not a flag, so counters can nest on one thread; being thread-local, it keeps threads
// without a counter out of the total.
thread_local int g_counting = 0;

void* counted_alloc(std::size_t size) {
    if (g_counting > 0) g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, which the check below would take for exhaustion.
    if (size == 0) size = 1;
    void* p = std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* counted_aligned_alloc(std::size_t size, std::size_t align) {
    if (g_counting > 0) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = nullptr;
    // posix_memalign rejects alignments below the pointer size, so with 8-byte pointers a request
    // for 4 becomes 8.
    if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size) != 0) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace kiv_test {

// Markers are tried in table order, not by their position in err. The result points to a string
// literal, so it outlives err.
const char* sanitizer_report(const std::string& err) {
    static constexpr const char* kMarkers[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                               "WARNING: AddressSanitizer", "runtime error:",
                                               "ERROR: UndefinedBehaviorSanitizer"};
    for (const char* marker : kMarkers)
        if (err.find(marker) != std::string::npos) return marker;
    return nullptr;
}

}  // namespace kiv_test

// Replacements must stand at global scope, hence the break in the namespace.
void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_alloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_alloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t al) { return counted_aligned_alloc(size, std::size_t(al)); }
void* operator new[](std::size_t size, std::align_val_t al) { return counted_aligned_alloc(size, std::size_t(al)); }
// Blocks from malloc and from posix_memalign are both released with free, so the aligned and plain
// forms can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace kiv_test {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "kivtest.XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const { write_file(file(name), content); }
std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }
bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

std::string bin_path(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    return std::string(KIV_BIN_DIR) + "/" + program;
}

std::string source_path(const std::string& relative) { return std::string(KIV_SOURCE_DIR) + "/" + relative; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    // An empty file sets the failbit of s here, yet str() still returns an empty string.
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd) {
    const std::string exe = bin_path(program);
    int outp[2], errp[2];
    if (pipe(outp) != 0 || pipe(errp) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Since the directory changes before execv, a relative program path is looked up from cwd.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(outp[1], 1);
        dup2(errp[1], 2);
        close(outp[0]);
        close(errp[0]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // _exit skips the exit handlers and buffered output that the fork copied from the parent.
        _exit(127);
    }
    // While the parent holds the write ends, read would never see end of file and the loop below
    // would not finish.
    close(outp[1]);
    close(errp[1]);
    RunResult result;
    pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        // Waiting on both pipes keeps the child from blocking on a full one while the parent reads
        // the other.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the finished stream drops out while the
                // other is still read.
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    // Under the sanitizer build a leak or an invalid access in the child ends
    // with status 1 like an ordinary error exit; only its report tells them
    // apart, so the report fails the calling test.
    if (const char* report = sanitizer_report(result.err)) {
        ADD_FAILURE() << exe << " reported a sanitizer error (" << report << "), status " << result.status
                      << ":\n"
                      << result.err;
    }
    return result;
}

AllocationCounter::AllocationCounter() : start_(g_allocations.load()) { ++g_counting; }
AllocationCounter::~AllocationCounter() { --g_counting; }
// Subtracting the total taken at construction leaves out what earlier counters added.
std::size_t AllocationCounter::count() const { return g_allocations.load() - start_; }

}  // namespace kiv_test
