// The matrix reader as it was before it read through a buffer: fscanf("%lf")
// per number. Kept as the reference that the differential fuzz target and the
// reader benchmark compare the library's reader with.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include <kiv/lib/error.h>

namespace kiv_reference {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

inline int skip_space(std::FILE* fp) {
    int c = 0;
    while ((c = std::getc(fp)) != EOF && std::isspace(c)) {
    }
    return c;
}

// One "%d" item of the header, kept in 64 bits (saturated) so that a value
// beyond int is reported instead of wrapping.
inline bool read_header_int(std::FILE* fp, std::int64_t* out) {
    int c = skip_space(fp);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(fp);
    }
    if (c == EOF || !std::isdigit(c)) return false;
    std::int64_t value = 0;
    for (; c != EOF && std::isdigit(c); c = std::getc(fp)) {
        const int digit = c - '0';
        value = value > (kMaxCount - digit) / 10 ? kMaxCount : value * 10 + digit;
    }
    if (c != EOF) std::ungetc(c, fp);
    *out = negative ? -value : value;
    return true;
}

// The header "# rows cols": white space is free around and between the items
// and is consumed after the second number.
inline bool read_header(std::FILE* fp, std::int64_t* rows, std::int64_t* cols) {
    if (skip_space(fp) != '#') return false;
    if (!read_header_int(fp, rows) || !read_header_int(fp, cols)) return false;
    const int c = skip_space(fp);
    if (c != EOF) std::ungetc(c, fp);
    return true;
}

// No file can hold more numbers than half its size (each needs a character
// and a separator), which bounds what a header may make us reserve.
inline std::int64_t numbers_that_fit(std::FILE* fp) {
    struct stat st {};
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::int64_t>(st.st_size) / 2 + 1;
}


inline void old_read(std::vector<double>* data, int* rows, int* cols, const char* path, int start) {
    const char* file = path == nullptr ? "" : path;
    kiv::FilePtr fp(std::fopen(file, "r"));
    if (fp == nullptr) kiv::fatalf("Error to open file %s\n", file);

    std::int64_t R = 0, C = 0;
    if (!read_header(fp.get(), &R, &C)) kiv::fatalf("Error, missing head %s.\n", file);

    std::int64_t need = 0;
    if (__builtin_add_overflow(R, std::int64_t{start}, &need)) need = kMaxCount;
    if (*rows != 0 && *rows < need) {
        kiv::fatalf("Error, not enough space %s %lld vs %d.\n", file, static_cast<long long>(need), *rows);
    }
    if (*cols != 0 && *cols != C) {
        kiv::fatalf("Error, dimension mismatch %s (%d vs %lld).\n", file, *cols, static_cast<long long>(C));
    }
    constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
    if (R <= 0 || C <= 0 || R > kIntMax || C > kIntMax) {
        kiv::fatalf("Error, invalid rows or columns in file %s\n", file);
    }
    *rows = static_cast<int>(R);
    *cols = static_cast<int>(C);
    if (data->empty() && start != 0) {
        std::printf("KIV_File_read %s: storing at the beginning of the array.\n", file);
        start = 0;
    }
    if (start < 0) kiv::fatalf("Error, invalid start row %d for file %s\n", start, file);

    // The header is not trusted with an allocation: the numbers are collected
    // as they are actually read, so a lying header ends in a read error.
    const std::int64_t count = R * C;  // both below 2^31: no overflow
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::min(count, numbers_that_fit(fp.get()))));
    for (std::int64_t i = 0; i < R; ++i) {
        for (std::int64_t j = 0; j < C; ++j) {
            double x = 0.0;
            if (std::fscanf(fp.get(), "%lf", &x) != 1) {
                kiv::fatalf("Error to read file %s in row %lld, col %lld\n", file, static_cast<long long>(i),
                            static_cast<long long>(j));
            }
            values.push_back(x);
        }
    }
    fp.reset();

    if (data->empty()) {
        *data = std::move(values);
        return;
    }
    const auto offset = static_cast<std::size_t>(start) * static_cast<std::size_t>(C);
    if (data->size() < offset + values.size()) data->resize(offset + values.size());
    std::copy(values.begin(), values.end(), data->begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace kiv_reference
