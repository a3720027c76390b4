// The matrix reader against the fscanf reader it replaced, kept here as the
// reference: on any bytes and any caller's limits both must end alike, the
// same rows, columns and numbers (bit for bit) or the same message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/reader_reference.h"
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>

namespace {

struct Outcome {
    std::string message;
    int rows = 0, cols = 0;
    std::vector<double> data;
};

template <typename Read>
Outcome run(Read read, const std::string& path, int mode) {
    Outcome o;
    o.rows = (mode & 1) ? 4 : 0;
    o.cols = (mode & 2) ? 3 : 0;
    const int start = (mode & 4) ? 1 : ((mode & 16) ? -1 : 0);
    if (mode & 8) o.data.assign(static_cast<std::size_t>(5 * 3), 0.5);
    kiv_fuzz::QuietStdout quiet;
    try {
        read(&o.data, &o.rows, &o.cols, path.c_str(), start);
    } catch (const kiv::FatalError& e) {
        o.message = e.what();
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the caller's limits, the rest is the file.
    const int mode = data[0];
    const std::string path = kiv_fuzz::scratch_file("readerdiff", data + 1, size - 1);
    const Outcome a = run(kiv_reference::old_read, path, mode);
    const Outcome b = run(KIV_File_read, path, mode);
    const bool same = a.message == b.message && a.rows == b.rows && a.cols == b.cols &&
                      a.data.size() == b.data.size() &&
                      (a.data.empty() || std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(double)) == 0);
    if (!same) {
        std::fprintf(stderr, "old: [%s] %d x %d, %zu numbers\nnew: [%s] %d x %d, %zu numbers\n", a.message.c_str(),
                     a.rows, a.cols, a.data.size(), b.message.c_str(), b.rows, b.cols, b.data.size());
        std::abort();
    }
    return 0;
}
