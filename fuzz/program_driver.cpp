// Command-line fuzzing of one program: the program's own source is compiled
// into the target with its main() renamed to kiv_program_main (see the fuzz
// section of CMakeLists.txt), and every input becomes one invocation.
//
// Input: the argument words, one per line (argv[0] is the program's name). Each
// invocation runs in a scratch directory holding only a fixed set of small
// fixture files (matrices, a parameter file, seed files, run files), so that words can
// name real inputs. Words are kept inside that directory (no absolute paths,
// no ".." component), and an input that names more work than a quick run
// (many runs, a large sample, a huge grid) is passed over.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

int kiv_program_main(int argc, char** argv);

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = KIV_FUZZ_PROGRAM;
constexpr std::size_t kMaxWords = 12;

struct Fixture {
    const char* name;
    const char* content;
};

// A 2-objective front and run series, a 3-column matrix, weights, seeds and
// parameter files: one valid, the others each missing or breaking one thing.
constexpr Fixture kFixtures[] = {
    {"m.txt", "# 4 2\n1 2\n2 1\n1.5 1.5\n3 3\n"},
    {"m3.txt", "# 3 3\n0.2 0.3 0.5\n0.5 0.2 0.3\n0.3 0.5 0.2\n"},
    {"bad.txt", "# 3 2\n1 2\n2 x\n"},
    {"empty.txt", ""},
    {"r_R01.pof", "# 3 2\n0.1 0.9\n0.5 0.5\n0.9 0.1\n"},
    {"r_R02.pof", "# 2 2\n0.2 0.8\n0.8 0.2\n"},
    {"r_R03.pof", "# 2 3\n0.2 0.8 1\n0.8 0.2 1\n"},
    // Constraint files: r_R01's marks one row feasible, r_R02's none, m's has a row too few.
    {"r_R01.pcv", "# 3 2\n0.5 -1\n0 0\n-1 2\n"},
    {"r_R02.pcv", "# 2 1\n1\n0.1\n"},
    {"m.pcv", "# 3 1\n0\n-1\n0\n"},
    {"ref.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n"},
    {"x.txt", "# 2 11\n0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1 0\n0 0 0 0 0 0 0 0 0 0 0\n"},
    {"x2.txt", "# 2 2\n0.25 0.9\n1 0\n"},
    {"bounds.txt", "# 2 2\n0 0\n2 1\n"},
    {"w.txt", "# 5 2\n0 1\n0.25 0.75\n0.5 0.5\n0.75 0.25\n1 0\n"},
    {"seeds.txt", "11\n22\n33\n"},
    {"input/seed.dat", "12345\n678\n"},
    {"p.txt",
     "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 120\npsize = 10\n"
     "plot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\nwfile = w.txt\n"
     "max_hist = 5\nepsilon = 0.001\nalpha = 0.05\n"},
    {"q.txt",
     "nvar = 4\nnobj = 2\nnpos = 1\nnvar_wfg = 4\noutput = res\nseed = seeds.txt\nfeval = 60\npsize = 10\n"
     "plot = 0\nterm = dumb\ndebug = 0\npc = 0.9\npm = 0.2\nnc = 15\nnm = 15\nwfile = m.txt\n"
     "max_hist = 1\nepsilon = 0.01\nalpha = 0.5\n"},
    {"nopsize.txt",
     "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 60\nplot = 0\nterm = dumb\n"},
    {"huge.txt",
     "nvar = 0\nnobj = 2147483647\nnpos = 0\nnvar_wfg = 10\noutput = res\n"
     "seed = seeds.txt\nfeval = 60\npsize = 10\nplot = 0\nterm = dumb\ndebug = 1\nwfile = w.txt\n"},
    {"nodir.txt",
     "nvar = 0\nnobj = 2\nnpos = 0\noutput = missing\nseed = seeds.txt\nfeval = 60\npsize = 10\n"},
    {"s.study",
     "output = sout\nruns = 2\nseed = seeds.txt\nentry = a TARKU2 p.txt\nentry = b TARKU2 q.txt\n"
     "problems = DTLZ2 WFG4\nobjectives = 2\nindicators = HV IGD\nhv_reference = nadir\nreference.DTLZ2.2 = ref.txt\n"
     "reference.WFG4.2 = m.txt\n"},
    {"w3.txt",
     "nvar = 0\nnobj = 3\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 60\npsize = 10\n"
     "plot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\nwfile = w.txt\n"
     "max_hist = 5\nepsilon = 0.001\nalpha = 0.05\n"},
    // MOEAD (both variants) and SMSEMOA.
    {"moead.txt",
     "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 60\npsize = 5\n"
     "plot = 0\nterm = dumb\ndebug = 1\nwfile = w.txt\nvariant = sbx\nneighbours = 3\nscalarizing = pbi\n"
     "theta = 5\npc = 1\npm = -1\nnc = 20\nnm = 20\n"},
    {"moead_de.txt",
     "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 60\npsize = 5\n"
     "plot = 0\nterm = dumb\ndebug = 1\nwfile = w.txt\nvariant = de\nneighbours = 3\n"
     "scalarizing = tchebycheff\ncr = 1\nf = 0.5\ndelta = 0.9\nnr = 2\npm = -1\nnm = 20\n"},
    {"smsemoa.txt",
     "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 60\npsize = 6\n"
     "plot = 0\nterm = dumb\ndebug = 1\npc = 1\npm = -1\nnc = 20\nnm = 20\n"},
    // A traced run: its trace file beside the run files.
    {"trace.txt",
     "nvar = 0\nnobj = 2\nnpos = 0\noutput = res\nseed = seeds.txt\nfeval = 120\npsize = 10\n"
     "plot = 0\nterm = dumb\ndebug = 0\npc = 0.9\npm = -1\nnc = 20\nnm = 20\ntrace = 4\n"},
};
constexpr const char* kParameterFiles[] = {"p.txt",     "q.txt",        "nopsize.txt", "nodir.txt", "w3.txt",
                                           "huge.txt",  "moead.txt",    "moead_de.txt", "smsemoa.txt", "trace.txt"};

// Leading decimal value of a word as the programs read it (strtol/atoi), or 0.
long long leading_int(const std::string& word) {
    errno = 0;
    const long long v = std::strtoll(word.c_str(), nullptr, 10);
    return v;
}

bool within(const std::string& word, long long lo, long long hi) {
    const long long v = leading_int(word);
    return v >= lo && v <= hi;
}

// A word that could lead a program out of its scratch directory.
bool escapes(const std::string& word) {
    if (!word.empty() && word[0] == '/') return true;
    std::size_t begin = 0;
    while (begin <= word.size()) {
        std::size_t end = word.find('/', begin);
        if (end == std::string::npos) end = word.size();
        if (word.compare(begin, end - begin, "..") == 0) return true;
        begin = end + 1;
    }
    return false;
}

double lattice_size(long long m, long long h) {
    double c = 1;
    for (long long k = 1; k < m && c < 1e12; ++k)
        c = c * (static_cast<double>(h) + static_cast<double>(k)) / static_cast<double>(k);
    return c;
}

// Whether the invocation stays a quick one. Counts that a program takes from
// its arguments are bounded here; everything else goes through as typed.
bool quick(const std::vector<std::string>& w) {
    const std::size_t n = w.size();  // argc
    if (kProgram == "optirun") {
        if (n == 5) {
            if (!within(w[4], LLONG_MIN, 3)) return false;
            // Only the fixture parameter files (or a name that does not exist):
            // they bound every run's evaluations.
            bool known = false;
            for (const char* p : kParameterFiles) known = known || w[2] == p;
            std::error_code ec;
            if (!known && (fs::exists(w[2], ec) || ec)) return false;
        }
        return true;
    }
    if (kProgram == "optistudy") {
        // Validation and listing only: a study run would start optirun
        // processes for every experiment.
        for (std::size_t k = 1; k < n; ++k)
            if (w[k] == "--check" || w[k] == "--list") return true;
        return false;
    }
    if (kProgram == "relsample") {
        if (n == 4) return within(w[1], INT_MIN, 2000) && within(w[2], INT_MIN, 50);
        return true;
    }
    if (kProgram == "frontprune") {
        if (n == 6)
            return within(w[1], INT_MIN, 60) && within(w[2], INT_MIN, 8) && within(w[4], INT_MIN, 30) &&
                   within(w[5], INT_MIN, 60);
        return true;
    }
    if (kProgram == "contribmap" || kProgram == "contribmap2") {
        if (n == 3) return within(w[2], INT_MIN, 200);
        return true;
    }
    if (kProgram == "weightgen") {
        if (n == 4 || n == 5) {
            double total = 0;
            const long long m = leading_int(w[1]);
            if (m > 40) return false;
            for (std::size_t k = 2; k + 1 < n; ++k) total += lattice_size(m, leading_int(w[k]));
            return total <= 20000;
        }
        return true;
    }
    if (kProgram == "qualind") {
        if (n >= 4) return within(w[3], LLONG_MIN, 5);
        return true;
    }
    if (kProgram == "volcalc") {
        if (n >= 3) return within(w[2], LLONG_MIN, 5);
        return true;
    }
    if (kProgram == "attainment") {
        // Run counts: the second word, or with --diff the third and fifth
        // (the levels after the count are percentages and go through).
        if (n >= 2 && w[1] == "--diff")
            return (n < 4 || within(w[3], LLONG_MIN, 5)) && (n < 6 || within(w[5], LLONG_MIN, 5));
        return n < 3 || within(w[2], LLONG_MIN, 5);
    }
    if (kProgram == "mopeval") {
        for (std::size_t k = 1; k < n; ++k)
            if (!within(w[k], LLONG_MIN, 1000)) return false;
        return true;
    }
    // A program without its own rule: no count above a few hundred.
    for (std::size_t k = 1; k < n; ++k)
        if (!within(w[k], LLONG_MIN, 200)) return false;
    return true;
}

constexpr const char* kFixtureDirs[] = {"res", "adir", "input"};

// What a fixture file looked like when it was written: a program that
// replaced or rewrote it changes at least one of these.
struct Written {
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};

std::vector<Written> g_written(std::size(kFixtures));

fs::path g_home;  // the directory the fuzzer was started in
fs::path g_work;  // the scratch directory the invocations run in

bool same(const Written& a, const struct stat& st) {
    return a.ino == st.st_ino && a.size == st.st_size && a.mtime.tv_sec == st.st_mtim.tv_sec &&
           a.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void write_fixture(std::size_t k) {
    const fs::path p = g_work / kFixtures[k].name;
    if (std::FILE* out = std::fopen(p.c_str(), "wb")) {
        std::fputs(kFixtures[k].content, out);
        std::fclose(out);
    }
    struct stat st {};
    if (stat(p.c_str(), &st) == 0) g_written[k] = {st.st_ino, st.st_size, st.st_mtim};
}

// Brings the scratch directory back to the fixtures alone: whatever the last
// invocation created is removed and whatever it changed is written anew
// (cheaper than building the directory afresh for every input).
void restore_fixtures() {
    std::error_code ec;
    std::vector<fs::path> extra;
    for (auto it = fs::recursive_directory_iterator(g_work, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        const std::string rel = it->path().lexically_relative(g_work).string();
        bool keep = false;
        for (const char* d : kFixtureDirs) keep = keep || (rel == d && it->is_directory(ec) && !it->is_symlink(ec));
        for (const Fixture& f : kFixtures) keep = keep || rel == f.name;
        if (!keep) {
            extra.push_back(it->path());
            if (it->is_directory(ec)) it.disable_recursion_pending();
        }
    }
    for (const fs::path& p : extra) fs::remove_all(p, ec);
    for (const char* d : kFixtureDirs) fs::create_directories(g_work / d, ec);
    for (std::size_t k = 0; k < std::size(kFixtures); ++k) {
        struct stat st {};
        if (lstat((g_work / kFixtures[k].name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !same(g_written[k], st)) {
            fs::remove_all(g_work / kFixtures[k].name, ec);
            write_fixture(k);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_home = fs::current_path();
    g_work = g_home / ("kivfuzz-work." + std::to_string(getpid()));
    // The programs print freely; the fuzzer reports on standard error.
    if (std::FILE* null = std::fopen("/dev/null", "w")) {
        dup2(fileno(null), 1);
        std::fclose(null);
    }
    // Plots would start gnuplot through the shell for every input: with no
    // search path the shell fails at once and the plot switches itself off.
    setenv("PATH", "/nonexistent", 1);
    std::error_code ec;
    fs::remove_all(g_work, ec);
    fs::create_directories(g_work);
    for (std::size_t k = 0; k < std::size(kFixtures); ++k) g_written[k].ino = 0;
    restore_fixtures();
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(g_work, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{std::string(kProgram)};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    if (!rest.empty()) {
        for (;;) {
            const std::size_t nl = rest.find('\n');
            words.emplace_back(rest.substr(0, nl));
            if (words.size() > kMaxWords) return 0;
            if (nl == std::string_view::npos) break;
            rest.remove_prefix(nl + 1);
        }
    }
    for (std::size_t k = 1; k < words.size(); ++k)
        if (escapes(words[k]) || words[k].find('\0') != std::string::npos) return 0;

    if (chdir(g_work.c_str()) != 0) std::abort();

    if (quick(words)) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        kiv_program_main(static_cast<int>(words.size()), argv.data());
    }
    std::fflush(stdout);
    if (chdir(g_home.c_str()) != 0) std::abort();
    restore_fixtures();
    return 0;
}
