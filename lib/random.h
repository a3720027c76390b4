// MT19937-64 with the seed file that makes experiments reproducible.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include <kiv/lib/error.h>

struct KIV_Debug;

struct KIV_Rand {
    std::uint64_t mt[312] = {};
    int mti = 313;
    std::uint64_t seed = 0;       // seed value of the seed-file line read last
    kiv::FilePtr fp;              // the seed file; null for a generator seeded directly
    std::string buf;              // line buffer of the seed file
    KIV_Debug* dbg = nullptr;     // may be null (standard output)
};

void KIV_Rand_alloc(KIV_Rand* rand, KIV_Debug* dbg, std::uint64_t seed);
void KIV_Rand_alloc_from_file(KIV_Rand* rand, KIV_Debug* dbg, const char* path, int skip);
int KIV_Rand_next_seed(KIV_Rand* rand, int skip);
void KIV_Rand_free(KIV_Rand* rand);

namespace kiv::detail {

inline constexpr int kMtN = 312;
// Regenerates the whole state (seeding with 5489 first when it never was seeded)
// and sets mti to 0.
void mt_refill(KIV_Rand* rand);

// Largest draw below b - a + 1 values: prob1 reaches 1 exactly on its top
// outputs, where floor(n * prob1) would be n.
inline std::int64_t clamp_below(std::int64_t k, std::int64_t n) { return (n > 0 && k >= n) ? n - 1 : k; }

}  // namespace kiv::detail

// On every operator's innermost path: only the regeneration is out of line.
inline std::uint64_t genrand64_int64(KIV_Rand* rand) {
    if (rand->mti >= kiv::detail::kMtN) kiv::detail::mt_refill(rand);
    std::uint64_t y = rand->mt[rand->mti++];
    y ^= (y >> 29) & 0x5555555555555555ULL;
    y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
    y ^= (y << 37) & 0xFFF7EEE000000000ULL;
    y ^= y >> 43;
    return y;
}

inline std::uint64_t genrand64_int63(KIV_Rand* rand) { return genrand64_int64(rand) >> 1; }

// [0, 1]: multiplied by the double nearest to 1 / (2^53 - 1).
inline double KIV_Rand_prob1(KIV_Rand* rand) {
    return static_cast<double>(genrand64_int64(rand) >> 11) * 1.1102230246251568e-16;
}

// [0, 1): 2^-53.
inline double KIV_Rand_prob2(KIV_Rand* rand) {
    return static_cast<double>(genrand64_int64(rand) >> 11) * 0x1.0p-53;
}

// (0, 1): 2^-52.
inline double KIV_Rand_prob3(KIV_Rand* rand) {
    return (static_cast<double>(genrand64_int64(rand) >> 12) + 0.5) * 0x1.0p-52;
}

inline double KIV_Rand_real1(KIV_Rand* rand, double a, double b) { return KIV_Rand_prob1(rand) * (b - a) + a; }
inline double KIV_Rand_real2(KIV_Rand* rand, double a, double b) { return KIV_Rand_prob2(rand) * (b - a) + a; }
inline double KIV_Rand_real3(KIV_Rand* rand, double a, double b) { return KIV_Rand_prob3(rand) * (b - a) + a; }

// The interval widths are formed in 64 bits so that wide int ranges cannot
// overflow; for every width that fits an int the result is the same.
inline int KIV_Rand_int1(KIV_Rand* rand, int a, int b) {
    const std::int64_t n = std::int64_t{b} - a + 1;
    const auto k = static_cast<std::int64_t>(std::floor(static_cast<double>(n) * KIV_Rand_prob1(rand)));
    return static_cast<int>(a + kiv::detail::clamp_below(k, n));
}

inline int KIV_Rand_int2(KIV_Rand* rand, int a, int b) {
    const std::int64_t n = std::int64_t{b} - a;
    const auto k = static_cast<std::int64_t>(std::floor(static_cast<double>(n) * KIV_Rand_prob2(rand)));
    return static_cast<int>(a + k);
}

inline int KIV_Rand_int3(KIV_Rand* rand, int a, int b) {
    const std::int64_t n = std::int64_t{b} - a - 1;
    const auto k = static_cast<std::int64_t>(std::floor(static_cast<double>(n) * KIV_Rand_prob3(rand)));
    return static_cast<int>(a + 1 + k);
}

inline int KIV_Rand_flip(KIV_Rand* rand, double p) { return p >= KIV_Rand_prob1(rand) ? 1 : 0; }

void KIV_Rand_shuffle(KIV_Rand* rand, int* v, int n);
