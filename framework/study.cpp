#include <kiv/framework/study.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <kiv/framework/common.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/framework/study_mpi.h>
#include <kiv/lib/error.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/io.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/process.h>
#include <kiv/lib/sha256.h>
#include <kiv/lib/slicevol.h>
#include <kiv/lib/text.h>

#include <kiv/lib/hypervolume.h>
#include <kiv/framework/report.h>

#include <kiv/version.h>

namespace fs = std::filesystem;

namespace {

KIV_StudyProblems g_problems;

const KIV_StudyProblems& study_problems() {
    if (g_problems.configure == nullptr || g_problems.release == nullptr || g_problems.front == nullptr)
        kiv::fatal("Error, optistudy was started without its problem registry.");
    return g_problems;
}

}  // namespace

void KIV_Study_set_problems(const KIV_StudyProblems& problems) { g_problems = problems; }

namespace {

// Seconds of one evaluation of a configured problem, timed on a fixed set of
// points spread over its box (at most about a millisecond): only the order in
// which experiments start depends on it, never a result. Problems that are not
// real-coded are given a cost by their size.
double evaluation_seconds(KIV_MOP* mop) {
    const std::size_t nvar = static_cast<std::size_t>(std::max(mop->nvar, 0));
    if (mop->f == nullptr || mop->coding != 1 || mop->xmin.size() < nvar || mop->xmax.size() < nvar)
        return 5e-9 * static_cast<double>(nvar + static_cast<std::size_t>(std::max(mop->nobj, 0)));
    std::vector<double> x(nvar), f(static_cast<std::size_t>(std::max(mop->nobj, 1)) + 1);
    const std::int64_t feval = mop->feval;
    // The least time of batches of 8: a batch that the scheduler cut into
    // (the machine may be busy) takes longer, never shorter.
    double best = 0, total = 0;
    int n = 0;
    for (int batch = 0; batch < 50 && (batch < 3 || total < 1e-3); ++batch) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 8; ++k, ++n) {
            for (std::size_t j = 0; j < nvar; ++j) {
                const double u = std::fmod(0.6180339887 * (n + 1) + 0.4142135624 * static_cast<double>(j + 1), 1.0);
                x[j] = mop->xmin[j] + u * (mop->xmax[j] - mop->xmin[j]);
            }
            mop->f(mop, f.data(), x.data());
        }
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += t;
        if (batch == 0 || t < best) best = t;
    }
    mop->feval = feval;
    return best / 8;
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Small helpers

std::string trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) { return KIV_split_words(s); }

std::string upper(std::string s) {
    KIV_to_upper(&s);
    return s;
}

bool parse_long(const std::string& text, long long lo, long long hi, long long* out) {
    return KIV_parse_long(text.c_str(), lo, hi, out);
}

bool parse_double(const std::string& text, double* out) { return KIV_parse_double(text.c_str(), out, KIV_NUMBER_FINITE); }

// Names that become parts of paths: letters, digits, "_", "-" and "." (never
// first), so no name can climb out of the study directory or hide a file.
bool safe_name(const std::string& s) {
    if (s.empty() || s.size() > 64 || s[0] == '.' || s[0] == '-') return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// For the commands the log shows a person: never run through a shell here.
std::string shell_quote(const std::string& s) {
    bool plain = !s.empty();
    for (char c : s)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+=:,", c) != nullptr);
    if (plain) return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string read_text(const std::string& path, bool* ok) {
    kiv::FilePtr fp(std::fopen(path.c_str(), "rb"));
    std::string text;
    *ok = false;
    if (fp == nullptr) return text;
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, fp.get())) > 0) text.append(buf, n);
    *ok = std::ferror(fp.get()) == 0;
    return text;
}

bool regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every file the study writes is whole or absent for a reader, a killed writer
// or another task. `durable` (manifests) also keeps the rename over a crash of
// the machine; the run files a manifest names are checked against their
// digests before it counts, so nothing lost with the page cache passes for
// finished.
void write_atomic(const std::string& path, const std::string& text, bool durable = false) {
    std::string error;
    if (!KIV_File_write_whole(path, text, durable, &error)) kiv::fatalf("Error, %s\n", error.c_str());
}

std::string absolute_from(const std::string& dir, const std::string& p) {
    fs::path path(p);
    if (path.is_relative()) path = fs::path(dir) / path;
    return path.lexically_normal().string();
}

std::string relative_to(const std::string& target, const std::string& from) {
    return fs::path(target).lexically_relative(fs::path(from)).string();
}

std::string now_text() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string duration_text(double s) {
    if (!std::isfinite(s) || s < 0) return "--:--:--";
    const long long t = static_cast<long long>(s + 0.5);
    return kiv::format("%02lld:%02lld:%02lld", t / 3600, (t / 60) % 60, t % 60);
}

// ---------------------------------------------------------------------------
// What optirun reads: the driver's keys, the registry's, and each
// algorithm's own (from the dispatcher); the required ones are refused early.

constexpr const char* kProblemKeys[] = {"nvar", "nvar_wfg", "nobj", "npos", "knapsack_weights", "knapsack_profits",
                                        "knapsack_seed"};
constexpr const char* kDriverRequired[] = {"nobj", "npos", "psize", "plot", "term", "debug", "feval"};
// Keys whose values name files: rewritten for the experiment's working directory.
constexpr const char* kFileKeys[] = {"seed", "wfile", "knapsack_weights", "knapsack_profits"};

// Algorithms whose keys are all required (the others' missing keys are
// optirun's to report).
struct RequiredKeys {
    const char* name;
    std::vector<const char*> keys;
};

const std::vector<const char*>& required_keys(const std::string& algorithm) {
    static const std::vector<RequiredKeys> table = {
        {"TARKU2", {"pc", "pm", "nc", "nm", "wfile", "max_hist", "epsilon", "alpha"}},
    };
    static const std::vector<const char*> none;
    for (const RequiredKeys& r : table)
        if (algorithm == r.name) return r.keys;
    return none;
}

bool known_key(const std::string& algorithm, const std::string& key) {
    for (const char* k : kProblemKeys)
        if (key == k) return true;
    for (const char* const* k = KIV_Param_keys; *k != nullptr; ++k)
        if (key == *k) return true;
    const char* const* own = KIV_MOEA_keys(algorithm.c_str());
    for (const char* const* k = own; k != nullptr && *k != nullptr; ++k)
        if (key == *k) return true;
    return false;
}

constexpr const char* kIndicators[] = {"HV", "IGD", "IGD+", "GD", "DeltaP"};

// ---------------------------------------------------------------------------
// Study file

[[noreturn]] void parse_error(const std::string& path, int line, const std::string& message) {
    kiv::fatalf("Error, %s:%d: %s\n", path.c_str(), line, message.c_str());
}

KIV_StudyObjectives* objectives_of(KIV_Study* study, int nobj) {
    for (KIV_StudyObjectives& o : study->objectives)
        if (o.nobj == nobj) return &o;
    return nullptr;
}

// Keys that are lists of entries (lines of their own, or words of one line).
bool repeatable(const std::string& key) { return key == "entry" || key == "problems" || key == "problem"; }

}  // namespace

void KIV_Study_parse_text(KIV_Study* study, const std::string& text, const std::string& path,
                          const std::string& dir) {
    *study = KIV_Study{};
    study->path = path;
    study->dir = dir;
    std::map<std::string, int> seen;
    struct Pending {
        std::string key, value;
        int line;
    };
    std::vector<Pending> per_count;  // keys naming an objective count, checked once all are known
    std::string output, seed;
    std::string hv_reference;
    int hv_line = 0;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        const std::size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        const std::string stripped = trim(raw);
        if (stripped.empty()) continue;
        const std::size_t eq = stripped.find('=');
        if (eq == std::string::npos) parse_error(path, line, "expected \"key = value\", got \"" + stripped + "\"");
        const std::string key = trim(stripped.substr(0, eq));
        const std::string value = trim(stripped.substr(eq + 1));
        if (key.empty()) parse_error(path, line, "a line without a key");
        if (value.empty()) parse_error(path, line, "key " + key + " has no value");
        if (!repeatable(key) && !seen.emplace(key, line).second)
            parse_error(path, line, "key " + key + " given twice (first on line " + std::to_string(seen[key]) + ")");
        const std::vector<std::string> w = words(value);
        long long n = 0;
        if (key == "output") {
            output = value;
        } else if (key == "seed") {
            seed = value;
        } else if (key == "runs") {
            if (!parse_long(value, 1, 100000, &n)) parse_error(path, line, "runs must be a count from 1 to 100000");
            study->runs = static_cast<int>(n);
        } else if (key == "entry") {
            if (w.size() != 3) parse_error(path, line, "entry needs: label algorithm parameter_file");
            if (!safe_name(w[0]))
                parse_error(path, line, "entry label \"" + w[0] + "\" must be letters, digits, _ - . (up to 64)");
            for (const KIV_StudyEntry& e : study->entries)
                if (e.label == w[0]) parse_error(path, line, "entry label " + w[0] + " used twice");
            study->entries.push_back({w[0], upper(w[1]), absolute_from(dir, w[2]), line});
        } else if (key == "problems" || key == "problem") {
            for (const std::string& p : w) {
                if (!safe_name(p) || p.find('.') != std::string::npos)
                    parse_error(path, line, "problem name \"" + p + "\" must be letters, digits, _ -");
                const std::string u = upper(p);
                if (std::find(study->problems.begin(), study->problems.end(), u) != study->problems.end())
                    parse_error(path, line, "problem " + u + " listed twice");
                study->problems.push_back(u);
            }
        } else if (key == "objectives") {
            for (const std::string& m : w) {
                if (!parse_long(m, 2, 100, &n)) parse_error(path, line, "objective count " + m + " is not 2 to 100");
                if (objectives_of(study, static_cast<int>(n)) != nullptr)
                    parse_error(path, line, "objective count " + m + " listed twice");
                study->objectives.push_back({});
                study->objectives.back().nobj = static_cast<int>(n);
            }
        } else if (key == "indicators") {
            for (const std::string& i : w) {
                const char* known = nullptr;
                for (const char* k : kIndicators)
                    if (upper(i) == upper(k)) known = k;
                if (known == nullptr) parse_error(path, line, "unknown indicator " + i + " (HV, IGD, IGD+, GD, DeltaP)");
                if (std::find(study->indicators.begin(), study->indicators.end(), known) != study->indicators.end())
                    parse_error(path, line, "indicator " + i + " listed twice");
                study->indicators.push_back(known);
            }
        } else if (key == "hv_reference") {
            hv_reference = value;
            hv_line = line;
        } else if (key == "p") {
            if (!parse_double(value, &study->p) || study->p < 1) parse_error(path, line, "p must be a number >= 1");
        } else if (key == "reference") {
            if (value != "refront") parse_error(path, line, "reference = refront, or reference.PROBLEM.M = file");
            study->refront = true;
        } else if (key == "refront_points") {
            if (!parse_long(value, 2, 1000000, &n)) parse_error(path, line, "refront_points must be 2 to 1000000");
            study->refront_points = static_cast<int>(n);
        } else if (key == "base") {
            study->base = value;
        } else if (key == "figures") {
            if (value != "yes" && value != "no") parse_error(path, line, "figures = yes or no");
            study->figures = value == "yes";
        } else if (key.rfind("reference.", 0) == 0) {
            const std::string rest = key.substr(10);
            const std::size_t dot = rest.rfind('.');
            if (dot == std::string::npos || dot == 0 || !parse_long(rest.substr(dot + 1), 2, 100, &n))
                parse_error(path, line, "reference key must be reference.PROBLEM.M");
            study->references[upper(rest.substr(0, dot)) + "." + std::to_string(n)] = absolute_from(dir, value);
        } else {
            const std::size_t dot = key.rfind('.');
            const std::string stem = dot == std::string::npos ? key : key.substr(0, dot);
            if (key.rfind("psize.", 0) == 0 && std::count(key.begin(), key.end(), '.') == 2) {
                per_count.push_back({key, value, line});  // psize.M.LABEL
            } else if (dot != std::string::npos &&
                (stem == "psize" || stem == "feval" || stem == "wfile" || stem == "divisions" || stem == "hv_point")) {
                per_count.push_back({key, value, line});
            } else {
                parse_error(path, line, "unknown key " + key);
            }
        }
    }

    if (study->entries.empty()) parse_error(path, line, "no entry (entry = label algorithm parameter_file)");
    if (study->problems.empty()) parse_error(path, line, "no problems (problems = DTLZ2 WFG4 ...)");
    if (study->objectives.empty()) parse_error(path, line, "no objective counts (objectives = 3 5)");
    if (study->runs == 0) parse_error(path, line, "runs is not given");
    if (output.empty()) parse_error(path, line, "output (the study directory) is not given");
    if (seed.empty()) parse_error(path, line, "seed (the seed file) is not given");
    study->output = absolute_from(dir, output);
    study->seed = absolute_from(dir, seed);
    if (study->indicators.empty()) study->indicators = {"HV"};
    if (study->base.empty()) study->base = study->entries.front().label;
    bool base_known = false;
    for (const KIV_StudyEntry& e : study->entries) base_known = base_known || e.label == study->base;
    if (!base_known) parse_error(path, seen["base"], "base entry " + study->base + " is not an entry");

    for (const Pending& pc : per_count) {
        // stem.M, or psize.M.LABEL
        const std::size_t dot = pc.key.find('.');
        const std::string stem = pc.key.substr(0, dot);
        std::string count = pc.key.substr(dot + 1), label;
        if (const std::size_t second = count.find('.'); second != std::string::npos) {
            label = count.substr(second + 1);
            count = count.substr(0, second);
            bool known = false;
            for (const KIV_StudyEntry& e : study->entries) known = known || e.label == label;
            if (!known) parse_error(path, pc.line, "key " + pc.key + ": " + label + " is not an entry");
        }
        long long m = 0;
        if (!parse_long(count, 2, 100, &m))
            parse_error(path, pc.line, "key " + pc.key + " must end in an objective count");
        KIV_StudyObjectives* o = objectives_of(study, static_cast<int>(m));
        if (o == nullptr) parse_error(path, pc.line, "objective count " + std::to_string(m) + " is not in objectives");
        const std::vector<std::string> w = words(pc.value);
        long long n = 0;
        if (stem == "psize") {
            // One entry's own count may be odd (MOEAD's equals its weights);
            // its algorithm refuses what does not suit it when it starts.
            if (!label.empty()) {
                if (!parse_long(pc.value, 2, 10000000, &n)) parse_error(path, pc.line, "psize must be a count >= 2");
                o->entry_psize[label] = n;
            } else {
                if (!parse_long(pc.value, 2, 10000000, &n) || n % 2 != 0)
                    parse_error(path, pc.line, "psize must be an even count >= 2");
                o->psize = n;
            }
        } else if (stem == "feval") {
            if (!parse_long(pc.value, 1, std::numeric_limits<int>::max(), &n))
                parse_error(path, pc.line, "feval must be a count >= 1");
            o->feval = n;
        } else if (stem == "wfile") {
            o->wfile = absolute_from(dir, pc.value);
        } else if (stem == "divisions") {
            if (w.empty() || w.size() > 2) parse_error(path, pc.line, "divisions = H [H_inner]");
            for (const std::string& h : w) {
                if (!parse_long(h, 1, 10000, &n)) parse_error(path, pc.line, "divisions must be counts from 1");
                o->divisions.push_back(static_cast<int>(n));
            }
        } else {
            for (const std::string& v : w) {
                double d = 0;
                if (!parse_double(v, &d)) parse_error(path, pc.line, "hv_point values must be numbers");
                o->hv_point.push_back(d);
            }
            if (static_cast<int>(o->hv_point.size()) != o->nobj)
                parse_error(path, pc.line, "hv_point." + std::to_string(m) + " needs " + std::to_string(m) + " values");
        }
        if (!o->wfile.empty() && !o->divisions.empty())
            parse_error(path, pc.line, "wfile and divisions both given for " + std::to_string(m) + " objectives");
    }

    if (!hv_reference.empty()) {
        const std::vector<std::string> w = words(hv_reference);
        if (w[0] == "point" && w.size() >= 2) {
            study->hv_rule = "point";
            for (std::size_t k = 1; k < w.size(); ++k) {
                double d = 0;
                if (!parse_double(w[k], &d)) parse_error(path, hv_line, "hv_reference point values must be numbers");
                study->hv_point.push_back(d);
            }
            if (study->hv_point.size() > 1)
                for (const KIV_StudyObjectives& o : study->objectives)
                    if (o.hv_point.empty() && static_cast<int>(study->hv_point.size()) != o.nobj)
                        parse_error(path, hv_line,
                                    "hv_reference point has " + std::to_string(study->hv_point.size()) +
                                        " values; give one, or hv_point." + std::to_string(o.nobj));
        } else if (w[0] == "nadir" && w.size() <= 2) {
            study->hv_rule = "nadir";
            if (w.size() == 2 && (!parse_double(w[1], &study->hv_factor) || study->hv_factor <= 0))
                parse_error(path, hv_line, "hv_reference nadir factor must be a positive number");
        } else {
            parse_error(path, hv_line, "hv_reference = point V [V ...] | nadir [factor]");
        }
    }
    if (std::find(study->indicators.begin(), study->indicators.end(), "HV") != study->indicators.end()) {
        bool all_points = true;
        for (const KIV_StudyObjectives& o : study->objectives) all_points = all_points && !o.hv_point.empty();
        if (study->hv_rule.empty() && !all_points)
            parse_error(path, line, "HV needs hv_reference = point V ... or hv_reference = nadir [factor]");
    }
}

void KIV_Study_parse(KIV_Study* study, const char* path) {
    bool ok = false;
    if (!regular_file(path)) kiv::fatalf("Error, cannot open the study file %s\n", path);
    const std::string text = read_text(path, &ok);
    if (!ok) kiv::fatalf("Error, cannot read the study file %s\n", path);
    std::error_code ec;
    std::string dir = fs::absolute(fs::path(path), ec).parent_path().lexically_normal().string();
    if (ec) kiv::fatalf("Error, cannot resolve the study file %s\n", path);
    KIV_Study_parse_text(study, text, path, dir);
}

// ---------------------------------------------------------------------------
// Experiments

namespace {

// Runs fn with standard output going to a scratch file; what it printed goes
// to *printed. The registry prints some refusals (and notes) before raising
// an empty error; such a refusal is raised again with the printed text.
template <typename Fn>
void quietly(Fn&& fn, std::string* printed) {
    std::fflush(stdout);
    std::FILE* scratch = std::tmpfile();
    const int saved = dup(1);
    if (scratch == nullptr || saved < 0) {
        if (scratch != nullptr) std::fclose(scratch);
        if (saved >= 0) close(saved);
        fn();
        return;
    }
    dup2(fileno(scratch), 1);
    std::string error;
    bool failed = false;
    try {
        fn();
    } catch (const kiv::FatalError& e) {
        failed = true;
        error = e.what();
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::rewind(scratch);
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, scratch)) > 0) printed->append(buf, n);
    std::fclose(scratch);
    if (failed) throw kiv::FatalError(trim(error).empty() ? *printed : error);
}

// A lower layer's message inside one of ours: without its own "Error, ".
std::string reason(const char* what) {
    std::string m = trim(what);
    while (!m.empty() && m.back() == '\n') m.pop_back();
    if (m.rfind("Error, ", 0) == 0) m.erase(0, 7);
    return m;
}

int count_seeds(const std::string& text) {
    // A seed line ends with a line feed and has no "#" (the generator's rule).
    int n = 0;
    bool comment = false;
    for (char c : text) {
        if (c == '#') comment = true;
        if (c == '\n') {
            if (!comment) ++n;
            comment = false;
        }
    }
    return n;
}

bool writable_dir(const std::string& dir) {
    fs::path p(dir);
    std::error_code ec;
    while (!p.empty()) {
        if (fs::exists(p, ec)) return fs::is_directory(p, ec) && access(p.c_str(), W_OK | X_OK) == 0;
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    return false;
}

std::string weight_name(int nobj, const std::vector<int>& div) {
    std::string s = kiv::format("W%02dD_H%d", nobj, div[0]);
    if (div.size() > 1) s += "_" + std::to_string(div[1]);
    return s + ".txt";
}

long long lattice(int m, int h) {
    double c = 1;
    for (int k = 1; k < m; ++k) c = c * (h + k) / k;
    return c > 1e9 ? -1 : static_cast<long long>(std::llround(c));
}

std::string file_digest(const std::string& path) {
    std::string d;
    if (!KIV_Sha256_file(path.c_str(), &d)) return "missing";
    return d;
}

}  // namespace

std::vector<KIV_Experiment> KIV_Study_expand(const KIV_Study& study, bool fronts) {
    std::vector<std::string> errors;
    auto fail = [&](const std::string& m) {
        if (errors.size() < 20) errors.push_back(m);
    };
    if (!writable_dir(study.output)) fail("the study directory " + study.output + " cannot be written");

    bool ok = false;
    const std::string seed_text = read_text(study.seed, &ok);
    if (!regular_file(study.seed) || !ok) fail("cannot read the seed file " + study.seed);
    else if (count_seeds(seed_text) < study.runs)
        fail(kiv::format("the seed file %s has %d seeds for %d runs", study.seed.c_str(), count_seeds(seed_text),
                         study.runs));
    const std::string seed_digest = KIV_Sha256_text(seed_text);

    // Base parameter files: their pairs as optirun's parser reads them (the
    // last value of a name counts), in the order of first appearance.
    struct Base {
        std::vector<std::pair<std::string, std::string>> pairs;
        bool ok = false;
    };
    std::vector<Base> bases(study.entries.size());
    for (std::size_t e = 0; e < study.entries.size(); ++e) {
        const KIV_StudyEntry& entry = study.entries[e];
        if (KIV_MOEA_keys(entry.algorithm.c_str()) == nullptr) {
            fail("entry " + entry.label + ": unknown algorithm " + entry.algorithm);
            continue;
        }
        if (!regular_file(entry.param_file)) {
            fail("entry " + entry.label + ": cannot open the parameter file " + entry.param_file);
            continue;
        }
        KIV_Parser parser;
        KIV_Debug quiet;  // disabled: lookups leave no trace
        try {
            KIV_Parser_alloc_from_file(&parser, &quiet, entry.param_file.c_str());
        } catch (const kiv::FatalError& err) {
            fail("entry " + entry.label + ": " + reason(err.what()));
            continue;
        }
        std::map<std::string, std::size_t> at;
        for (int i = 0; i < parser.pos; ++i) {
            const std::string& k = parser.name[static_cast<std::size_t>(i)];
            const std::string& v = parser.value[static_cast<std::size_t>(i)];
            auto it = at.find(k);
            if (it == at.end()) {
                at[k] = bases[e].pairs.size();
                bases[e].pairs.emplace_back(k, v);
            } else {
                bases[e].pairs[it->second].second = v;
            }
        }
        for (const auto& [k, v] : bases[e].pairs) {
            if (!known_key(entry.algorithm, k)) fail("entry " + entry.label + ": unknown key " + k + " in " + entry.param_file);
            if (k == "time")
                fail("entry " + entry.label + ": runs that stop on time cannot be reproduced; use feval in " +
                     entry.param_file);
        }
        bases[e].ok = true;
    }

    std::vector<KIV_Experiment> exps;
    std::map<std::string, std::string> weight_digest;  // weight file -> digest (or recipe)
    std::map<std::string, double> eval_seconds;        // "PROBLEM nobj nvar" -> seconds per evaluation
    for (std::size_t e = 0; e < study.entries.size(); ++e) {
        if (!bases[e].ok) continue;
        const KIV_StudyEntry& entry = study.entries[e];
        const std::vector<const char*>& required = required_keys(entry.algorithm);
        for (const std::string& problem : study.problems) {
            for (const KIV_StudyObjectives& o : study.objectives) {
                KIV_Experiment x;
                x.index = static_cast<int>(exps.size());
                x.entry = static_cast<int>(e);
                x.algorithm = entry.algorithm;
                x.problem = problem;
                x.nobj = o.nobj;
                x.name = kiv::format("%s/%s_%02dD", entry.label.c_str(), problem.c_str(), o.nobj);
                x.workdir = (fs::path(study.output) / "experiments" / entry.label /
                             kiv::format("%s_%02dD", problem.c_str(), o.nobj))
                                .string();
                const std::string where = "experiment " + x.name + ": ";

                std::vector<std::pair<std::string, std::string>> pairs = bases[e].pairs;
                auto set = [&](const std::string& k, const std::string& v) {
                    for (auto& kv : pairs)
                        if (kv.first == k) {
                            kv.second = v;
                            return;
                        }
                    pairs.emplace_back(k, v);
                };
                auto get = [&](const std::string& k) -> const std::string* {
                    for (auto& kv : pairs)
                        if (kv.first == k) return &kv.second;
                    return nullptr;
                };
                set("nobj", std::to_string(o.nobj));
                set("output", ".");
                set("seed", study.seed);
                if (const auto own = o.entry_psize.find(entry.label); own != o.entry_psize.end())
                    set("psize", std::to_string(own->second));
                else if (o.psize > 0)
                    set("psize", std::to_string(o.psize));
                if (o.feval > 0) set("feval", std::to_string(o.feval));
                if (!o.wfile.empty()) set("wfile", o.wfile);
                if (!o.divisions.empty()) {
                    x.weight_source = (fs::path(study.output) / "weights" / weight_name(o.nobj, o.divisions)).string();
                    x.divisions = o.divisions;
                    set("wfile", x.weight_source);
                }
                bool complete = true;
                for (const char* r : kDriverRequired)
                    if (get(r) == nullptr) {
                        fail(where + "the parameter file " + entry.param_file + " lacks " + r);
                        complete = false;
                    }
                for (const char* r : required)
                    if (get(r) == nullptr) {
                        fail(where + "the parameter file " + entry.param_file + " lacks " + r);
                        complete = false;
                    }
                if (!complete) continue;

                // File keys: relative paths of the base file start at the study
                // file's directory; every one is rewritten relative to the
                // experiment's working directory and becomes an input.
                for (auto& kv : pairs) {
                    bool file_key = false;
                    for (const char* f : kFileKeys) file_key = file_key || kv.first == f;
                    if (!file_key) continue;
                    const std::string abs = absolute_from(study.dir, kv.second);
                    kv.second = relative_to(abs, x.workdir);
                    if (kv.first == "seed") {
                        x.inputs.push_back({"seed file", kv.second, seed_digest});
                    } else if (kv.first == "wfile") {
                        if (abs == x.weight_source) {
                            std::string recipe = kiv::format("weightgen %d %d", o.nobj, o.divisions[0]);
                            if (o.divisions.size() > 1) recipe += " " + std::to_string(o.divisions[1]);
                            const long long n0 = lattice(o.nobj, o.divisions[0]);
                            if (n0 < 0 || n0 > 1000000) fail(where + "divisions make too many weight vectors");
                            x.inputs.push_back({"weight file", kv.second, KIV_Sha256_text(recipe)});
                            continue;
                        }
                        auto it = weight_digest.find(abs);
                        if (it == weight_digest.end()) {
                            std::string digest = "missing";
                            if (!regular_file(abs)) {
                                fail(where + "cannot open the weight file " + abs);
                            } else {
                                std::vector<double> w;
                                int rows = 0;
                                int cols = 0;
                                try {
                                    KIV_File_read(&w, &rows, &cols, abs.c_str(), 0);
                                    digest = file_digest(abs);
                                    if (cols != o.nobj)
                                        fail(kiv::format("%sthe weight file %s has %d columns for %d objectives",
                                                         where.c_str(), abs.c_str(), cols, o.nobj));
                                } catch (const kiv::FatalError& err) {
                                    fail(where + reason(err.what()));
                                }
                            }
                            it = weight_digest.emplace(abs, digest).first;
                        }
                        x.inputs.push_back({"weight file", kv.second, it->second});
                    } else {
                        if (!regular_file(abs)) fail(where + "cannot open the " + kv.first + " file " + abs);
                        x.inputs.push_back({"data file", kv.second, file_digest(abs)});
                    }
                }

                // The problem through the registry itself, with the experiment's
                // pairs: unknown names and counts it refuses fail here.
                double eval_cost = 0;
                {
                    KIV_Param param;
                    KIV_Param_alloc(&param, static_cast<int>(pairs.size()));
                    param.dbg = std::make_unique<KIV_Debug>();  // disabled
                    param.parser->dbg = param.dbg.get();
                    for (const auto& kv : pairs) KIV_Param_set(&param, kv.first.c_str(), kv.second.c_str());
                    KIV_MOP mop;
                    std::string printed;
                    try {
                        quietly([&]() { study_problems().configure(&mop, &param, problem.c_str()); }, &printed);
                        if (mop.nobj != o.nobj)
                            fail(kiv::format("%s%s has %d objectives, not %d", where.c_str(), problem.c_str(), mop.nobj,
                                             o.nobj));
                        x.prefix = kiv::format("%s_%s_%02dD_R", entry.algorithm.c_str(), mop.name.c_str(), mop.nobj);
                        const std::string shape = kiv::format("%s %d %d", mop.name.c_str(), mop.nobj, mop.nvar);
                        auto known = eval_seconds.find(shape);
                        if (known == eval_seconds.end())
                            known = eval_seconds.emplace(shape, evaluation_seconds(&mop)).first;
                        eval_cost = known->second;
                        study_problems().release(&mop);
                    } catch (const kiv::FatalError& err) {
                        fail(where + reason(err.what()));
                    }
                    KIV_Parser_free(param.parser.get());
                }

                // Expected seconds: every evaluation costs the problem's own time
                // plus the selection's share, which grows with psize x nobj
                // (about 14 ns per member and objective for TARKU2).
                double feval = 0, psize = 0;
                parse_double(*get("feval"), &feval);
                parse_double(*get("psize"), &psize);
                x.cost = static_cast<double>(study.runs) * std::max(feval, 1.0) *
                         (eval_cost + 14e-9 * std::max(psize, 1.0) * o.nobj);

                for (const auto& [k, v] : pairs) x.param_text += k + " = " + v + "\n";
                x.inputs.insert(x.inputs.begin(), {"parameter file", "params.txt", KIV_Sha256_text(x.param_text)});
                x.inputs.push_back({"command", "", KIV_Sha256_text(entry.algorithm + " " + problem + " " +
                                                                   std::to_string(study.runs))});
                x.inputs.push_back({"runs", std::to_string(study.runs), KIV_Sha256_text(std::to_string(study.runs))});
                x.inputs.push_back({"toolkit version", KIV_VERSION, KIV_Sha256_text(KIV_VERSION)});
                exps.push_back(std::move(x));
            }
        }
    }

    // Reference sets the indicators need.
    bool need_ref = false;
    for (const std::string& i : study.indicators) need_ref = need_ref || i != "HV";
    need_ref = need_ref || study.hv_rule == "nadir";
    if (need_ref) {
        for (const std::string& problem : study.problems)
            for (const KIV_StudyObjectives& o : study.objectives) {
                const std::string key = problem + "." + std::to_string(o.nobj);
                auto it = study.references.find(key);
                if (it != study.references.end()) {
                    if (!regular_file(it->second)) fail("cannot open the reference set " + it->second);
                    continue;
                }
                if (!study.refront) {
                    fail("no reference set for " + problem + " with " + std::to_string(o.nobj) +
                         " objectives (reference." + key + " = file, or reference = refront)");
                    continue;
                }
                // A small front now: a problem without a known front fails
                // here, not after its experiments ran.
                if (fronts) try {
                    std::vector<double> pts;
                    study_problems().front(&pts, problem.c_str(), o.nobj, 10, nullptr);
                } catch (const kiv::FatalError& err) {
                    fail("no true front for " + problem + " with " + std::to_string(o.nobj) + " objectives: " +
                         reason(err.what()) + " (give reference." + key + " = file)");
                }
            }
    }

    if (!errors.empty()) {
        std::string m;
        for (const std::string& e : errors) m += "Error, " + e + "\n";
        kiv::fatal(m);
    }
    return exps;
}

// ---------------------------------------------------------------------------
// Manifests: one per finished experiment, written whole by a rename. Lines are
// tab-separated: "input WHAT PATH SHA256", "output FILE SHA256", and a last
// line "end" (a manifest without it is not one).

namespace {

constexpr const char* kManifest = "manifest.txt";
constexpr const char* kParams = "params.txt";

std::string run_file(const KIV_Experiment& exp, int run, const char* ext) {
    return exp.prefix + kiv::format("%02d", run) + ext;
}

// The run files that must be reproduced exactly: the fronts and sets of every
// run. The summary and the log hold times and are left out.
std::vector<std::string> result_files(const KIV_Experiment& exp, int runs) {
    std::vector<std::string> out;
    for (int r = 1; r <= runs; ++r) {
        out.push_back(run_file(exp, r, ".pof"));
        out.push_back(run_file(exp, r, ".pos"));
    }
    return out;
}

struct Manifest {
    std::vector<KIV_StudyInput> inputs;
    std::vector<std::pair<std::string, std::string>> outputs;
};

bool read_manifest(const std::string& path, Manifest* m) {
    bool ok = false;
    const std::string text = read_text(path, &ok);
    if (!ok) return false;
    std::istringstream in(text);
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = KIV_split_fields(line, '\t');
        if (f[0] == "input" && f.size() == 4) m->inputs.push_back({f[1], f[2], f[3]});
        else if (f[0] == "output" && f.size() == 3) m->outputs.emplace_back(f[1], f[2]);
        else if (f[0] == "end" && f.size() == 1) ended = true;
    }
    return ended;
}

}  // namespace

KIV_ExperimentState KIV_Study_state(const KIV_Experiment& exp, std::string* why) {
    Manifest m;
    const std::string path = (fs::path(exp.workdir) / kManifest).string();
    if (!regular_file(path)) return KIV_ExperimentState::pending;
    if (!read_manifest(path, &m)) {
        if (why != nullptr) *why = "its manifest is damaged";
        return KIV_ExperimentState::pending;
    }
    std::string changed;
    for (const KIV_StudyInput& now : exp.inputs) {
        const KIV_StudyInput* then = nullptr;
        for (const KIV_StudyInput& i : m.inputs)
            if (i.what == now.what) then = &i;
        if (then == nullptr || then->digest != now.digest || then->path != now.path) {
            if (!changed.empty()) changed += ", ";
            changed += now.what;
            if (!now.path.empty()) changed += " " + now.path;
            if (then != nullptr && then->path != now.path && !then->path.empty()) changed += " (was " + then->path + ")";
        }
    }
    if (!changed.empty()) {
        if (why != nullptr) *why = changed + " changed since it finished";
        return KIV_ExperimentState::changed;
    }
    for (const auto& [file, digest] : m.outputs) {
        if (file_digest((fs::path(exp.workdir) / file).string()) != digest) {
            if (why != nullptr) *why = "its run file " + file + " differs from the manifest";
            return KIV_ExperimentState::pending;
        }
    }
    return KIV_ExperimentState::finished;
}

namespace {

// Runs a program with an argument vector (no shell) in `dir`, standard input
// from /dev/null and standard output and error to files. The child dies with
// its parent, so a killed runner leaves nothing writing behind it.
pid_t start_child(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                  const std::string& out, const std::string& err, std::string* error) {
    KIV_ProcessOptions o;
    o.program = program;
    o.workdir = dir;
    o.output = out;
    o.errors = err;
    return KIV_Process_start(args, o, error);
}

std::string last_line(const std::string& path, const char* skip_prefix) {
    bool ok = false;
    const std::string text = read_text(path, &ok);
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty() && (skip_prefix == nullptr || line.rfind(skip_prefix, 0) != 0)) last = line;
    }
    return last;
}

std::string failure_message(const KIV_Experiment& exp, int status) {
    std::string m = last_line((fs::path(exp.workdir) / "optirun.out").string(), "log tmp");
    if (m.empty()) m = last_line((fs::path(exp.workdir) / "optirun.err").string(), nullptr);
    if (status > 128) m += (m.empty() ? "" : " ") + kiv::format("(killed by signal %d)", status - 128);
    if (m.empty()) m = kiv::format("optirun ended with status %d", status);
    return m;
}

}  // namespace

int KIV_Study_prepare(const KIV_Study& study, const KIV_Experiment& exp, const std::string& bindir) {
    (void)study;
    std::error_code ec;
    if (!exp.weight_source.empty()) {
        // Every task may make the shared weight file; each writes its own
        // temporary and renames it, and the content is the same for all.
        if (!regular_file(exp.weight_source)) {
            fs::create_directories(fs::path(exp.weight_source).parent_path(), ec);
            const fs::path target(exp.weight_source);
            const std::string tmp =
                (target.parent_path() / ("." + target.filename().string() + ".tmp." + std::to_string(getpid())))
                    .string();
            std::vector<std::string> args = {"weightgen", std::to_string(exp.nobj), std::to_string(exp.divisions[0])};
            if (exp.divisions.size() > 1) args.push_back(std::to_string(exp.divisions[1]));
            args.push_back(tmp);
            const std::string dir = fs::path(exp.weight_source).parent_path().string();
            std::string error;
            const pid_t pid =
                start_child((fs::path(bindir) / "weightgen").string(), args, dir, "/dev/null", "/dev/null", &error);
            const int status = pid < 0 ? 1 : KIV_Process_wait(pid);
            if (status != 0 || std::rename(tmp.c_str(), exp.weight_source.c_str()) != 0) {
                unlink(tmp.c_str());
                kiv::fatalf("Error, weightgen could not make %s\n", exp.weight_source.c_str());
            }
        }
    }
    // An unfinished attempt is thrown away whole: the experiment starts again
    // from its first run.
    int cut_short = 0;
    if (fs::exists(exp.workdir, ec)) {
        for (const fs::directory_entry& d : fs::directory_iterator(exp.workdir, ec)) {
            if (d.path().extension() == ".pof") ++cut_short;
            fs::remove_all(d.path(), ec);
        }
    }
    fs::create_directories(exp.workdir, ec);
    if (ec) kiv::fatalf("Error, cannot create %s: %s\n", exp.workdir.c_str(), ec.message().c_str());
    write_atomic((fs::path(exp.workdir) / kParams).string(), exp.param_text);
    return cut_short;
}

int KIV_Study_spawn(const KIV_Experiment& exp, int runs, const std::string& optirun, std::string* error) {
    return start_child(optirun, {"optirun", exp.algorithm, kParams, exp.problem, std::to_string(runs)}, exp.workdir,
                       (fs::path(exp.workdir) / "optirun.out").string(),
                       (fs::path(exp.workdir) / "optirun.err").string(), error);
}

int KIV_Study_complete(const KIV_Experiment& exp, int runs, int status, std::string* message) {
    if (status != 0) {
        if (message != nullptr) *message = failure_message(exp, status);
        return status;
    }
    std::string text = "kiv study manifest\nexperiment\t" + exp.name + "\n";
    for (const KIV_StudyInput& i : exp.inputs) text += "input\t" + i.what + "\t" + i.path + "\t" + i.digest + "\n";
    for (const std::string& f : result_files(exp, runs)) {
        const std::string digest = file_digest((fs::path(exp.workdir) / f).string());
        if (digest == "missing") {
            if (message != nullptr) *message = "optirun left no run file " + f;
            return 1;
        }
        text += "output\t" + f + "\t" + digest + "\n";
    }
    text += "end\n";
    write_atomic((fs::path(exp.workdir) / kManifest).string(), text, true);
    return 0;
}

int KIV_Study_execute(const KIV_Experiment& exp, int runs, const std::string& optirun, std::string* message) {
    std::string error;
    const pid_t pid = KIV_Study_spawn(exp, runs, optirun, &error);
    if (pid < 0) {
        if (message != nullptr) *message = error;
        return 1;
    }
    return KIV_Study_complete(exp, runs, KIV_Process_wait(pid), message);
}

std::string KIV_Study_command(const KIV_Study& study, const KIV_Experiment& exp, const std::string& optirun) {
    return "cd " + shell_quote(exp.workdir) + " && " + shell_quote(optirun) + " " + exp.algorithm + " " + kParams + " " + exp.problem + " " +
           std::to_string(study.runs);
}

bool KIV_StudyMPI_launched() {
    for (const char* v : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"}) {
        const char* s = std::getenv(v);
        if (s != nullptr && *s != '\0') return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Indicators

namespace {

struct RefSet {
    std::vector<double> points;
    int rows = 0;
    std::string file;  // where it is (given, or written for the report)
};

void read_matrix(const std::string& path, int cols, std::vector<double>* data, int* rows) {
    int c = cols;
    *rows = 0;
    KIV_File_read(data, rows, &c, path.c_str(), 0);
}

double hypervolume(const std::vector<double>& pts, int rows, int nobj, const std::vector<double>& ref) {
    // Only rows better than the reference point in every objective count.
    std::vector<double> kept;
    int n = 0;
    for (int i = 0; i < rows; ++i) {
        const double* p = pts.data() + static_cast<std::size_t>(i) * nobj;
        bool inside = true;
        for (int k = 0; k < nobj; ++k) inside = inside && p[k] < ref[static_cast<std::size_t>(k)];
        if (!inside) continue;
        kept.insert(kept.end(), p, p + nobj);
        ++n;
    }
    if (n == 0) return 0;
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, n, nobj);
    const double v = KIV_Hypervolume_run(&w, kept.data(), nullptr, n, ref.data());
    KIV_Hypervolume_free(&w);
    return v;
}

struct Value {
    int exp;
    int indicator;
    int run;
    double value;
};

}  // namespace

void KIV_Study_indicators(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
                          const std::vector<bool>& finished, int threads) {
    // Reference sets, one per problem and objective count, read or made once.
    bool need_ref = study.hv_rule == "nadir";
    for (const std::string& i : study.indicators) need_ref = need_ref || i != "HV";
    std::map<std::string, RefSet> refs;
    if (need_ref) {
        for (const KIV_Experiment& x : exps) {
            const std::string key = x.problem + "." + std::to_string(x.nobj);
            if (!finished[static_cast<std::size_t>(x.index)] || refs.count(key) != 0) continue;
            RefSet r;
            auto it = study.references.find(key);
            if (it != study.references.end()) {
                r.file = it->second;
                read_matrix(r.file, x.nobj, &r.points, &r.rows);
            } else {
                // The problem as the experiment configures it (nvar, nvar_wfg, npos).
                KIV_Parser parser;
                KIV_Debug quiet;  // disabled: lookups leave no trace
                KIV_Parser_alloc(&parser, &quiet,
                                 static_cast<int>(std::count(x.param_text.begin(), x.param_text.end(), '\n')));
                std::istringstream lines(x.param_text);
                std::string kv;
                while (std::getline(lines, kv)) {
                    const std::size_t eq = kv.find(" = ");
                    if (eq != std::string::npos) KIV_Parser_set(&parser, kv.substr(0, eq).c_str(), kv.substr(eq + 3).c_str());
                }
                r.rows = study_problems().front(&r.points, x.problem.c_str(), x.nobj, study.refront_points, &parser);
                KIV_Parser_free(&parser);
                std::error_code ec;
                fs::create_directories(fs::path(study.output) / "references", ec);
                r.file = (fs::path(study.output) / "references" / kiv::format("%s_%02dD.txt", x.problem.c_str(), x.nobj))
                             .string();
                std::string text = kiv::format("# %d %d\n", r.rows, x.nobj);
                for (int i = 0; i < r.rows; ++i) {
                    for (int k = 0; k < x.nobj; ++k)
                        text += kiv::format(k == 0 ? "%.17g" : " %.17g",
                                            r.points[static_cast<std::size_t>(i) * x.nobj + k]);
                    text += "\n";
                }
                write_atomic(r.file, text);
            }
            if (r.rows <= 0) kiv::fatalf("Error, the reference set for %s is empty\n", key.c_str());
            refs.emplace(key, std::move(r));
        }
    }

    // One task per run of an experiment and indicator (a 10-objective HV
    // takes seconds, so whole experiments would balance badly), listed in
    // the order of the CSV.
    struct Task {
        int exp;
        int indicator;
        int run;
    };
    std::vector<Task> tasks;
    for (const KIV_Experiment& x : exps)
        if (finished[static_cast<std::size_t>(x.index)])
            for (std::size_t i = 0; i < study.indicators.size(); ++i)
                for (int r = 1; r <= study.runs; ++r) tasks.push_back({x.index, static_cast<int>(i), r});
    std::vector<double> results(tasks.size());
    std::vector<std::string> errors(tasks.size());
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        for (;;) {
            const std::size_t t = next.fetch_add(1);
            if (t >= tasks.size()) return;
            const KIV_Experiment& x = exps[static_cast<std::size_t>(tasks[t].exp)];
            const std::string& name = study.indicators[static_cast<std::size_t>(tasks[t].indicator)];
            const std::string key = x.problem + "." + std::to_string(x.nobj);
            try {
                const RefSet* ref = refs.count(key) != 0 ? &refs.at(key) : nullptr;
                std::vector<double> hvref;
                if (name == "HV") {
                    const KIV_StudyObjectives* o = nullptr;
                    for (const KIV_StudyObjectives& s : study.objectives)
                        if (s.nobj == x.nobj) o = &s;
                    if (o != nullptr && !o->hv_point.empty()) {
                        hvref = o->hv_point;
                    } else if (study.hv_rule == "point") {
                        hvref = study.hv_point.size() == 1 ? std::vector<double>(x.nobj, study.hv_point[0])
                                                           : study.hv_point;
                    } else {
                        hvref.assign(static_cast<std::size_t>(x.nobj), -std::numeric_limits<double>::infinity());
                        for (int i = 0; i < ref->rows; ++i)
                            for (int k = 0; k < x.nobj; ++k)
                                hvref[k] = std::max(hvref[k], ref->points[static_cast<std::size_t>(i) * x.nobj + k]);
                        for (double& v : hvref) v *= study.hv_factor;
                    }
                }
                {
                    const int r = tasks[t].run;
                    std::vector<double> pts;
                    int rows = 0;
                    read_matrix((fs::path(x.workdir) / run_file(x, r, ".pof")).string(), x.nobj, &pts, &rows);
                    double v = 0;
                    if (name == "HV") v = hypervolume(pts, rows, x.nobj, hvref);
                    else if (name == "IGD") v = KIV_igd(pts.data(), nullptr, rows, ref->points.data(), ref->rows, x.nobj, study.p);
                    else if (name == "IGD+") v = KIV_igd_plus(pts.data(), nullptr, rows, ref->points.data(), ref->rows, x.nobj);
                    else if (name == "GD") v = KIV_gd(pts.data(), nullptr, rows, ref->points.data(), ref->rows, x.nobj, study.p);
                    else v = KIV_deltap(pts.data(), nullptr, rows, ref->points.data(), ref->rows, x.nobj, study.p);
                    results[t] = v;
                }
            } catch (const std::exception& e) {
                errors[t] = x.name + " " + name + ": " + trim(e.what());
            }
        }
    };
    const int n = std::max(1, std::min<int>(threads, static_cast<int>(tasks.size())));
    std::vector<std::thread> pool;
    for (int i = 1; i < n; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (const std::string& e : errors)
        if (!e.empty()) kiv::fatalf("Error, indicator %s\n", e.c_str());

    std::string csv = "entry,problem,objectives,run,indicator,value\n";
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(tasks[t].exp)];
        csv += kiv::format("%s,%s,%d,%d,%s,%.17g\n", study.entries[static_cast<std::size_t>(x.entry)].label.c_str(),
                           x.problem.c_str(), x.nobj, tasks[t].run,
                           study.indicators[static_cast<std::size_t>(tasks[t].indicator)].c_str(), results[t]);
    }
    write_atomic((fs::path(study.output) / "study.csv").string(), csv);
}

void KIV_Study_report(const KIV_Study& study, const std::vector<KIV_Experiment>& exps) {
    bool any = false;
    for (const KIV_Experiment& x : exps)
        any = any || regular_file((fs::path(x.workdir) / kManifest).string());
    if (!any) {
        std::fprintf(stderr, "optistudy: no finished experiment, no report\n");
        return;
    }
    KIV_ReportOptions opt;
    opt.csv = (fs::path(study.output) / "study.csv").string();
    opt.outdir = (fs::path(study.output) / "report").string();
    std::error_code ec;
    fs::create_directories(opt.outdir, ec);
    opt.base_entry = study.base;
    for (const KIV_StudyEntry& e : study.entries) opt.entry_order.push_back(e.label);
    opt.figures = study.figures;
    // The median-HV run of every experiment, read back from the CSV (its
    // values are the full-precision ones).
    bool ok = false;
    const std::string csv = read_text(opt.csv, &ok);
    std::map<std::string, std::vector<std::pair<double, int>>> hv;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) f.push_back(cell);
        if (f.size() != 6 || f[4] != "HV") continue;
        hv[f[0] + "/" + f[1] + "_" + kiv::format("%02dD", std::atoi(f[2].c_str()))].emplace_back(
            std::strtod(f[5].c_str(), nullptr), std::atoi(f[3].c_str()));
    }
    for (const KIV_Experiment& x : exps) {
        auto it = hv.find(x.name);
        if (it == hv.end() || it->second.empty()) continue;
        std::vector<std::pair<double, int>> v = it->second;
        std::sort(v.begin(), v.end());
        KIV_ReportFront f;
        f.entry = study.entries[static_cast<std::size_t>(x.entry)].label;
        f.problem = x.problem;
        f.nobj = x.nobj;
        f.front_file = (fs::path(x.workdir) / run_file(x, v[(v.size() - 1) / 2].second, ".pof")).string();
        auto ref = study.references.find(x.problem + "." + std::to_string(x.nobj));
        if (ref != study.references.end()) f.reference_file = ref->second;
        else {
            const fs::path made = fs::path(study.output) / "references" / kiv::format("%s_%02dD.txt", x.problem.c_str(), x.nobj);
            if (regular_file(made.string())) f.reference_file = made.string();
        }
        opt.fronts.push_back(f);
    }
    KIV_Report_build(opt);
}

// ---------------------------------------------------------------------------
// The program

namespace {

const char* kSyntax =
    "Syntax: %s [-j N] [--check | --list | --report | --task K] study_file\n"
    "  -j N       run N experiments at a time (default: the number of cores)\n"
    "  --check    validate the study and list its experiments; run nothing\n"
    "  --list     number the experiments (for --task)\n"
    "  --task K   run experiment K alone (a job-array task); then --report\n"
    "  --report   indicators, study.csv, tables and figures from the finished experiments\n"
    "       %s --analyze file.csv output_directory [--base ENTRY] [--no-figures]\n"
    "  --analyze  tables, tests and figures of a tidy CSV made elsewhere\n"
    "             (entry,problem,objectives,run,indicator,value)\n"
    "%s";
// The study log's line for an experiment that starts over.
std::string rerun_line(const KIV_Experiment& x, int cut_short) {
    return kiv::format("rerun %s from its first run: an earlier attempt was cut short after %d runs", x.name.c_str(),
                       cut_short);
}

const char* kWithMPI = "  under mpirun (or srun), rank 0 hands the experiments out to all ranks, itself included\n";
const char* kWithoutMPI = "  (built without MPI: no mpirun mode)\n";

std::string self_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

class Log {
public:
    explicit Log(const std::string& path) {
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) kiv::fatalf("Error, cannot write the study log %s\n", path.c_str());
    }
    ~Log() {
        if (fd_ >= 0) close(fd_);
    }
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    // One write per line, so lines of tasks sharing the log never interleave.
    void line(const std::string& text) {
        const std::string l = now_text() + " " + text + "\n";
        if (write(fd_, l.data(), l.size()) < 0) return;
    }

private:
    int fd_ = -1;
};

class Progress {
public:
    Progress(int total, int already, double total_cost)
        : total_(total), done_(already), total_cost_(total_cost), tty_(isatty(2) != 0),
          t0_(std::chrono::steady_clock::now()) {}
    void started() {
        ++running_;
        draw(nullptr);
    }
    // A child ended (counted before its successor starts).
    void exited() { --running_; }
    void finished(const std::string& name, bool ok, double cost) {
        ++done_;
        if (!ok) ++failed_;
        done_cost_ += cost;
        draw(&name, ok);
    }
    void end() {
        if (tty_ && drawn_) std::fputc('\n', stderr);
    }

private:
    void draw(const std::string* name, bool ok = true) {
        const double el = seconds_since(t0_);
        const double eta = done_cost_ > 0 ? el * (total_cost_ - done_cost_) / done_cost_ : -1;
        const std::string status =
            kiv::format("[optistudy] %d/%d done, %d running%s, elapsed %s, left %s", done_, total_, running_,
                        failed_ > 0 ? kiv::format(", %d failed", failed_).c_str() : "", duration_text(el).c_str(),
                        done_ == total_ ? "00:00:00" : duration_text(eta).c_str());
        if (tty_) {
            std::fprintf(stderr, "\r%s\033[K", status.c_str());
            drawn_ = true;
        } else if (name != nullptr) {
            std::fprintf(stderr, "%s: %s %s\n", status.c_str(), name->c_str(), ok ? "ok" : "FAILED");
        }
        std::fflush(stderr);
    }
    int total_, done_, running_ = 0, failed_ = 0;
    double total_cost_, done_cost_ = 0;
    bool tty_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point t0_;
};

struct Failure {
    std::string name;
    std::string message;
};

int default_jobs() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void check_program(const std::string& path) {
    if (access(path.c_str(), X_OK) != 0)
        kiv::fatalf("Error, %s is missing: optistudy runs the optirun found next to it\n", path.c_str());
}

}  // namespace

int KIV_Study_main(int argc, char** argv) { return KIV_Study_run(argc, argv, nullptr); }

// optistudy --analyze: the analysis of indicator values that another tool
// (or another framework) produced, in the study's tidy CSV form.
int analyze(int argc, char** argv, const char* mpi_line) {
    KIV_ReportOptions opt;
    std::vector<std::string> pos;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--base" && i + 1 < argc) {
            opt.base_entry = argv[++i];
        } else if (a == "--no-figures") {
            opt.figures = false;
        } else if (!a.empty() && a[0] != '-') {
            pos.push_back(a);
        } else {
            pos.clear();
            break;
        }
    }
    if (pos.size() != 2) {
        std::printf(kSyntax, argv[0], argv[0], mpi_line);
        return 1;
    }
    opt.csv = pos[0];
    opt.outdir = pos[1];
    std::error_code ec;
    fs::create_directories(opt.outdir, ec);
    if (ec) kiv::fatalf("Error, cannot create the directory %s.\n", opt.outdir.c_str());
    KIV_Report_build(opt);
    std::printf("Report of %s written to %s/report.html\n", opt.csv.c_str(), opt.outdir.c_str());
    return 0;
}

int KIV_Study_run(int argc, char** argv, const KIV_StudyMPI* mpi_ops) {
    const char* mpi_line = mpi_ops != nullptr ? kWithMPI : kWithoutMPI;
    if (argc > 1 && std::string(argv[1]) == "--analyze") return analyze(argc, argv, mpi_line);
    int jobs = 0;
    std::string mode = "run";
    long long task = -1;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long long n = 0;
        if (a == "-j" && i + 1 < argc) {
            if (!parse_long(argv[++i], 1, 4096, &n)) kiv::fatalf("Error, -j needs a count from 1 to 4096\n");
            jobs = static_cast<int>(n);
        } else if (a.rfind("-j", 0) == 0 && a.size() > 2) {
            if (!parse_long(a.substr(2), 1, 4096, &n)) kiv::fatalf("Error, -j needs a count from 1 to 4096\n");
            jobs = static_cast<int>(n);
        } else if ((a == "--check" || a == "--list" || a == "--report") && mode == "run") {
            mode = a.substr(2);
        } else if (a == "--task" && i + 1 < argc && mode == "run") {
            if (!parse_long(argv[++i], 0, std::numeric_limits<int>::max(), &task))
                kiv::fatalf("Error, --task needs an experiment number (see --list)\n");
            mode = "task";
        } else if (!a.empty() && a[0] != '-' && file == nullptr) {
            file = argv[i];
        } else {
            std::printf(kSyntax, argv[0], argv[0], mpi_line);
            return 1;
        }
    }
    if (file == nullptr) {
        std::printf(kSyntax, argv[0], argv[0], mpi_line);
        return 1;
    }
    if (jobs == 0) jobs = default_jobs();

    const bool mpi = KIV_StudyMPI_launched() && mode == "run";
    if (mpi && mpi_ops == nullptr)
        kiv::fatal("Error, this optistudy was built without MPI and cannot run under mpirun or srun; "
                   "run it alone (-j N) or through --task K");
    int mpi_rank = 0;
    int mpi_size = 1;
    if (mpi) mpi_rank = mpi_ops->init(&argc, &argv, &mpi_size);
    struct Finalize {
        const KIV_StudyMPI* ops;
        ~Finalize() {
            if (ops != nullptr) ops->finalize();
        }
    } finalize{mpi ? mpi_ops : nullptr};
    if (mpi && mpi_rank != 0) {
        // The other ranks follow rank 0's word: they run what it hands out.
        if (mpi_ops->broadcast(0) == 0) return 1;
        KIV_Study study;
        KIV_Study_parse(&study, file);
        const std::vector<KIV_Experiment> exps = KIV_Study_expand(study, false);
        const std::string optirun = (fs::path(self_dir()) / "optirun").string();
        KIV_StudyMPI_Hooks hooks;
        hooks.execute = [&](int index) {
            std::string message;
            return KIV_Study_execute(exps[static_cast<std::size_t>(index)], study.runs, optirun, &message);
        };
        mpi_ops->distribute({}, hooks);
        return 0;
    }
    bool told = false;  // whether the other ranks have had rank 0's word
    struct Tell {
        const KIV_StudyMPI* ops;
        bool* told;
        ~Tell() {
            if (ops != nullptr && !*told) ops->broadcast(0);
        }
    } tell{mpi ? mpi_ops : nullptr, &told};

    KIV_Study study;
    KIV_Study_parse(&study, file);
    const std::vector<KIV_Experiment> exps = KIV_Study_expand(study, mode != "task" && mode != "list");
    const std::string bindir = self_dir();
    const std::string optirun = (fs::path(bindir) / "optirun").string();

    if (mode == "list") {
        for (const KIV_Experiment& x : exps) std::printf("%d %s\n", x.index, x.name.c_str());
        return 0;
    }

    std::vector<KIV_ExperimentState> state(exps.size());
    std::vector<std::string> changed;
    for (const KIV_Experiment& x : exps) {
        std::string why;
        state[static_cast<std::size_t>(x.index)] = KIV_Study_state(x, &why);
        if (state[static_cast<std::size_t>(x.index)] == KIV_ExperimentState::changed)
            changed.push_back(x.name + ": " + why);
        else if (!why.empty() && mode != "check")
            std::fprintf(stderr, "optistudy: %s: %s; it runs again\n", x.name.c_str(), why.c_str());
    }

    if (mode == "check") {
        int finished = 0;
        for (const KIV_Experiment& x : exps) {
            const KIV_ExperimentState s = state[static_cast<std::size_t>(x.index)];
            finished += s == KIV_ExperimentState::finished;
            std::printf("%d %s %s\n", x.index, x.name.c_str(),
                        s == KIV_ExperimentState::finished ? "finished"
                        : s == KIV_ExperimentState::changed ? "changed"
                                                             : "pending");
        }
        std::printf("%zu experiments (%d finished) of %zu entries, %zu problems, %zu objective counts, %d runs each\n",
                    exps.size(), finished, study.entries.size(), study.problems.size(), study.objectives.size(),
                    study.runs);
        if (!changed.empty()) {
            for (const std::string& c : changed) std::printf("Error, %s\n", c.c_str());
            return 1;
        }
        return 0;
    }
    if (!changed.empty()) {
        std::string m = "Error, finished experiments whose inputs changed (remove their directories to run them "
                        "again, or use another output directory):\n";
        for (const std::string& c : changed) m += "  " + c + "\n";
        kiv::fatal(m);
    }

    std::vector<bool> finished(exps.size());
    for (std::size_t i = 0; i < exps.size(); ++i) finished[i] = state[i] == KIV_ExperimentState::finished;

    if (mode == "report") {
        KIV_Study_indicators(study, exps, finished, jobs);
        KIV_Study_report(study, exps);
        int missing = 0;
        for (bool f : finished) missing += f ? 0 : 1;
        if (missing > 0) std::fprintf(stderr, "optistudy: %d experiments are not finished and are left out\n", missing);
        return 0;
    }

    check_program(optirun);
    std::error_code ec;
    fs::create_directories(study.output, ec);
    if (ec) kiv::fatalf("Error, cannot create the study directory %s\n", study.output.c_str());
    Log log((fs::path(study.output) / "study.log").string());

    if (mode == "task") {
        if (task >= static_cast<long long>(exps.size()))
            kiv::fatalf("Error, the study has %zu experiments (0 to %zu)\n", exps.size(), exps.size() - 1);
        const KIV_Experiment& x = exps[static_cast<std::size_t>(task)];
        if (finished[static_cast<std::size_t>(task)]) {
            std::printf("%s is finished\n", x.name.c_str());
            return 0;
        }
        check_program((fs::path(bindir) / "weightgen").string());
        if (const int cut = KIV_Study_prepare(study, x, bindir); cut > 0) log.line(rerun_line(x, cut));
        const std::string worker = kiv::format("task %lld pid %d", task, static_cast<int>(getpid()));
        log.line("start " + x.name + " worker " + worker + ": " + KIV_Study_command(study, x, optirun));
        const auto t0 = std::chrono::steady_clock::now();
        std::string message;
        const int status = KIV_Study_execute(x, study.runs, optirun, &message);
        log.line(kiv::format("end %s worker %s: %s%s (%.3f s)", x.name.c_str(), worker.c_str(),
                             status == 0 ? "ok" : "failed: ", message.c_str(), seconds_since(t0)));
        if (status != 0) {
            std::printf("Error, experiment %s failed: %s\n", x.name.c_str(), message.c_str());
            return 1;
        }
        return 0;
    }

    // Longest expected first; ties keep the numbered order.
    std::vector<int> order;
    double total_cost = 0;
    int already = 0;
    for (const KIV_Experiment& x : exps) {
        total_cost += x.cost;
        if (finished[static_cast<std::size_t>(x.index)]) ++already;
        else order.push_back(x.index);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return exps[static_cast<std::size_t>(a)].cost > exps[static_cast<std::size_t>(b)].cost;
    });
    double done_cost = 0;
    for (const KIV_Experiment& x : exps)
        if (finished[static_cast<std::size_t>(x.index)]) done_cost += x.cost;

    if (!order.empty()) check_program((fs::path(bindir) / "weightgen").string());
    std::vector<std::string> reruns;
    for (int i : order) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
        if (const int cut = KIV_Study_prepare(study, x, bindir); cut > 0) reruns.push_back(rerun_line(x, cut));
    }
    log.line(kiv::format("study %s: %zu experiments, %d finished before, %zu to run, %s", study.path.c_str(),
                         exps.size(), already, order.size(),
                         mpi ? "MPI" : kiv::format("%d local workers", jobs).c_str()));
    for (const std::string& r : reruns) log.line(r);

    const auto study_t0 = std::chrono::steady_clock::now();
    Progress progress(static_cast<int>(exps.size()), already, total_cost - done_cost);
    std::vector<Failure> failures;
    std::vector<std::chrono::steady_clock::time_point> began(exps.size());
    auto on_start = [&](int i, const std::string& worker) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
        began[static_cast<std::size_t>(i)] = std::chrono::steady_clock::now();
        log.line("start " + x.name + " worker " + worker + ": " + KIV_Study_command(study, x, optirun));
        progress.started();
    };
    auto on_end = [&](int i, const std::string& worker, int status, const std::string& message) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
        log.line(kiv::format("end %s worker %s: %s%s (%.3f s)", x.name.c_str(), worker.c_str(),
                             status == 0 ? "ok" : "failed: ", status == 0 ? "" : message.c_str(),
                             seconds_since(began[static_cast<std::size_t>(i)])));
        if (status == 0) finished[static_cast<std::size_t>(i)] = true;
        else failures.push_back({x.name, message});
        progress.finished(x.name, status == 0, x.cost);
    };

    if (mpi) {
        told = true;
        mpi_ops->broadcast(1);
        KIV_StudyMPI_Hooks hooks;
        hooks.start = [&](int i, int rank) { on_start(i, kiv::format("rank %d", rank)); };
        hooks.end = [&](int i, int rank, int status) {
            progress.exited();
            std::string message;
            if (status != 0) KIV_Study_complete(exps[static_cast<std::size_t>(i)], study.runs, status, &message);
            on_end(i, kiv::format("rank %d", rank), status, message);
        };
        hooks.execute = [&](int i) {
            std::string message;
            return KIV_Study_execute(exps[static_cast<std::size_t>(i)], study.runs, optirun, &message);
        };
        mpi_ops->distribute(order, hooks);
    } else {
        // The local pool: up to `jobs` optirun children at once.
        std::map<pid_t, std::pair<int, int>> running;  // pid -> (experiment, worker slot)
        std::vector<bool> slot_busy(static_cast<std::size_t>(jobs));
        std::size_t next = 0;
        auto fill = [&]() {
            while (next < order.size() && static_cast<int>(running.size()) < jobs) {
                const int i = order[next++];
                int slot = 0;
                while (slot_busy[static_cast<std::size_t>(slot)]) ++slot;
                on_start(i, std::to_string(slot));
                std::string error;
                const pid_t pid = KIV_Study_spawn(exps[static_cast<std::size_t>(i)], study.runs, optirun, &error);
                if (pid < 0) {
                    progress.exited();
                    on_end(i, std::to_string(slot), 1, error);
                    continue;
                }
                slot_busy[static_cast<std::size_t>(slot)] = true;
                running[pid] = {i, slot};
            }
        };
        while (next < order.size() || !running.empty()) {
            fill();
            int status = 0;
            const pid_t pid = waitpid(-1, &status, 0);
            if (pid < 0) {
                if (errno == EINTR) continue;
                kiv::fatalf("Error, waiting for optirun: %s\n", std::strerror(errno));
            }
            auto it = running.find(pid);
            if (it == running.end()) continue;
            const auto [i, slot] = it->second;
            running.erase(it);
            slot_busy[static_cast<std::size_t>(slot)] = false;
            progress.exited();
            // The next experiment starts before this one's manifest is
            // written and synced, so the disk's latency overlaps a run.
            fill();
            std::string message;
            const int code = KIV_Study_complete(exps[static_cast<std::size_t>(i)], study.runs, KIV_Process_status(status), &message);
            on_end(i, std::to_string(slot), code, message);
        }
    }
    progress.end();
    const double run_seconds = seconds_since(study_t0);
    // The runner's own processor time so far (without its children's): its
    // cost per experiment, whatever else the machine runs.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double self_cpu = static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                            1e-6 * static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec);

    const auto ind_t0 = std::chrono::steady_clock::now();
    KIV_Study_indicators(study, exps, finished, jobs);
    const double ind_seconds = seconds_since(ind_t0);
    const auto rep_t0 = std::chrono::steady_clock::now();
    KIV_Study_report(study, exps);
    log.line(kiv::format("study %s: done, %zu failed; experiments %.3f s (runner cpu %.3f s), indicators %.3f s on %d "
                         "threads, report %.3f s",
                         study.path.c_str(), failures.size(), run_seconds, self_cpu, ind_seconds, jobs,
                         seconds_since(rep_t0)));
    if (!failures.empty()) {
        std::sort(failures.begin(), failures.end(), [](const Failure& a, const Failure& b) { return a.name < b.name; });
        std::printf("Error, %zu experiments failed and are left out of the results:\n", failures.size());
        for (const Failure& f : failures) std::printf("  %s: %s\n", f.name.c_str(), f.message.c_str());
        return 1;
    }
    return 0;
}
