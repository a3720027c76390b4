// Seed files: any byte sequence must seed the generator or fail clearly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include <kiv/lib/error.h>
#include <kiv/lib/random.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte modulo 4 gives a skip from 0 to 3, so 6 gives 2; the remaining bytes become
    // the seed file.
    const int skip = data[0] % 4;
    const std::string path = kiv_fuzz::scratch_file("seeds", data + 1, size - 1);
    kiv_fuzz::QuietStdout quiet;
    try {
        KIV_Rand rand;
        KIV_Rand_alloc_from_file(&rand, nullptr, path.c_str(), skip);
        // Six rounds of draws follow a successful load, passing 0 and 1 in turn to
        // KIV_Rand_next_seed; a zero result ends them early.
        for (int run = 0; run < 6; ++run) {
            KIV_Rand_int1(&rand, 0, 9);
            KIV_Rand_prob1(&rand);
            if (!KIV_Rand_next_seed(&rand, run % 2)) break;
        }
        KIV_Rand_free(&rand);
    } catch (const kiv::FatalError&) {
    }
    return 0;
}
