/*
 * Fills and advances the 312-word state that the inline draws in the header consume, and takes
 * seeds from a text file. Both alloc functions end by seeding the state, which leaves no word
 * ready, so the first draw calls mt_refill and each further block of 312 draws starts with another
 * refill. A file opened at allocation stays open, and KIV_Rand_next_seed reads on from where the
 * last call stopped. The draw order fixes every result, so an added or dropped draw changes all
 * that follow.
 */
#include <kiv/lib/random.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>

namespace {

constexpr int kN = kiv::detail::kMtN;
constexpr int kM = 156;
constexpr std::uint64_t kMatrixA = 0xB5026F5AA96619E9ULL;
constexpr std::uint64_t kUpperMask = 0xFFFFFFFF80000000ULL;
constexpr std::uint64_t kLowerMask = 0x7FFFFFFFULL;
constexpr std::uint64_t kDefaultSeed = 5489ULL;

void fill_state(KIV_Rand* rand, std::uint64_t s) {
    rand->mt[0] = s;
    for (int i = 1; i < kN; ++i) {
        const std::uint64_t prev = rand->mt[i - 1];
        rand->mt[i] = 6364136223846793005ULL * (prev ^ (prev >> 62)) + static_cast<std::uint64_t>(i);
    }
    // Marks every word as used, so the next draw refills before it reads the state.
    rand->mti = kN;
}

void init_genrand64(KIV_Rand* rand, std::uint64_t s) {
    fill_state(rand, s);
    KIV_Debug_printf(rand->dbg, "KIV_Rand:Setting the seed %20llu", static_cast<unsigned long long>(s));
}

constexpr std::uint64_t twist(std::uint64_t upper, std::uint64_t lower, std::uint64_t far) {
    // Joins the top 33 bits of one word to the low 31 of the next; an odd x makes the mask all
    // ones, an even x makes it zero.
    const std::uint64_t x = (upper & kUpperMask) | (lower & kLowerMask);
    // A mask instead of a branch: the low bit is random, a branch would be mispredicted half the time.
    return far ^ (x >> 1) ^ (kMatrixA & (0ULL - (x & 1ULL)));
}

}  // namespace

namespace kiv::detail {

void mt_refill(KIV_Rand* rand) {
    // Only a state that was never seeded has mti at 313; seeding sets 312, so a seeded state is
    // not overwritten here.
    if (rand->mti > kN) fill_state(rand, kDefaultSeed);
    std::uint64_t* mt = rand->mt;
    int i = 0;
    for (; i < kN - kM; ++i) mt[i] = twist(mt[i], mt[i + 1], mt[i + kM]);
    // From i = 156 the third word wraps round to mt[0], which already holds its new value, so the
    // words must be updated in ascending order.
    for (; i < kN - 1; ++i) mt[i] = twist(mt[i], mt[i + 1], mt[i + (kM - kN)]);
    mt[kN - 1] = twist(mt[kN - 1], mt[0], mt[kM - 1]);
    rand->mti = 0;
}

}  // namespace kiv::detail

void KIV_Rand_alloc(KIV_Rand* rand, KIV_Debug* dbg, std::uint64_t seed) {
    rand->dbg = dbg;
    rand->fp.reset();
    rand->buf.clear();
    rand->seed = seed;
    init_genrand64(rand, seed);
}

namespace {

// The generator reports its errors to its log. When that log is a file (or
// disabled), the same text is the error's message too, so the program's
// standard output names the failure instead of ending silently.
[[noreturn]] void fail(KIV_Debug* dbg, kiv::ErrorCategory category, const std::string& text) {
    KIV_Debug_printf(dbg, "%s", text.c_str());
    const bool shown = dbg == nullptr || (dbg->enabled != 0 && dbg->fp.get() == stdout);
    kiv::fatal(category, shown ? std::string() : text);
}

}  // namespace

void KIV_Rand_alloc_from_file(KIV_Rand* rand, KIV_Debug* dbg, const char* path, int skip) {
    rand->dbg = dbg;
    rand->buf.clear();
    const char* file = path == nullptr ? "" : path;
    rand->fp.reset(std::fopen(file, "r"));
    if (rand->fp == nullptr)
        fail(dbg, kiv::ErrorCategory::file, kiv::format("KIV_Rand:error to open the file %s", file));
    if (KIV_Rand_next_seed(rand, skip) == 0) {
        rand->fp.reset();
        fail(dbg, kiv::ErrorCategory::value, "KIV_Rand:error to read seed from file");
    }
}

int KIV_Rand_next_seed(KIV_Rand* rand, int skip) {
    KIV_Debug_printf(rand->dbg, "KIV_Rand:skipping %d seeds", skip);
    std::FILE* fp = rand->fp.get();
    if (fp != nullptr) {
        std::string& line = rand->buf;
        line.clear();
        bool comment = false;
        int counted = 0;
        int c = 0;
        while ((c = std::getc(fp)) != EOF) {
            if (c == '#') {
                comment = true;
            } else if (c == '\n') {
                // A '#' anywhere drops the whole line, even digits before it, and the line does
                // not count towards skip.
                if (comment) {
                    comment = false;
                } else {
                    // strtoll: leading blanks, sign, digits; saturates; "-1" is 2^64 - 1.
                    rand->seed = static_cast<std::uint64_t>(std::strtoll(line.c_str(), nullptr, 10));
                    if (counted == skip) {
                        line.clear();
                        init_genrand64(rand, rand->seed);
                        return 1;
                    }
                    ++counted;
                }
                line.clear();
            } else if (!comment) {
                line.push_back(static_cast<char>(c));
            }
        }
        line.clear();  // text after the last line feed is not a seed line
    }
    KIV_Debug_printf(rand->dbg, "KIV_Rand:warning, no more available seeds from file");
    return 0;
}

void KIV_Rand_free(KIV_Rand* rand) {
    rand->fp.reset();
    rand->buf.clear();
    rand->buf.shrink_to_fit();
}

void KIV_Rand_shuffle(KIV_Rand* rand, int* v, int n) {
    for (int k = n; k >= 2; --k) {
        const auto j = static_cast<std::int64_t>(std::floor(static_cast<double>(k) * KIV_Rand_prob1(rand)));
        // With k = 5 a draw of exactly 1 gives j = 5, which the clamp turns into 4, the last valid
        // index.
        std::swap(v[k - 1], v[kiv::detail::clamp_below(j, k)]);
    }
}
