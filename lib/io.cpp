// Matrix text files: the reader and the writer.
//
// Literature:
//   W. D. Clinger. How to read floating point numbers accurately. PLDI 1990
//     (short decimals as one exact integer times or over an exact power of ten).
//   D. Lemire. Number parsing at a gigabyte per second. Software: Practice and
//     Experience 51(8), 2021 (eight digits checked and converted in a word).
#include <kiv/lib/io.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <kiv/lib/error.h>

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

bool is_stdout(const char* path) { return path == nullptr || path[0] == '\0' || std::strcmp(path, "stdout") == 0; }

// The file through a growing buffer: the reader looks ahead by offsets from
// the current position, and a number is always whole in memory when it is
// converted. Only what the numbers need is read, so a device or a pipe that
// never ends stops being read once the matrix is complete.
class Input {
public:
    explicit Input(std::FILE* fp) : fp_(fp), buf_(1 << 16) {}

    // The character `i` places ahead, or EOF.
    int peek(std::size_t i) {
        if (pos_ + i >= end_ && !fill(i + 1)) return EOF;
        return static_cast<unsigned char>(buf_[pos_ + i]);
    }
    const char* here() const { return buf_.data() + pos_; }
    // Up to `want` characters from the position on in *p, their count in
    // *avail; true when the file ends within them (they are all there is).
    bool window(std::size_t want, const char** p, std::size_t* avail) {
        if (end_ - pos_ < want) fill(want);
        *p = buf_.data() + pos_;
        *avail = end_ - pos_;
        return *avail < want;
    }
    void advance(std::size_t n) { pos_ += n; }

private:
    // Makes at least `need` characters available from the position on;
    // false when the file ends first.
    bool fill(std::size_t need) {
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        while (end_ < need) {
            if (eof_) return false;
            if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
            const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, fp_);
            end_ += got;
            if (got == 0) eof_ = true;
        }
        return true;
    }

    std::FILE* fp_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_xdigit(int c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
int lower(int c) { return (c >= 'A' && c <= 'Z') ? c | 0x20 : c; }

int skip_space(Input* in) {
    while (is_space(in->peek(0))) in->advance(1);
    return in->peek(0);
}

// One "%d" item of the header, kept in 64 bits (saturated) so that a value
// beyond int is reported instead of wrapping.
bool read_header_int(Input* in, std::int64_t* out) {
    int c = skip_space(in);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        in->advance(1);
        c = in->peek(0);
    }
    if (!is_digit(c)) return false;
    std::int64_t value = 0;
    for (; is_digit(c); in->advance(1), c = in->peek(0)) {
        const int digit = c - '0';
        value = value > (kMaxCount - digit) / 10 ? kMaxCount : value * 10 + digit;
    }
    *out = negative ? -value : value;
    return true;
}

// The header "# rows cols": white space is free around and between the items.
bool read_header(Input* in, std::int64_t* rows, std::int64_t* cols) {
    if (skip_space(in) != '#') return false;
    in->advance(1);
    return read_header_int(in, rows) && read_header_int(in, cols);
}

// Reads one number as "%lf" does: leading white space, an optional sign, then
// "nan", "inf" or "infinity" in any case, or the longest run of characters
// that can continue a decimal or hexadecimal (0x) number, the exponent's
// letter and sign included even when no digit follows them ("1e+" reads 1).
// The run must hold a digit (for 0x, a digit or the point). Its value is what
// strtod makes of it.
class NumberReader {
public:
    bool read(Input* in, double* x) {
        // Most numbers lie whole in a window of the buffer, white space before
        // them included, and are read there; hexadecimal numbers, words and
        // longer runs are scanned again through the buffer's refills.
        const char* p = nullptr;
        std::size_t avail = 0;
        bool all = in->window(kWindow, &p, &avail);
        std::size_t lead = 0;
        while (lead < avail && is_space(p[lead])) ++lead;
        if (lead == avail && !all) {
            skip_space(in);
            all = in->window(kWindow, &p, &avail);
        } else {
            in->advance(lead);
            p += lead;
            avail -= lead;
        }
        std::size_t len = 0;
        const int quick = decimal(p, avail, all, x, &len);
        if (quick >= 0) {
            in->advance(len);
            return quick == 1;
        }
        Scan r = scan([p, avail](std::size_t i) { return i < avail ? static_cast<unsigned char>(p[i]) : EOF; });
        if (!all && r.n + 1 >= avail) {
            r = scan([in](std::size_t i) { return in->peek(i); });
            p = in->here();
        }
        if (!r.ok) return false;
        bool done = false;
        if (r.kind == kDecimal) {
            // Correctly rounded as strtod; strtod takes over where from_chars
            // reports a range error (strtod's huge or tiny value is kept).
            const char* b = p[0] == '+' ? p + 1 : p;
            done = std::from_chars(b, p + r.n, *x).ec == std::errc();
        }
        if (!done) *x = with_strtod(p, r.n);
        in->advance(r.n);
        return true;
    }

private:
    static constexpr std::size_t kWindow = 128;
    enum Kind { kDecimal, kHex, kWord };
    struct Scan {
        bool ok;
        std::size_t n;
        Kind kind;
    };

    // A decimal number read by from_chars alone, which takes the same run as
    // "%lf" but for an exponent without digits ("1e", "1e+"): that one is
    // taken on here. 1: read (len characters), 0: no number, -1: left to the
    // scan (a sign not followed by a digit or point, 0x, a range error, a run
    // that may go on beyond the window).
    static int decimal(const char* p, std::size_t avail, bool all, double* x, std::size_t* len) {
        const char* end = p + avail;
        const char* b = (avail > 0 && (*p == '+' || *p == '-')) ? p + 1 : p;
        if (b + 1 >= end) return -1;
        if (!(is_digit(*b) || *b == '.') || (b[0] == '0' && lower(b[1]) == 'x')) return -1;
        if (const char* q = short_decimal(b, end, *p == '-', x); q != nullptr && (all || q + 1 < end)) {
            *len = static_cast<std::size_t>(q - p);
            return 1;
        }
        const char* start = *p == '+' ? p + 1 : p;
        const auto r = std::from_chars(start, end, *x);
        if (r.ec == std::errc::invalid_argument) return 0;
        if (r.ec != std::errc()) return -1;
        const char* q = r.ptr;
        if (q < end && lower(*q) == 'e' && std::find_if(start, q, [](char ch) { return lower(ch) == 'e'; }) == q) {
            ++q;
            if (q < end && (*q == '+' || *q == '-')) ++q;
        }
        if (!all && q + 1 >= end) return -1;
        *len = static_cast<std::size_t>(q - p);
        return 1;
    }

    // The text "%e" makes of a finite double with an exponent of two digits,
    // d.dddddde+dd or d.dddddde-dd, checked and converted in two words (the
    // digits by Lemire's SWAR steps) with 13 characters readable at s: the
    // seven digits as an integer in *m, the power of ten that scales it in
    // *power. False for any other text.
    static bool printf_e(const char* s, std::uint64_t* m, int* power) {
        std::uint64_t w = 0;
        std::memcpy(&w, s, 8);
        if (((w >> 8) & 0xFF) != '.') return false;
        // The point read as a '0' makes eight digits d0 0 d1..d6.
        const std::uint64_t t = ((w & ~std::uint64_t{0xFF00}) | 0x3000) - 0x3030303030303030;
        if (((t | (t + 0x7676767676767676)) & 0x8080808080808080) != 0) return false;
        std::uint32_t e = 0;
        std::memcpy(&e, s + 8, 4);
        const unsigned sign = (e >> 8) & 0xFF;
        const unsigned e1 = ((e >> 16) & 0xFF) - '0';
        const unsigned e2 = (e >> 24) - '0';
        if (((e & 0xFF) | 0x20) != 'e' || (sign != '+' && sign != '-') || e1 > 9 || e2 > 9 || is_digit(s[12]))
            return false;
        std::uint64_t d = t * 10 + (t >> 8);
        d = (((d & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
             (((d >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
            32;
        // d is d0 * 10^7 + d1..d6; the digits are d0 * 10^6 + d1..d6.
        *m = d - 9000000 * (t & 0xFF);
        const int p = static_cast<int>(e1 * 10 + e2);
        *power = (sign == '-' ? -p : p) - 6;
        return true;
    }

    // The numbers the programs write ("%e ", "%f ", short "%g" texts) without
    // from_chars: when the digits make an integer of at most 53 bits and the
    // power of ten is at most 22 either way, both are exact doubles and one
    // correctly rounded product or quotient is the correctly rounded value
    // (Clinger's fast path), the same double as from_chars gives. s is past
    // the sign. The end of the number, or null for anything else (more than
    // 19 digits, a larger power, an exponent's letter without digits), which
    // from_chars then reads.
    static const char* short_decimal(const char* s, const char* end, bool negative, double* x) {
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        std::uint64_t m = 0;
        int power = 0;
        if (end - s >= 13 && printf_e(s, &m, &power)) {
            s += 12;
        } else {
            const char* first = s;
            for (; s < end && is_digit(*s); ++s) m = m * 10 + static_cast<unsigned>(*s - '0');
            std::ptrdiff_t digits = s - first;
            std::ptrdiff_t scale = 0;  // digits after the point
            if (s < end && *s == '.') {
                const char* point = ++s;
                for (; s < end && is_digit(*s); ++s) m = m * 10 + static_cast<unsigned>(*s - '0');
                scale = s - point;
                digits += scale;
            }
            if (digits == 0 || digits > 19) return nullptr;
            if (s < end && (*s | 0x20) == 'e') {
                const char* e = s + 1;
                const bool down = e < end && *e == '-';
                if (e < end && (*e == '+' || *e == '-')) ++e;
                if (e >= end || !is_digit(*e)) return nullptr;
                for (; e < end && is_digit(*e); ++e)
                    if (power < 10000) power = power * 10 + (*e - '0');
                if (down) power = -power;
                s = e;
            }
            power -= static_cast<int>(scale);
        }
        if (m == 0) {
            *x = negative ? -0.0 : 0.0;
            return s;
        }
        if (m > (std::uint64_t{1} << 53) || power < -22 || power > 22) return nullptr;
        const double v = power < 0 ? static_cast<double>(m) / kPow10[-power] : static_cast<double>(m) * kPow10[power];
        *x = negative ? -v : v;
        return s;
    }

    // get(i): the character i places ahead of the number's start, or EOF.
    template <typename Get>
    static Scan scan(Get get) {
        std::size_t n = 0;
        int c = get(0);
        if (c == '+' || c == '-') c = get(++n);
        if (lower(c) == 'n' || lower(c) == 'i') {
            const char* w = lower(c) == 'n' ? "nan" : "infinity";
            for (std::size_t i = 0; i < 3; ++i)
                if (lower(get(n + i)) != w[i]) return {false, n + i, kWord};
            if (w[0] == 'i' && lower(get(n + 3)) == 'i') {
                for (std::size_t i = 3; i < 8; ++i)
                    if (lower(get(n + i)) != w[i]) return {false, n + i, kWord};
                return {true, n + 8, kWord};
            }
            return {true, n + 3, kWord};
        }
        // Digits with at most one point among them, then the exponent's
        // letter (after a digit only), its sign and its decimal digits.
        bool hex = false, digit = false;
        if (c == '0') {
            digit = true;
            c = get(++n);
            if (lower(c) == 'x') {
                hex = true;
                digit = false;
                c = get(++n);
            }
        }
        auto mantissa_digit = [hex](int ch) { return is_digit(ch) || (hex && is_xdigit(ch)); };
        for (; mantissa_digit(c); c = get(++n)) digit = true;
        bool dot = false;
        if (c == '.') {
            dot = true;
            for (c = get(++n); mantissa_digit(c); c = get(++n)) digit = true;
        }
        if (digit && lower(c) == (hex ? 'p' : 'e')) {
            c = get(++n);
            if (c == '+' || c == '-') c = get(++n);
            for (; is_digit(c); c = get(++n)) {
            }
        }
        return {digit || (hex && dot), n, hex ? kHex : kDecimal};
    }

    double with_strtod(const char* s, std::size_t n) {
        text_.assign(s, n);
        return std::strtod(text_.c_str(), nullptr);
    }

    std::string text_;
};

// No file can hold more numbers than half its size (each needs a character
// and a separator), which bounds what a header may make us reserve.
std::int64_t numbers_that_fit(std::FILE* fp) {
    struct stat st {};
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::int64_t>(st.st_size) / 2 + 1;
}


// A file is written under a temporary name in the target's directory and
// renamed over the target only once every write, the flush and the close have
// succeeded: a failed or interrupted write leaves the old file or none, never
// a truncated file that looks whole. The temporary is removed on every other
// way out. Each writer gets its own name (mkstemp), so writers of one target
// never share a temporary.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!temp_.empty()) unlink(temp_.c_str());
    }
    // Creates the temporary beside `target` with permissions `mode`: its
    // descriptor, or -1 with errno set.
    int create(const std::string& target, mode_t mode) {
        const std::size_t slash = target.rfind('/');
        dir_ = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
        // A name the system cannot hold is refused here, as open would; the
        // base name is cut so that the temporary name stays within that limit.
        const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
        const long name_max = pathconf(dir_.c_str(), _PC_NAME_MAX);
        if (base.size() > static_cast<std::size_t>(name_max > 0 ? name_max : 255)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::string name = (slash == std::string::npos ? std::string() : dir_) + "." + base.substr(0, 200) + ".XXXXXX";
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        temp_ = std::move(name);
        target_ = target;
        fchmod(fd, mode);
        return fd;
    }
    // Moves the temporary over the target (true when there was nothing to
    // move); `durable` also syncs the directory, so that the rename itself
    // survives a crash of the machine.
    bool commit(bool durable) {
        if (temp_.empty()) return true;
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
        temp_.clear();
        if (!durable) return true;
        const int dfd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) return false;
        const bool ok = fsync(dfd) == 0;
        close(dfd);
        return ok;
    }

private:
    std::string temp_;
    std::string target_;
    std::string dir_;
};

// Permissions a plain fopen(path, "w") would give: those of the file it
// replaces, or 0666 less the umask for a new one.
mode_t creation_mode(const struct stat* existing, bool exists) {
    if (exists) return existing->st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Opens the stream that a write of `path` goes through. Regular files (new or
// replaced) get a temporary armed in `temp`; a directory is refused; anything
// else that exists (a device, a pipe, a symbolic link) is written in place, as
// renaming over it would replace the device or the link itself.
kiv::FilePtr open_for_write(const char* path, TempFile* temp) {
    struct stat st {};
    const bool exists = lstat(path, &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return nullptr;
    if (exists && !S_ISREG(st.st_mode)) return kiv::FilePtr(std::fopen(path, "w"));
    const int fd = temp->create(path, creation_mode(&st, exists));
    if (fd < 0) return nullptr;
    kiv::FilePtr fp(fdopen(fd, "w"));
    if (fp == nullptr) close(fd);
    return fp;
}

}  // namespace

void KIV_File_read(std::vector<double>* data, int* rows, int* cols, const char* path, int start) {
    const char* file = path == nullptr ? "" : path;
    kiv::FilePtr fp(std::fopen(file, "r"));
    if (fp == nullptr) kiv::fatalf(kiv::ErrorCategory::file, "Error to open file %s\n", file);

    Input in(fp.get());
    std::int64_t R = 0, C = 0;
    if (!read_header(&in, &R, &C)) kiv::fatalf("Error, missing head %s.\n", file);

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
        kiv::messagef("KIV_File_read %s: storing at the beginning of the array.\n", file);
        start = 0;
    }
    if (start < 0) kiv::fatalf("Error, invalid start row %d for file %s\n", start, file);

    // The header is not trusted with an allocation: the numbers are collected
    // as they are actually read, so a lying header ends in a read error.
    const std::int64_t count = R * C;  // both below 2^31: no overflow
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::min(count, numbers_that_fit(fp.get()))));
    NumberReader number;
    for (std::int64_t i = 0; i < R; ++i) {
        for (std::int64_t j = 0; j < C; ++j) {
            double x = 0.0;
            if (!number.read(&in, &x)) {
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

int KIV_File_write(const double* data, const int* filter, int rows, int cols, const char* path,
                   const char* format) {
    const bool to_stdout = is_stdout(path);
    const char* file = to_stdout ? "stdout" : path;
    kiv::FilePtr fp;
    TempFile temp;
    if (to_stdout) {
        std::fflush(stdout);
        fp.reset(stdout);
    } else {
        fp = open_for_write(file, &temp);
        if (fp == nullptr) kiv::fatalf(kiv::ErrorCategory::file, "Error to open file %s\n", file);
    }
    std::FILE* out = fp.get();

    int selected = 0;
    if (filter == nullptr) {
        selected = rows;
    } else {
        for (int i = 0; i < rows; ++i) selected += filter[i] != 0 ? 1 : 0;
    }
    if (std::fprintf(out, "# %d %d\n", selected, cols) <= 0)
        kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", file);
    // The formats the programs write with are made by to_chars: the same
    // characters as printf (both give the exact decimal rounding, ties to
    // even), several times faster. Any other format goes through fprintf.
    const bool sci = std::strcmp(format, "%e ") == 0;
    const bool g17 = std::strcmp(format, "%.17g ") == 0;
    char buf[1 << 14];
    std::size_t used = 0;
    auto flush_buf = [&] {
        if (used > 0 && std::fwrite(buf, 1, used, out) != used)
            kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", file);
        used = 0;
    };
    for (int i = 0; i < rows; ++i) {
        if (filter != nullptr && filter[i] == 0) continue;
        const double* row = data + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols);
        if (sci || g17) {
            for (int j = 0; j < cols; ++j) {
                if (used + 64 > sizeof buf) flush_buf();
                const auto r = sci ? std::to_chars(buf + used, buf + sizeof buf, row[j], std::chars_format::scientific, 6)
                                   : std::to_chars(buf + used, buf + sizeof buf, row[j], std::chars_format::general, 17);
                used = static_cast<std::size_t>(r.ptr - buf);
                buf[used++] = ' ';
            }
            buf[used++] = '\n';
            continue;
        }
        for (int j = 0; j < cols; ++j) {
            if (std::fprintf(out, format, row[j]) <= 0)
                kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", file);
        }
        if (std::fputc('\n', out) == EOF) kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", file);
    }
    flush_buf();
    // Buffered output fails at the flush at the latest (a full disk, say).
    if (std::fflush(out) != 0 && !to_stdout) kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", file);
    if (!to_stdout && std::fclose(fp.release()) != 0)
        kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", file);
    if (!temp.commit(false)) kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", file);
    return selected;
}

bool KIV_File_write_whole(const std::string& path, std::string_view content, bool durable, std::string* error) {
    auto fail = [&](const char* what) {
        if (error != nullptr) *error = kiv::format("cannot %s %s: %s", what, path.c_str(), std::strerror(errno));
        return false;
    };
    struct stat st {};
    const bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return fail("write");
    }
    TempFile temp;
    const int fd = temp.create(path, creation_mode(&st, exists && S_ISREG(st.st_mode)));
    if (fd < 0) return fail("create a temporary file for");
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            close(fd);
            errno = saved;
            return fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    // The data reach the disk before the name does: after a crash the file
    // is the old one or the whole new one, never a new name on lost data.
    if (fsync(fd) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return fail("write");
    }
    if (close(fd) != 0) return fail("write");
    if (!temp.commit(durable)) return fail("rename the temporary file over");
    return true;
}

// Declared so that the stream closes before its temporary goes and its
// buffer last.
struct kiv::WholeFile::Impl {
    std::vector<char> buffer;
    TempFile temp;
    kiv::FilePtr fp;
    std::string path;
};

kiv::WholeFile::WholeFile() = default;
kiv::WholeFile::~WholeFile() = default;

bool kiv::WholeFile::open(const std::string& path, std::size_t buffer_size, std::string* error) {
    impl_ = std::make_unique<Impl>();
    impl_->path = path;
    struct stat st {};
    const bool exists = lstat(path.c_str(), &st) == 0;
    int fd = -1;
    if (exists && S_ISDIR(st.st_mode))
        errno = EISDIR;
    else
        fd = impl_->temp.create(path, creation_mode(&st, exists && S_ISREG(st.st_mode)));
    if (fd >= 0) {
        impl_->fp.reset(fdopen(fd, "w"));
        if (impl_->fp == nullptr) close(fd);
    }
    if (impl_->fp == nullptr) {
        if (error != nullptr)
            *error = kiv::format("cannot create a temporary file for %s: %s", path.c_str(), std::strerror(errno));
        impl_.reset();
        return false;
    }
    impl_->buffer.resize(buffer_size > 0 ? buffer_size : BUFSIZ);
    setvbuf(impl_->fp.get(), impl_->buffer.data(), _IOFBF, impl_->buffer.size());
    return true;
}

std::FILE* kiv::WholeFile::stream() const { return impl_ != nullptr ? impl_->fp.get() : nullptr; }

bool kiv::WholeFile::commit(bool durable, std::string* error) {
    if (impl_ == nullptr) {
        if (error != nullptr) *error = "no file is being written";
        return false;
    }
    std::unique_ptr<Impl> impl = std::move(impl_);
    std::FILE* fp = impl->fp.get();
    const bool written = std::ferror(fp) == 0 && std::fflush(fp) == 0 && (!durable || fsync(fileno(fp)) == 0);
    const bool closed = std::fclose(impl->fp.release()) == 0;
    if (!written || !closed || !impl->temp.commit(durable)) {
        if (error != nullptr) *error = kiv::format("cannot write %s: %s", impl->path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}
