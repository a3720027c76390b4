// Matrix text files: any byte sequence must end in a matrix or a clear error.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the caller's limits, the rest is the file.
    const int mode = data[0];
    const std::string path = kiv_fuzz::scratch_file("matrix", data + 1, size - 1);
    kiv_fuzz::QuietStdout quiet;
    try {
        std::vector<double> m;
        int rows = (mode & 1) ? 4 : 0;
        int cols = (mode & 2) ? 3 : 0;
        const int start = (mode & 4) ? 1 : 0;
        if (mode & 8) m.assign(static_cast<std::size_t>(5 * 3), 0.0);
        KIV_File_read(&m, &rows, &cols, path.c_str(), start);
    } catch (const kiv::FatalError&) {
    }
    return 0;
}
