/*
 * Finds and filters an experiment's run files by name. The leftover check splits a prefix into
 * directory and base name, passes each directory entry through a strict name parser and folds the
 * matches into one warning and a count. The other two functions serve constrained problems: one
 * derives the constraint file's name from a run file's, the other uses such a file to compact a
 * matrix in place. They share no state.
 */
#include <kiv/framework/runfiles.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <kiv/framework/common.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>

namespace {

// Nine digits reach at most 999999999, so the sum in run_number fits an int; ten could overflow
// it.
constexpr int kMaxDigits = 9;  // run numbers beyond an int are nobody's

// The run files' extensions, in the order a warning names them.
constexpr const char* kExtensions[] = {".pos", ".pof", ".pcv"};

// The index in kExtensions of `name`'s extension, or -1.
int extension_of(std::string_view name) {
    if (name.size() < 4) return -1;
    const std::string_view ext = name.substr(name.size() - 4);
    for (int i = 0; i < 3; ++i)
        if (ext == kExtensions[i]) return i;
    return -1;
}

// The run number of `name` when it is prefix + "%.2d" + ".pos"/".pof"/".pcv", else -1.
int run_number(std::string_view name, std::string_view base) {
    // Six is the shortest tail: two digits and a four-character extension.
    if (name.size() < base.size() + 6 || name.substr(0, base.size()) != base) return -1;
    if (extension_of(name) < 0) return -1;
    const std::string_view digits = name.substr(base.size(), name.size() - base.size() - 4);
    if (digits.size() > kMaxDigits) return -1;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    // Only the spelling optirun writes: R01, R10, R100, never R1 or R001.
    return kiv::format("%.2d", n) == digits ? n : -1;
}

}  // namespace

int KIV_RunFiles_warn_leftover(const std::string& prefix, int runs) {
    const auto slash = prefix.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    int count = 0;
    int first = 0;
    int last = 0;
    std::string only;
    bool seen[3] = {false, false, false};  // extensions among the files of run `first` when it is the only one
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable directory from throwing: the loop ends
    // and what was counted so far stands. The iteration order is unspecified, so first and last
    // are kept as a running minimum and maximum.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const int n = run_number(name, base);
        if (n < 0 || n <= runs) continue;
        if (count == 0 || n < first) first = n;
        if (count == 0 || n > last) last = n;
        only = name;
        seen[extension_of(name)] = true;
        ++count;
    }
    if (count == 0) return 0;
    const std::string where = slash == std::string::npos ? "" : dir;
    std::string exts;  // ".pos/.pof", and "/.pcv" after them beside a constrained run's files
    for (int i = 0; i < 3; ++i)
        if (seen[i]) exts += exts.empty() ? kExtensions[i] : std::string("/") + kExtensions[i];
    // count is of files, not runs: with runs 10 and prefix res/A_R, the files A_R11.pos and
    // A_R11.pof give count 2 and first == last == 11, printed as res/A_R11.pos/.pof. With
    // A_R12.pos as well it is res/A_R11 to res/A_R12.
    const std::string files = count == 1 ? where + only
                                         : first == last ? kiv::format("%s%s%.2d%s", where.c_str(),
                                                                        base.c_str(), first, exts.c_str())
                                                         : kiv::format("%s%s%.2d to %s%s%.2d", where.c_str(),
                                                                       base.c_str(), first, where.c_str(),
                                                                       base.c_str(), last);
    kiv::warnf("Warning, %d run file%s of an earlier experiment remain%s: %s; this experiment wrote %d run%s.\n",
                 count, count == 1 ? "" : "s", count == 1 ? "s" : "", files.c_str(), runs < 0 ? 0 : runs,
                 runs == 1 ? "" : "s");
    return count;
}

std::string KIV_RunFiles_constraint_file(const std::string& run_file) {
    const auto slash = run_file.rfind('/');
    const auto dot = run_file.rfind('.');
    // A dot in a directory name is no extension, so res.d/A_R01 becomes res.d/A_R01.pcv; nor is a
    // dot that opens the name after a slash.
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has_ext ? run_file.substr(0, dot) : run_file) + ".pcv";
}

void KIV_RunFiles_keep_feasible(std::vector<double>* F, int* rows, int cols, const std::string& file,
                                const std::string& constraint_file) {
    std::vector<double> G;
    int grows = 0;
    int ncon = 0;
    KIV_File_read(&G, &grows, &ncon, constraint_file.c_str(), 0);
    if (grows != *rows)
        kiv::fatalf("Error, the constraint file %s has %d rows, %s %d.", constraint_file.c_str(), grows, file.c_str(),
                    *rows);
    const auto c = static_cast<std::size_t>(cols);
    int kept = 0;
    for (int i = 0; i < *rows; ++i) {
        if (KIV_MOP_violation(G.data() + static_cast<std::size_t>(i) * ncon, ncon) != 0.0) continue;
        // kept never passes i, so rows move only toward the front and no unread row is
        // overwritten. With 2 columns and rows 0 and 2 of 3 feasible, elements 4 and 5 move to 2
        // and 3, and F shrinks to 4 elements.
        if (kept != i) std::copy(F->begin() + i * c, F->begin() + (i + 1) * c, F->begin() + kept * c);
        ++kept;
    }
    F->resize(kept * c);
    *rows = kept;
}
