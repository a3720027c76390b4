/*
 * Checks the text matrix reader and the writers of kiv/lib/io.h on files in temporary directories.
 * The FileRead tests go through read_text, which stores a text in a file, calls KIV_File_read on
 * it and packs the outcome, error text included, into a ReadResult. Tests of KIV_File_write
 * compare exact characters, several through written, which returns the content of the file just
 * made. The KIV_File_write_whole tests keep one directory over several calls and search it with
 * leftovers. Failures of the first two functions arrive as kiv::FatalError, those of the last as a
 * false return with a message.
 */
#include <kiv/lib/io.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <cstdio>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

// Outcome of one read_text call. data, rows and cols are input as well as result: they start as
// the caller's array and sizes, and KIV_File_read works on them in place, so a test can also see
// what a failed read did to them.
struct ReadResult {
    std::vector<double> data;
    int rows = 0;
    int cols = 0;
    std::string error;  // what() of the FatalError, "" when none
    bool failed = false;
};

// A null text means that no file is created, which leads to the open error. rows is the capacity
// of the given array and cols its expected width; the tests pass 0 to leave either one unchecked.
ReadResult read_text(const std::string* text, int rows = 0, int cols = 0, int start = 0,
                     std::vector<double> data = {}) {
    kiv_test::TempDir dir;
    const std::string path = dir.file("m.txt");
    if (text != nullptr) dir.write("m.txt", *text);
    ReadResult r;
    r.data = std::move(data);
    r.rows = rows;
    r.cols = cols;
    // Only kiv::FatalError becomes a result. Another exception passes through and fails the
    // calling test.
    try {
        KIV_File_read(&r.data, &r.rows, &r.cols, path.c_str(), start);
    } catch (const kiv::FatalError& e) {
        r.failed = true;
        r.error = e.what();
        // The temporary path differs per call: compare the rest of the message.
        if (const auto at = r.error.find(path); at != std::string::npos) {
            // substr copies the front part first, so r.error is still whole when its tail is
            // appended. The tail matters: the numbers and the final newline of a message come
            // after the path.
            r.error = r.error.substr(0, at).append("@").append(r.error, at + path.size());
        }
    }
    return r;
}

// String literals and strings choose this overload. A plain nullptr chooses the pointer one,
// because a conversion to a pointer ranks before the construction of a std::string.
ReadResult read_text(const std::string& text, int rows = 0, int cols = 0, int start = 0,
                     std::vector<double> data = {}) {
    return read_text(&text, rows, cols, start, std::move(data));
}

TEST(FileRead, NewArrayOfTheFileSize) {
    const ReadResult r = read_text("# 2 3\n1 2 3\n4 5 6\n");
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.cols, 3);
    EXPECT_EQ(r.data, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// The layout of lines carries no meaning: a matrix may share the header's line, and the header
// itself may spread over several lines. The third text is 1 row of 5 columns, with 0x10 read as
// hexadecimal 16. In "1-2" the first number ends where the minus cannot continue it, so no white
// space is needed between the two.
TEST(FileRead, NumbersAreWhiteSpaceSeparatedItems) {
    const struct {
        const char* text;
        std::vector<double> values;
    } cases[] = {
        {"# 2 2\n1 2 3\n4\n", {1, 2, 3, 4}},
        {"#2 2 1 2 3 4", {1, 2, 3, 4}},
        {"\n  #\n 1\n\n 5\t\n-1.5e2\r\n0x10 .5 +7 1e-3\n", {-150, 16, 0.5, 7, 0.001}},
        {"# 1 2\n1-2\n", {1, -2}},
    };
    for (const auto& c : cases) {
        const ReadResult r = read_text(c.text);
        ASSERT_FALSE(r.failed) << c.text << ": " << r.error;
        EXPECT_EQ(r.data, c.values) << c.text;
    }
}

// "%lf" accepts the texts of infinities and not-a-numbers; so does the reader.
TEST(FileRead, NanAndInfinityAreNumbers) {
    const ReadResult r = read_text("# 1 4\nnan inf -Infinity NAN\n");
    ASSERT_FALSE(r.failed) << r.error;
    // A NaN differs from itself, so comparing the whole vector with == would fail even for a
    // correct read.
    EXPECT_TRUE(std::isnan(r.data[0]));
    EXPECT_EQ(r.data[1], HUGE_VAL);
    EXPECT_EQ(r.data[2], -HUGE_VAL);
    EXPECT_TRUE(std::isnan(r.data[3]));
}

// Short decimals are converted without from_chars, "%e" texts in words; every
// text must still give from_chars' double, bit for bit: printf's own formats
// of random doubles, texts next to the "%e" shape, and
// random digit strings around the limits of that path (53-bit integers, 19
// digits, powers of ten beyond 22, leading and trailing zeros, exponents
// without digits, signed zeros), spread over many buffer refills.
TEST(FileRead, DecimalsAreTheDoublesOfFromChars) {
    // The fixed seed yields the same texts in each run, so a failure can be reproduced.
    std::mt19937_64 rng(29);
    std::vector<std::string> texts;
    char buf[64];
    for (int i = 0; i < 60000; ++i) {
        const std::uint64_t u = rng();
        std::string t;
        if (i % 3 == 0) {
            double x = 0;
            std::memcpy(&x, &u, sizeof x);
            // A random bit pattern can be an infinity or a NaN. Shifting by 11 leaves 64 - 11 = 53
            // bits, an integer that a double holds exactly.
            if (!std::isfinite(x)) x = static_cast<double>(u >> 11);
            // Finite doubles lie below 2^1024, so the result lies below 2^24. Small inputs end up
            // subnormal or zero.
            if ((u >> 60) % 4 == 0) x = std::ldexp(x, -1000);
            // Mostly two-digit exponents, the programs' case.
            if ((u >> 60) % 4 == 1) x = std::ldexp(static_cast<double>(u >> 11), static_cast<int>(u % 150) - 140);
            const char* formats[] = {"%e", "%.17g", "%f", "%g", "%.3e", "%.15g", "%e", "%E"};
            std::snprintf(buf, sizeof buf, formats[(u >> 8) % 8], x);
            t = buf;
            // The cut text is still a valid decimal, only a different number. This does no harm,
            // since the expected value is computed from the text and not from x.
            if (t.size() > 40) t = t.substr(0, 40);  // "%f" of large values
        } else {
            // A quarter of these texts get a sign: u % 8 is 0 for a minus and 4 for a plus.
            if (u % 4 == 0) t += u % 8 == 0 ? '-' : '+';
            const int digits = 1 + static_cast<int>(rng() % 22);
            // The range is -1 to digits. With 3 digits, 0 gives ".ddd", 1 gives "d.dd" and 3 gives
            // "ddd.", whose point is added after the loop.
            const int point = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: none
            for (int k = 0; k < digits; ++k) {
                if (k == point) t += '.';
                const std::uint64_t r = rng() % 10;
                // One digit in four, on average, is forced to 0 or 9, which makes leading and
                // trailing zeros and long carries more frequent than even digits would.
                t += static_cast<char>('0' + ((rng() % 4 == 0) ? (r < 5 ? 0 : 9) : r));
            }
            if (point == digits) t += '.';
            if (rng() % 3 != 0) {
                t += rng() % 2 == 0 ? 'e' : 'E';
                const std::uint64_t s = rng() % 3;
                if (s != 0) t += s == 1 ? '+' : '-';
                const int e = static_cast<int>(rng() % 40);
                // About one exponent in ten stays without digits, such as "12e+". The value is
                // then that of "12", and the reader must still consume the "e+", or the next item
                // would start with it and fail. One written exponent in three gets an extra
                // leading zero, as in "e-07".
                if (rng() % 10 != 0) t += (rng() % 3 == 0 ? "0" : "") + std::to_string(e);
            }
        }
        texts.push_back(t);
    }
    // Integers next to 2^53, the largest exact powers of ten, 2^64 (which
    // wraps to 0 in 64 bits).
    for (const char* t : {"9007199254740992", "9007199254740993", "9007199254740991e22", "9007199254740993e-22",
                          "1e22", "1e23", "1e-22", "1e-23", "-0", "-0.0e5", "0e99999", "1234567890123456789",
                          "12345678901234567890", "18446744073709551616", "1844674407370955161.6e-3",
                          "0.00000000000000000001234", "123.e2", ".5e-3", "9.999999e+22", "9.999999e+29",
                          "1.234567e-16", "1.234567e-17", "1.234567e-051", "0.000000e+00", "1.234567e+5",
                          "1.2345678e-05", "-9.999999e-99"})
        texts.push_back(t);
    // One column, so row i is texts[i]. The line breaks after every fifth item do not follow the
    // rows, which the reader allows.
    std::string file = "# " + std::to_string(texts.size()) + " 1\n";
    for (std::size_t i = 0; i < texts.size(); ++i) file += texts[i] + (i % 5 == 4 ? "\n" : " ");
    const ReadResult r = read_text(file);
    ASSERT_FALSE(r.failed) << r.error;
    ASSERT_EQ(r.data.size(), texts.size());
    // Reporting stops after 10 wrong values, so that a broken conversion does not print tens of
    // thousands of failures.
    int wrong = 0;
    for (std::size_t i = 0; i < texts.size() && wrong < 10; ++i) {
        const char* s = texts[i].c_str();
        double x = 0;
        // from_chars does not accept a leading plus, which the reader does, so the sign is skipped
        // here.
        std::from_chars(s[0] == '+' ? s + 1 : s, s + texts[i].size(), x);
        // Comparing bytes tells -0 from 0, which == would treat as equal.
        if (std::memcmp(&x, &r.data[i], sizeof x) != 0) {
            ++wrong;
            ADD_FAILURE() << texts[i] << ": " << r.data[i] << " instead of " << x;
        }
    }
}

TEST(FileRead, StoresFromTheStartRowOfAGivenArray) {
    // Capacity 4 rows of 2 columns, file of 2 rows stored from row 1.
    ReadResult r = read_text("# 2 2\n1 2\n3 4\n", 4, 2, 1, std::vector<double>(8, -1));
    ASSERT_FALSE(r.failed) << r.error;
    // rows comes back as the number of rows read, not as the end row 1 + 2 = 3.
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.data, (std::vector<double>{-1, -1, 1, 2, 3, 4, -1, -1}));
    // A vector shorter than start + rows is grown.
    r = read_text("# 2 2\n1 2\n3 4\n", 0, 0, 2, std::vector<double>(2, -1));
    ASSERT_FALSE(r.failed) << r.error;
    // Storing 2 rows from row 2 needs (2 + 2) * 2 = 8 values. The 2 given ones fill row 0, and the
    // skipped row 1 is filled with zeros.
    EXPECT_EQ(r.data, (std::vector<double>{-1, -1, 0, 0, 1, 2, 3, 4}));
    // A failed read leaves a given array untouched.
    r = read_text("# 2 2\n1 2\n3\n", 0, 0, 0, std::vector<double>(4, -1));
    // The file ends at row 1, column 1, after three good numbers. None of them may have reached
    // the array, so values must not be stored there before the whole matrix has been read.
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.data, std::vector<double>(4, -1));
}

TEST(FileRead, EmptyArrayIgnoresTheStartRow) {
    testing::internal::CaptureStdout();
    const ReadResult r = read_text("# 1 2\n5 6\n", 0, 0, 3);
    // The capture ends before the first ASSERT, which may leave the test early and would otherwise
    // keep standard output redirected.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_EQ(r.data, (std::vector<double>{5, 6}));
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(out.rfind("KIV_File_read ", 0), 0u);
    EXPECT_NE(out.find(": storing at the beginning of the array.\n"), std::string::npos);
}

// Several cases break two rules at once to fix which check comes first: the header, then the
// space, the width, the sign and range of the counts, and finally the numbers. "space before
// width" has 3 rows for a capacity of 2 and also 2 columns instead of 5, and must report the
// space. In "no space" the need is start 8 + 3 rows = 11.
TEST(FileRead, ErrorsInTheirOrderWithExactMessages) {
    // The literal is split because E is a hexadecimal digit and would otherwise become part of the
    // \x escape.
    std::string garbage = "\x7f""ELF";
    // 73 is odd, so i * 73 + 11 passes through all 256 byte values in 256 steps, zero bytes
    // included; 600 steps cover them more than twice.
    for (int i = 0; i < 600; ++i) garbage.push_back(static_cast<char>((i * 73 + 11) % 256));
    const struct {
        const char* name;
        std::string text;  // "<none>": no file
        int rows, cols, start;
        // The complete what() text, with @ in place of the path. A header number too large for 64
        // bits is clamped, which is why "huge capacity check" reports 9223372036854775807.
        const char* message;
    } cases[] = {
        {"no file", "<none>", 0, 0, 0, "Error to open file @\n"},
        {"empty file", "", 0, 0, 0, "Error, missing head @.\n"},
        {"no hash", "2 3\n1 2 3\n", 0, 0, 0, "Error, missing head @.\n"},
        {"one number", "# 2\n", 0, 0, 0, "Error, missing head @.\n"},
        {"words", "# a b\n", 0, 0, 0, "Error, missing head @.\n"},
        {"bare sign", "# 2 -\n", 0, 0, 0, "Error, missing head @.\n"},
        {"binary", garbage, 0, 0, 0, "Error, missing head @.\n"},
        {"no space", "# 3 2\n1 2\n3 4\n5 6\n", 10, 0, 8, "Error, not enough space @ 11 vs 10.\n"},
        {"space before width", "# 3 2\n1 2\n3 4\n5 6\n", 2, 5, 0, "Error, not enough space @ 3 vs 2.\n"},
        {"width", "# 2 3\n1 2 3\n4 5 6\n", 0, 4, 0, "Error, dimension mismatch @ (4 vs 3).\n"},
        {"width before count", "# 0 3\n", 0, 4, 0, "Error, dimension mismatch @ (4 vs 3).\n"},
        {"zero rows", "# 0 4\n", 0, 0, 0, "Error, invalid rows or columns in file @\n"},
        {"negative rows", "# -2 3\n1 2 3\n", 0, 0, 0, "Error, invalid rows or columns in file @\n"},
        {"zero columns", "# 2 0\n", 0, 0, 0, "Error, invalid rows or columns in file @\n"},
        {"rows beyond int", "# 3000000000 2\n1 2\n", 0, 0, 0, "Error, invalid rows or columns in file @\n"},
        {"overflowing header", "# 99999999999999999999999 99999999999999999999999\n", 0, 0, 0,
         "Error, invalid rows or columns in file @\n"},
        {"huge capacity check", "# 99999999999999999999999 2\n", 5, 0, 0,
         "Error, not enough space @ 9223372036854775807 vs 5.\n"},
        // Headers that promise more than the file holds end in a read error,
        // never in an allocation of rows x cols.
        {"lying header", "# 2147483647 2147483647\n1 2\n", 0, 0, 0, "Error to read file @ in row 0, col 2\n"},
        {"lying rows", "# 1000000000 3\n1 2 3\n4 5 6\n", 0, 0, 0, "Error to read file @ in row 2, col 0\n"},
        {"short file", "# 3 2\n1 2\n3 4\n", 0, 0, 0, "Error to read file @ in row 2, col 0\n"},
        {"not a number", "# 2 2\n1 2\n3 x\n", 0, 0, 0, "Error to read file @ in row 1, col 1\n"},
        {"second header", "# 2 2\n1 2\n# 3 4\n", 0, 0, 0, "Error to read file @ in row 1, col 0\n"},
        {"garbage body", "# 4 4\n" + garbage, 0, 0, 0, "Error to read file @ in row 0, col 0\n"},
    };
    for (const auto& c : cases) {
        const ReadResult r = c.text == "<none>" ? read_text(nullptr, c.rows, c.cols, c.start)
                                                : read_text(c.text, c.rows, c.cols, c.start);
        EXPECT_TRUE(r.failed) << c.name;
        EXPECT_EQ(r.error, c.message) << c.name;
    }
}

// The file is read while dir still exists; its destructor runs after the return value has been
// built.
std::string written(const double* data, const int* filter, int rows, int cols, const char* format) {
    kiv_test::TempDir dir;
    KIV_File_write(data, filter, rows, cols, dir.file("out.txt").c_str(), format);
    return dir.read("out.txt");
}

TEST(FileWrite, HeaderFormatAndRowFilter) {
    const double m[] = {0.5, 2, 3, 4, 5, 6};
    EXPECT_EQ(written(m, nullptr, 1, 2, "%e "), "# 1 2\n5.000000e-01 2.000000e+00 \n");
    // Any nonzero entry keeps its row, here 1 and 7. The header counts the kept rows, 2 of 3, and
    // not the rows passed in.
    const int pick[] = {1, 0, 7};
    EXPECT_EQ(written(m, pick, 3, 2, "%.3f "), "# 2 2\n0.500 2.000 \n5.000 6.000 \n");
    const int none[] = {0, 0, 0};
    // A filter that keeps nothing still gives a header. KIV_File_read refuses such a file, as the
    // "zero rows" case above shows.
    EXPECT_EQ(written(m, none, 3, 2, "%e "), "# 0 2\n");
}

// "%e " and "%.17g " are written without printf: the characters must be
// printf's for every kind of double (random bit patterns, integers whose
// seventh digit is an exact tie, signed zeros, NaNs, infinities, subnormals),
// across the writer's buffer, and a row filter must still apply.
TEST(FileWrite, FastFormatsAreThoseOfPrintf) {
    std::mt19937_64 rng(17);
    const int rows = 3000, cols = 7;
    std::vector<double> m(rows * cols);
    for (int i = 0; i < rows * cols; ++i) {
        const std::uint64_t u = rng();
        double x = 0;
        // Case 1 gives integers of up to 8 digits, one more than "%e" prints, so rounding ties
        // occur. Case 2 scales a 12-bit integer by 2^-1100 to 2^1099, which reaches zero,
        // subnormals and infinity. The default gives values from -1000 to 1000 in steps of 0.001.
        switch (i % 4) {
            case 0: std::memcpy(&x, &u, sizeof x); break;
            case 1: x = static_cast<double>(u % 100000000); break;
            case 2: x = std::ldexp(static_cast<double>(u % 4096), static_cast<int>(u % 2200) - 1100); break;
            default: x = static_cast<double>(u % 2000001) / 1000 - 1000;
        }
        m[i] = x;
    }
    // 12345675 and 12345665 are exact ties at the seventh digit. Rounding to even gives
    // 1.234568e+07 for the first and 1.234566e+07 for the second, so always rounding up or down
    // would fail on one of them.
    const double special[] = {-0.0, 0.0, NAN, -NAN, INFINITY, -INFINITY, 5e-324, 12345675, 12345665, 0.5};
    std::copy(std::begin(special), std::end(special), m.begin());
    std::vector<int> pick(rows);
    for (int& p : pick) p = rng() % 5 != 0;
    for (const char* format : {"%e ", "%.17g "}) {
        std::string expect;
        int kept = 0;
        char buf[64];
        for (int i = 0; i < rows; ++i) {
            if (!pick[i]) continue;
            ++kept;
            for (int j = 0; j < cols; ++j) {
                // The index uses the source row i, while kept counts output rows. 64 characters
                // are enough, since "%.17g " needs at most 25.
                std::snprintf(buf, sizeof buf, format, m[i * cols + j]);
                expect += buf;
            }
            expect += "\n";
        }
        EXPECT_EQ(written(m.data(), pick.data(), rows, cols, format),
                  "# " + std::to_string(kept) + " " + std::to_string(cols) + "\n" + expect)
            << format;
    }
}

TEST(FileWrite, RoundTripKeepsSevenSignificantDigits) {
    const double m[] = {0.123456789, -98765.4321, 1e-300, 3.0};
    kiv_test::TempDir dir;
    const std::string path = dir.file("rt.txt");
    KIV_File_write(m, nullptr, 2, 2, path.c_str(), "%e ");
    std::vector<double> back;
    // rows = 0 sets no limit for the empty vector, while cols = 2 makes the reader check the width
    // in the header.
    int rows = 0, cols = 2;
    KIV_File_read(&back, &rows, &cols, path.c_str(), 0);
    // "%e" keeps six decimals: 0.123456789 becomes 1.234568e-01 and -98765.4321 becomes
    // -9.876543e+04. The other two values need fewer digits and return unchanged.
    EXPECT_EQ(back, (std::vector<double>{1.234568e-01, -9.876543e+04, 1e-300, 3.0}));
}

TEST(FileWrite, StandardOutputIsFlushedFirstAndStaysOpen) {
    const double m[] = {1, 2};
    testing::internal::CaptureStdout();
    // This text may still sit in the stdio buffer when the writer starts. It must come out before
    // the matrix, and the later "after" shows that the stream was not closed.
    std::printf("before ");
    KIV_File_write(m, nullptr, 1, 2, "stdout", "%g ");
    KIV_File_write(m, nullptr, 1, 1, "", "%g ");
    // A null path also means standard output. The format is applied to each number as it stands,
    // so without a trailing space the line ends right after the bracket.
    KIV_File_write(m, nullptr, 1, 1, nullptr, "[%g]");
    std::printf("after\n");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "before # 1 2\n1 2 \n# 1 1\n1 \n# 1 1\n[1]\nafter\n");
}

// Opening /dev/full succeeds and writing to it fails for lack of space, often only when buffered
// data is flushed. The writer must therefore check for errors up to its last flush.
TEST(FileWrite, FailuresAreFatal) {
    const double m[] = {1, 2};
    const struct {
        const char* path;
        const char* format;
        const char* message;
    } cases[] = {
        {"/nonexistent-dir/out.txt", "%e ", "Error to open file /nonexistent-dir/out.txt\n"},
        {"/dev/full", "%e ", "Error to write file /dev/full\n"},
        {"@", "", "Error to write file @\n"},  // a number that produces no characters
    };
    for (const auto& c : cases) {
        kiv_test::TempDir dir;
        std::string path = c.path;
        std::string message = c.message;
        // @ stands for a file in this case's own directory, whose path is known only now, so it is
        // put into the expected message as well.
        if (path == "@") {
            path = dir.file("out.txt");
            message.replace(message.find('@'), 1, path);
        }
        try {
            KIV_File_write(m, nullptr, 1, 2, path.c_str(), c.format);
            ADD_FAILURE() << "no error for " << path;
        } catch (const kiv::FatalError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Whatever is in `dir` besides `keep`: the temporaries a writer left behind.
std::vector<std::string> leftovers(const kiv_test::TempDir& dir, const std::string& keep) {
    // The listing does not enter subdirectories and its order is unspecified. The tests only ask
    // whether the result is empty.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename() != keep) out.push_back(e.path().filename().string());
    return out;
}

TEST(FileWriteWhole, ReplacesTheTargetAndItsLinkWithTheWholeContent) {
    kiv_test::TempDir dir;
    const std::string path = dir.file("a.txt");
    std::string error;
    ASSERT_TRUE(KIV_File_write_whole(path, "first\n", false, &error)) << error;
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(KIV_File_write_whole(path, std::string(100000, 'x'), true, &error)) << error;
    EXPECT_EQ(dir.read("a.txt"), std::string(100000, 'x'));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask keeps the permission, set-id and sticky bits and drops the file type that st_mode
    // also holds.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the permissions of the file it replaces";
    EXPECT_TRUE(leftovers(dir, "a.txt").empty());

    // A link at the target is replaced, never written through.
    dir.write("other.txt", "kept");
    // The link's relative target is resolved from the directory of the link, so it points to the
    // other.txt written above. Reading "link" follows links, so only the unchanged other.txt and
    // the is_symlink test together prove that the link was replaced.
    ASSERT_EQ(symlink("other.txt", dir.file("link").c_str()), 0);
    ASSERT_TRUE(KIV_File_write_whole(dir.file("link"), "new", false, &error)) << error;
    EXPECT_EQ(dir.read("other.txt"), "kept");
    EXPECT_EQ(dir.read("link"), "new");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link")));
}

// The first case fails before a temporary exists, as its directory is missing. The second fails
// because the target is a directory, and whatever was created on the way must be gone afterwards.
TEST(FileWriteWhole, FailuresNameTheFileAndLeaveNoTemporary) {
    kiv_test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {dir.file("none/a.txt"), "cannot create a temporary file for " + dir.file("none/a.txt") +
                                     ": No such file or directory"},
        {dir.file("sub"), "cannot write " + dir.file("sub") + ": Is a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(KIV_File_write_whole(c.path, "x", false, &error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(leftovers(dir, "sub"), std::vector<std::string>{});
    // leftovers does not look inside sub, so it is checked separately.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
}

TEST(FileWriteWhole, ConcurrentWritersOfOneTargetNeverMix) {
    kiv_test::TempDir dir;
    const std::string path = dir.file("t.txt");
    std::vector<std::string> contents;
    // Four texts of one repeated letter each, "a" to "d". A file with parts of two writers would
    // equal none of them.
    for (char c = 'a'; c < 'e'; ++c) contents.emplace_back(200000, c);
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    // Each thread owns a copy of its text, while path and failures are shared by reference and
    // outlive the threads, which are joined below.
    for (const std::string& text : contents)
        writers.emplace_back([&, text] {
            for (int k = 0; k < 20; ++k) {
                std::string error;
                if (!KIV_File_write_whole(path, text, false, &error)) ++failures;
            }
        });
    // Joining comes before the checks, so the file read next is the final state after 4 * 20 = 80
    // replacements.
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string now = dir.read("t.txt");
    EXPECT_NE(std::find(contents.begin(), contents.end(), now), contents.end()) << "a mix of writers";
    EXPECT_TRUE(leftovers(dir, "t.txt").empty());
}

}  // namespace
