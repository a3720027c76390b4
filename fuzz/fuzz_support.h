// Helpers shared by the fuzz targets: the readers under test take file names,
// so every input is written to a scratch file first.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kiv_fuzz {

inline std::string scratch_file(const char* tag, const std::uint8_t* data, std::size_t size) {
    const std::string path = "/tmp/kivfuzz." + std::to_string(getpid()) + "." + tag;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// Silences standard output for the duration of a call: the readers print
// their messages there, which would drown the fuzzer's own output.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        if (std::FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            std::fclose(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_ = -1;
};

}  // namespace kiv_fuzz
