#include <kiv/lib/io.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <kiv/lib/error.h>

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

bool is_stdout(const char* path) { return path == nullptr || path[0] == '\0' || std::strcmp(path, "stdout") == 0; }

int skip_space(std::FILE* fp) {
    int c = 0;
    while ((c = std::getc(fp)) != EOF && std::isspace(c)) {
    }
    return c;
}

// One "%d" item of the header, kept in 64 bits (saturated) so that a value
// beyond int is reported instead of wrapping.
bool read_header_int(std::FILE* fp, std::int64_t* out) {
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
bool read_header(std::FILE* fp, std::int64_t* rows, std::int64_t* cols) {
    if (skip_space(fp) != '#') return false;
    if (!read_header_int(fp, rows) || !read_header_int(fp, cols)) return false;
    const int c = skip_space(fp);
    if (c != EOF) std::ungetc(c, fp);
    return true;
}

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
// a truncated matrix that looks whole. The temporary is removed on every
// other way out.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!temp_.empty()) std::remove(temp_.c_str());
    }
    void arm(std::string temp, std::string target) {
        temp_ = std::move(temp);
        target_ = std::move(target);
    }
    // Moves the temporary over the target; true when there was nothing to move.
    bool commit() {
        if (temp_.empty()) return true;
        const bool ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
        if (ok) temp_.clear();
        return ok;
    }

private:
    std::string temp_;
    std::string target_;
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

    const std::string target(path);
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // A name the system cannot hold is refused here, as fopen would; the base
    // name is cut so that the temporary name stays within that limit.
    const std::string base = target.substr(dir.size());
    const long name_max = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (base.size() > static_cast<std::size_t>(name_max > 0 ? name_max : 255)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::string name = dir + "." + base.substr(0, 200) + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    temp->arm(name, target);
    fchmod(fd, creation_mode(&st, exists));
    kiv::FilePtr fp(fdopen(fd, "w"));
    if (fp == nullptr) close(fd);
    return fp;
}

}  // namespace

void KIV_File_read(std::vector<double>* data, int* rows, int* cols, const char* path, int start) {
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
        kiv::messagef("KIV_File_read %s: storing at the beginning of the array.\n", file);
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
        if (fp == nullptr) kiv::fatalf("Error to open file %s\n", file);
    }
    std::FILE* out = fp.get();

    int selected = 0;
    if (filter == nullptr) {
        selected = rows;
    } else {
        for (int i = 0; i < rows; ++i) selected += filter[i] != 0 ? 1 : 0;
    }
    if (std::fprintf(out, "# %d %d\n", selected, cols) <= 0) kiv::fatalf("Error to write file %s\n", file);
    for (int i = 0; i < rows; ++i) {
        if (filter != nullptr && filter[i] == 0) continue;
        const double* row = data + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols);
        for (int j = 0; j < cols; ++j) {
            if (std::fprintf(out, format, row[j]) <= 0) kiv::fatalf("Error to write file %s\n", file);
        }
        if (std::fputc('\n', out) == EOF) kiv::fatalf("Error to write file %s\n", file);
    }
    // Buffered output fails at the flush at the latest (a full disk, say).
    if (std::fflush(out) != 0 && !to_stdout) kiv::fatalf("Error to write file %s\n", file);
    if (!to_stdout && std::fclose(fp.release()) != 0) kiv::fatalf("Error to write file %s\n", file);
    if (!temp.commit()) kiv::fatalf("Error to write file %s\n", file);
    return selected;
}
