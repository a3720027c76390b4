/*
 * Checks a 64-bit Mersenne Twister generator, its derived draws and its seed files. The first
 * tests run it in lockstep with std::mt19937_64, recomputing each derived draw from the reference
 * output and comparing for exact equality, so rounding and the number of outputs used both matter.
 * Edge cases that random draws would hardly reach are planted by writing an inverted output
 * straight into the state array. The seed file tests write small files, step through them seed by
 * seed, and check the return value, the stored seed, the stream that follows and the exact log
 * text.
 */
#include <kiv/lib/random.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

// This literal is the double just above 2^-53, not 2^-53 itself. Scaling a 53-bit integer by it
// can therefore reach exactly 1, while scaling by 0x1.0p-53 stays below 1.
constexpr double kC1 = 1.1102230246251568e-16;

// A disabled log keeps the seeding lines off the console.
KIV_Debug quiet_log;

void seed(KIV_Rand* r, std::uint64_t s) { KIV_Rand_alloc(r, &quiet_log, s); }

// The state word that the tempering turns into `out`.
std::uint64_t untemper(std::uint64_t y) {
    // The tempering steps are undone last to first. A shift of 43 or 37 is more than half the
    // word, so applying the same step again cancels it.
    y ^= y >> 43;
    y ^= (y << 37) & 0xFFF7EEE000000000ULL;
    std::uint64_t x = y;
    // A shift of 17 overlaps itself, so the inverse is found by iteration: the low 17 bits of y
    // are already right, and the passes extend that to 34, 51 and then all 64. Once x is right, a
    // further pass leaves it unchanged.
    for (int i = 0; i < 4; ++i) x = y ^ ((x << 17) & 0x71D67FFFEDA60000ULL);
    y = x;
    // Same idea from the top: 29 correct bits become 58, then 64.
    for (int i = 0; i < 3; ++i) x = y ^ ((x >> 29) & 0x5555555555555555ULL);
    return x;
}

// Makes the next draw of `r` return `u`.
void force_next(KIV_Rand* r, std::uint64_t u) {
    // The index is moved to the planted word, so the next draw tempers mt[7] back into u. Callers
    // seed first, and can plant words in the slots after it to fix later draws too.
    r->mti = 7;
    r->mt[7] = untemper(u);
}

TEST(Random, MatchesTheStandardEngineBitForBit) {
    for (const std::uint64_t s : {0ULL, 5489ULL, ~0ULL, 12345ULL, 0x0123456789ABCDEFULL}) {
        KIV_Rand r;
        seed(&r, s);
        EXPECT_EQ(r.seed, s);
        std::mt19937_64 ref(s);
        // With 312 state words, 100000 draws pass through more than 300 refills of the array. The
        // loop stops at the first mismatch, since one wrong word would flood the output with
        // failures.
        for (int i = 0; i < 100000; ++i) {
            const std::uint64_t got = genrand64_int64(&r);
            const std::uint64_t want = ref();
            if (got != want) {
                ADD_FAILURE() << "seed " << s << " draw " << i << ": " << got << " vs " << want;
                break;
            }
        }
    }
}

TEST(Random, KnownOutputsOfSeed5489) {
    KIV_Rand r;
    seed(&r, 5489);
    EXPECT_EQ(genrand64_int64(&r), 14514284786278117030ULL);
    // Draw 1 was taken above and the loop discards draws 2 to 9999, so the next one is number
    // 10000, the position for which the C++ standard fixes this value.
    for (int i = 2; i < 10000; ++i) genrand64_int64(&r);
    EXPECT_EQ(genrand64_int64(&r), 9981545732273789042ULL);
}

// No seeding call is made here: a freshly constructed generator has to seed itself at its first
// draw.
TEST(Random, UnseededGeneratorStartsFrom5489) {
    KIV_Rand r;
    EXPECT_EQ(genrand64_int64(&r), 14514284786278117030ULL);
}

// One reference output is taken before each call. A helper that used two outputs, or none, would
// shift the stream and break the following assertions as well as its own.
TEST(Random, DrawsUseTheirFormulasWithOneOutputEach) {
    KIV_Rand r;
    seed(&r, 777);
    std::mt19937_64 ref(777);
    for (int i = 0; i < 2000; ++i) {
        std::uint64_t u = ref();
        ASSERT_EQ(genrand64_int63(&r), u >> 1);
        u = ref();
        ASSERT_EQ(KIV_Rand_prob1(&r), static_cast<double>(u >> 11) * kC1);
        u = ref();
        ASSERT_EQ(KIV_Rand_prob2(&r), static_cast<double>(u >> 11) / 9007199254740992.0);
        u = ref();
        // Only 52 bits are kept here, so adding 0.5 is exact and the result lies strictly between
        // 0 and 1.
        ASSERT_EQ(KIV_Rand_prob3(&r), (static_cast<double>(u >> 12) + 0.5) / 4503599627370496.0);
        u = ref();
        ASSERT_EQ(KIV_Rand_real1(&r, -2.0, 3.0), static_cast<double>(u >> 11) * kC1 * 5.0 + -2.0);
        u = ref();
        ASSERT_EQ(KIV_Rand_real2(&r, 1.0, 1.5), static_cast<double>(u >> 11) * 0x1.0p-53 * 0.5 + 1.0);
        u = ref();
        ASSERT_EQ(KIV_Rand_real3(&r, 0.0, 10.0), (static_cast<double>(u >> 12) + 0.5) * 0x1.0p-52 * 10.0);
        u = ref();
        // Both bounds can be drawn, hence 100 - 10 + 1 = 91 values.
        ASSERT_EQ(KIV_Rand_int1(&r, 10, 100), 10 + static_cast<int>(std::floor(91.0 * (u >> 11) * kC1)));
        u = ref();
        // The upper bound is excluded: 4 - (-3) = 7 values, -3 to 3.
        ASSERT_EQ(KIV_Rand_int2(&r, -3, 4), -3 + static_cast<int>(std::floor(7.0 * ((u >> 11) * 0x1.0p-53))));
        u = ref();
        // Both bounds are excluded: 9 - 0 - 1 = 8 values, 1 to 8.
        ASSERT_EQ(KIV_Rand_int3(&r, 0, 9),
                  1 + static_cast<int>(std::floor(8.0 * ((static_cast<double>(u >> 12) + 0.5) * 0x1.0p-52))));
        u = ref();
        ASSERT_EQ(KIV_Rand_flip(&r, 0.3), 0.3 >= static_cast<double>(u >> 11) * kC1 ? 1 : 0);
    }
}

TEST(Random, IntegerDrawsStayInTheirRanges) {
    KIV_Rand r;
    seed(&r, 42);
    // The seventh slot belongs to the excluded bound 6; the check after the loop covers only 0 to
    // 5.
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 20000; ++i) {
        const int k = KIV_Rand_int2(&r, 0, 6);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 5);
        ++seen[k];
        ASSERT_EQ(KIV_Rand_int3(&r, 0, 2), 1);
        ASSERT_EQ(KIV_Rand_flip(&r, 1.0), 1);
        const int m = KIV_Rand_int1(&r, -2, 2);
        ASSERT_GE(m, -2);
        ASSERT_LE(m, 2);
    }
    for (int k = 0; k < 6; ++k) EXPECT_GT(seen[k], 0);
    // A range wider than int still draws inside its bounds.
    for (int i = 0; i < 1000; ++i) {
        // The width is 2^32 - 1, which overflows if computed in int. The lower bound is spelled as
        // a subtraction because 2147483648 is not an int literal.
        ASSERT_LT(KIV_Rand_int2(&r, -2147483647 - 1, 2147483647), 2147483647);
    }
}

// prob1 is exactly 1 for the two largest values of u >> 11: the product with
// c1 rounds to 1 for 2^53 - 2 as well.
TEST(Random, Prob1OfOneStaysInsideIntegerRanges) {
    for (const std::uint64_t u : {~0ULL, ((1ULL << 53) - 2) << 11}) {
        KIV_Rand r;
        seed(&r, 1);
        force_next(&r, u);
        EXPECT_EQ(KIV_Rand_prob1(&r), 1.0);
        force_next(&r, u);
        EXPECT_EQ(KIV_Rand_real1(&r, 2.0, 5.0), 5.0);
        force_next(&r, u);
        // With a draw of exactly 1 the plain formula gives 10 + floor(91) = 101, so the result
        // must be held at the upper bound.
        EXPECT_EQ(KIV_Rand_int1(&r, 10, 100), 100);
        force_next(&r, u);
        EXPECT_EQ(KIV_Rand_flip(&r, 0.999999), 0);
        int v[] = {0, 1, 2, 3};
        force_next(&r, u);  // the first swap draws j for k = 4
        r.mt[8] = untemper(0);  // then j = 0 for k = 3
        r.mt[9] = untemper(0);  // and j = 0 for k = 2
        KIV_Rand_shuffle(&r, v, 4);
        // For k = 4 the draw of 1 gives floor(4) = 4, one past the end, and must become j = 3,
        // which leaves 3 in place. Swapping v[2] with v[0] then gives 2 1 0 3, and swapping v[1]
        // with v[0] gives 1 2 0 3.
        EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{1, 2, 0, 3}));
    }
    // Just below: 3 * (1 - 2^-53) floors to 2, no clamp needed.
    KIV_Rand r;
    seed(&r, 1);
    force_next(&r, ((1ULL << 53) - 3) << 11);
    EXPECT_LT(KIV_Rand_prob1(&r), 1.0);
    force_next(&r, ((1ULL << 53) - 3) << 11);
    EXPECT_EQ(KIV_Rand_int1(&r, 0, 2), 2);
}

// flip returns 1 when p >= prob1, so p = 0 still succeeds on a draw of exactly 0. The smallest
// nonzero draw, u >> 11 == 1, already fails.
TEST(Random, FlipOfZeroOnlyWhenProb1IsZero) {
    KIV_Rand r;
    seed(&r, 1);
    force_next(&r, (1ULL << 11) - 1);  // u >> 11 == 0
    EXPECT_EQ(KIV_Rand_flip(&r, 0.0), 1);
    force_next(&r, 1ULL << 11);
    EXPECT_EQ(KIV_Rand_flip(&r, 0.0), 0);
}

TEST(Random, ShuffleIsFisherYatesFromTheBack) {
    KIV_Rand r;
    seed(&r, 99);
    std::mt19937_64 ref(99);
    std::vector<int> v(50), w(50);
    for (int i = 0; i < 50; ++i) v[i] = w[i] = i;
    KIV_Rand_shuffle(&r, v.data(), 50);
    // Positions are fixed from the end: k elements are still open, and j picks one of them to go
    // into slot k - 1. Drawing in another order would give a different permutation for the same
    // seed.
    for (int k = 50; k >= 2; --k) {
        const int j = static_cast<int>(std::floor(k * (static_cast<double>(ref() >> 11) * kC1)));
        std::swap(w[k - 1], w[j]);
    }
    EXPECT_EQ(v, w);
    EXPECT_EQ(genrand64_int64(&r), ref());  // exactly n - 1 draws
    int one = 5;
    KIV_Rand_shuffle(&r, &one, 1);
    KIV_Rand_shuffle(&r, nullptr, 0);
    EXPECT_EQ(genrand64_int64(&r), ref());  // n <= 1 draws nothing
}

TEST(Random, DrawsAllocateNothing) {
    KIV_Rand r;
    seed(&r, 3);
    int v[16] = {};
    double sum = 0;
    // Built after seeding, so that only the draws and shuffles fall within its lifetime.
    kiv_test::AllocationCounter counter;
    for (int i = 0; i < 2000; ++i) {
        sum += KIV_Rand_prob1(&r) + KIV_Rand_real3(&r, 0, 1) + KIV_Rand_int1(&r, 0, 9);
        KIV_Rand_shuffle(&r, v, 16);
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_GT(sum, 0);
}

// ---- seed file

struct SeedFile {
    // Must stay declared before path, whose initializer calls dir.file(); members are initialized
    // in declaration order.
    kiv_test::TempDir dir;
    std::string path;
    explicit SeedFile(const std::string& text) : path(dir.file("seed.dat")) { dir.write("seed.dat", text); }
};

// Comparing with this shows that the stream really restarted from a seed, not just that the seed
// field was set.
std::uint64_t first_draw_of(std::uint64_t s) { return std::mt19937_64(s)(); }

TEST(SeedFile, CommentsEmptyLinesAndTheUnterminatedLastLine) {
    // A line with a # anywhere is ignored whole, so 678 is never used. The empty line does count
    // as a seed, with value 0. The seeds are therefore 12345, 0 and 42.
    SeedFile f("# seeds\n12345\n678 # old\n\n42\n99");
    KIV_Rand r;
    testing::internal::CaptureStdout();
    // Without a log object the messages go to standard output, so the capture has to start before
    // this call.
    KIV_Rand_alloc_from_file(&r, nullptr, f.path.c_str(), 0);
    EXPECT_EQ(r.seed, 12345u);
    EXPECT_EQ(genrand64_int64(&r), first_draw_of(12345));
    EXPECT_EQ(KIV_Rand_next_seed(&r, 0), 1);
    EXPECT_EQ(r.seed, 0u);
    EXPECT_EQ(KIV_Rand_next_seed(&r, 0), 1);
    EXPECT_EQ(r.seed, 42u);
    EXPECT_EQ(genrand64_int64(&r), first_draw_of(42));
    EXPECT_EQ(KIV_Rand_next_seed(&r, 0), 0);  // "99" has no line feed
    EXPECT_EQ(genrand64_int64(&r), [] {
        std::mt19937_64 e(42);
        e();
        return e();
    }());  // the stream of seed 42 continues
    KIV_Rand_free(&r);
    // A second free must do no harm and print nothing.
    KIV_Rand_free(&r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "KIV_Rand:skipping 0 seeds\n"
              "KIV_Rand:Setting the seed                12345\n"
              "KIV_Rand:skipping 0 seeds\n"
              "KIV_Rand:Setting the seed                    0\n"
              "KIV_Rand:skipping 0 seeds\n"
              "KIV_Rand:Setting the seed                   42\n"
              "KIV_Rand:skipping 0 seeds\n"
              "KIV_Rand:warning, no more available seeds from file\n");
}

// Seeds are parsed as signed 64-bit numbers and then reinterpreted as unsigned, so -1 becomes 2^64
// - 1. Out-of-range input stops at the signed limits: even 18446744073709551615, which would fit
// unsigned, gives 2^63 - 1. Parsing ends at the first character that does not fit, and text
// without digits gives 0.
TEST(SeedFile, SignedConversionWithSaturation) {
    struct Case {
        const char* line;
        std::uint64_t seed;
    };
    const Case cases[] = {
        {"-1", 18446744073709551615ULL},
        {"  +17xyz", 17},
        {"abc", 0},
        {"99999999999999999999999", 9223372036854775807ULL},
        {"-99999999999999999999999", 9223372036854775808ULL},
        {"18446744073709551615", 9223372036854775807ULL},
        {"\t-2 3", 18446744073709551614ULL},
    };
    for (const auto& c : cases) {
        // The line feed is needed, as an unterminated line yields no seed.
        SeedFile f(std::string(c.line) + "\n");
        KIV_Rand r;
        KIV_Rand_alloc_from_file(&r, &quiet_log, f.path.c_str(), 0);
        EXPECT_EQ(r.seed, c.seed) << c.line;
        EXPECT_EQ(genrand64_int64(&r), first_draw_of(c.seed)) << c.line;
    }
}

TEST(SeedFile, LongLinesAreKeptWhole) {
    // If a long line were read in pieces, the padding before 77 or the pieces of the 3000 nines
    // would count as extra seeds, and 5 would not come third.
    SeedFile f(std::string(1500, ' ') + "77\n" + std::string(1200, '#') + "\n" + std::string(3000, '9') + "\n5\n");
    KIV_Rand r;
    KIV_Rand_alloc_from_file(&r, &quiet_log, f.path.c_str(), 0);
    EXPECT_EQ(r.seed, 77u);
    EXPECT_EQ(KIV_Rand_next_seed(&r, 0), 1);
    EXPECT_EQ(r.seed, 9223372036854775807ULL);
    EXPECT_EQ(KIV_Rand_next_seed(&r, 0), 1);
    EXPECT_EQ(r.seed, 5u);
}

// Skipping counts seeds, not lines, so "# x" is passed over for free. Skipping 1 gives 2; skipping
// 2 from there passes 3 and 4 and gives 5.
TEST(SeedFile, SkippingCountsFromTheCurrentPosition) {
    SeedFile f("1\n2\n# x\n3\n4\n5\n6\n");
    KIV_Rand r;
    testing::internal::CaptureStdout();
    KIV_Rand_alloc_from_file(&r, nullptr, f.path.c_str(), 1);
    EXPECT_EQ(r.seed, 2u);
    EXPECT_EQ(KIV_Rand_next_seed(&r, 2), 1);
    EXPECT_EQ(r.seed, 5u);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("KIV_Rand:skipping 1 seeds\n"), std::string::npos);
    EXPECT_NE(out.find("KIV_Rand:skipping 2 seeds\nKIV_Rand:Setting the seed                    5\n"),
              std::string::npos);
    // Two seeds left but three asked for: the skipped lines are used up.
    r.dbg = &quiet_log;
    // A return of 0 can still have changed r.seed, so the return value is what tells whether a new
    // seed was set.
    EXPECT_EQ(KIV_Rand_next_seed(&r, 2), 0);
    EXPECT_EQ(r.seed, 6u);  // the last line read, even though skipped
}

TEST(SeedFile, ThreeRunsOverTwoSeeds) {
    SeedFile f("5\n7\n");
    KIV_Rand r;
    KIV_Rand_alloc_from_file(&r, &quiet_log, f.path.c_str(), 0);
    std::vector<std::uint64_t> run1, run2;
    for (int i = 0; i < 500; ++i) run1.push_back(genrand64_int64(&r));
    ASSERT_EQ(KIV_Rand_next_seed(&r, 0), 1);
    for (int i = 0; i < 500; ++i) run2.push_back(genrand64_int64(&r));
    ASSERT_EQ(KIV_Rand_next_seed(&r, 0), 0);
    std::mt19937_64 e5(5), e7(7);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(run1[i], e5());
        ASSERT_EQ(run2[i], e7());
    }
    // The failed third request leaves the generator alone, so this is draw 501 of seed 7.
    EXPECT_EQ(genrand64_int64(&r), e7());
}

TEST(SeedFile, ErrorsGoToTheLogThenEndTheProgram) {
    struct Case {
        const char* text;  // null: no file
        int skip;
        std::string console;
    };
    const Case cases[] = {
        {nullptr, 0, "KIV_Rand:error to open the file @\n"},
        {"", 0,
         "KIV_Rand:skipping 0 seeds\nKIV_Rand:warning, no more available seeds from file\n"
         "KIV_Rand:error to read seed from file\n"},
        {"1\n2\n# 3\n4", 2,
         "KIV_Rand:skipping 2 seeds\nKIV_Rand:warning, no more available seeds from file\n"
         "KIV_Rand:error to read seed from file\n"},
    };
    for (const auto& c : cases) {
        kiv_test::TempDir dir;
        const std::string path = dir.file("seed.dat");
        if (c.text != nullptr) dir.write("seed.dat", c.text);
        std::string expected = c.console;
        // The @ stands for the path, which is known only once the temporary directory exists.
        if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, path);
        KIV_Rand r;
        testing::internal::CaptureStdout();
        try {
            KIV_Rand_alloc_from_file(&r, nullptr, path.c_str(), c.skip);
            ADD_FAILURE() << "no error";
        } catch (const kiv::FatalError& e) {
            // The text is already on the console, so the exception carries none and the message is
            // not shown twice.
            EXPECT_STREQ(e.what(), "");
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
        // The file handle must be null after a failure, whether the file never opened or ran out
        // of seeds.
        EXPECT_EQ(r.fp, nullptr);
    }
}

// With the log in a file the console would learn nothing, so the message is
// the error's text as well; with the log on standard output it is printed once.
TEST(SeedFile, ErrorsLoggedToAFileAreAlsoTheMessage) {
    kiv_test::TempDir dir;
    dir.write("seed.dat", "# none\n");
    struct Case {
        const char* file;
        kiv::ErrorCategory category;
        std::string message;
    };
    const Case cases[] = {
        {"missing.dat", kiv::ErrorCategory::file, "KIV_Rand:error to open the file " + dir.file("missing.dat")},
        {"seed.dat", kiv::ErrorCategory::value, "KIV_Rand:error to read seed from file"},
    };
    for (const Case& c : cases) {
        KIV_Debug log;
        KIV_Debug_alloc(&log, 1, 0, dir.file("run.log").c_str());
        KIV_Rand r;
        try {
            KIV_Rand_alloc_from_file(&r, &log, dir.file(c.file).c_str(), 0);
            ADD_FAILURE() << "no error";
        } catch (const kiv::FatalError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.category(), c.category);
        }
        // The log is closed before it is read back, so buffered text has reached the file.
        KIV_Debug_free(&log);
        EXPECT_NE(dir.read("run.log").find(c.message), std::string::npos);
    }
}

TEST(SeedFile, GeneratorWithoutFileRunsOutAtOnce) {
    KIV_Rand r;
    seed(&r, 8);
    // One state word is sampled to show that a failed request does not reseed or advance the
    // array.
    const std::uint64_t before = r.mt[3];
    EXPECT_EQ(KIV_Rand_next_seed(&r, 0), 0);
    EXPECT_EQ(r.mt[3], before);
}

}  // namespace
