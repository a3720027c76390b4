#include <kiv/framework/study_run.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include <kiv/framework/study_indicators.h>
#include <kiv/framework/study_mpi.h>
#include <kiv/lib/error.h>
#include <kiv/lib/lock.h>
#include <kiv/lib/process.h>
#include <kiv/lib/sha256.h>
#include <kiv/lib/text.h>

namespace fs = std::filesystem;
using namespace kiv::detail::study;

namespace {

constexpr const char* kParams = "params.txt";
constexpr const char* kLock = "optistudy.lock";
constexpr const char* kRuns = "runs.txt";  // finished runs of an experiment whose runs run alone
constexpr int kProbeGenerations = 10;  // of the shorter calibration run
constexpr double kMeasurable = 0.05;   // processor seconds of the longer one that calibrate an order

double cpu_seconds(const rusage& use) {
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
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

}  // namespace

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

// What an optirun that ran in `dir` and ended with `status` said last.
std::string failure_message(const std::string& dir, int status) {
    std::string m = last_line((fs::path(dir) / "optirun.out").string(), "log tmp");
    if (m.empty()) m = last_line((fs::path(dir) / "optirun.err").string(), nullptr);
    if (status > 128) {
        if (!m.empty()) m += ' ';
        m += kiv::format("(killed by signal %d)", status - 128);
    }
    if (m.empty()) m = kiv::format("optirun ended with status %d", status);
    return m;
}

// Whether a file of an experiment's directory is one that this runner or its
// optirun writes: the parameter file, optirun's streams, the manifest, the
// lock, optirun's run files, summary and logs (all named after the
// algorithm), gnuplot's output, and the temporaries of whole-file writes
// ("." + one of those + a suffix).
bool written_here(const KIV_Experiment& exp, const std::string& name) {
    auto known = [&](const std::string& n) {
        for (const char* f : {kParams, "optirun.out", "optirun.err", kManifest, kLock})
            if (n == f) return true;
        return n.rfind(exp.algorithm + "_", 0) == 0 || n.rfind("gnuplot.", 0) == 0;
    };
    if (known(name)) return true;
    // A run that runs alone: its directory runKK, its streams runKK.out and
    // runKK.err, the record of finished runs.
    if (name == kRuns) return true;
    std::string run = name;
    for (const char* ext : {".out", ".err"})
        if (run.size() > 4 && run.compare(run.size() - 4, 4, ext) == 0) run.erase(run.size() - 4);
    if (run.size() >= 5 && run.rfind("run", 0) == 0 && std::all_of(run.begin() + 3, run.end(), ::isdigit)) return true;
    if (name.size() < 2 || name[0] != '.') return false;
    const std::string rest = name.substr(1);
    const std::size_t dot = rest.rfind('.');
    return dot != std::string::npos && known(rest.substr(0, dot));
}

}  // namespace

std::vector<std::string> KIV_Study_foreign_files(const KIV_Experiment& exp) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const fs::directory_entry& d : fs::directory_iterator(exp.workdir, ec)) {
        const std::string name = d.path().filename().string();
        const bool run_dir = d.is_directory(ec) && name.rfind("run", 0) == 0;
        if ((!d.is_regular_file(ec) && !run_dir) || !written_here(exp, name)) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// What run K of a split experiment was made from: every input of the
// experiment but the seed file, and its own seed line. A finished run is
// kept only under this key.
std::string run_key(const KIV_Experiment& exp, int run) {
    std::string what;
    for (const KIV_StudyInput& i : exp.inputs)
        if (i.what != "seed file") what += i.what + "\t" + i.path + "\t" + i.digest + "\n";
    return KIV_Sha256_text(what + exp.seed_lines[static_cast<std::size_t>(run - 1)] + exp.run_param_text);
}

std::string run_name(const KIV_Experiment& exp, int run, const char* ext) {
    return exp.prefix + kiv::format("%02d", run) + ext;
}

// The digest of run K's constraint values, or "-" on an unconstrained problem.
std::string constraint_digest(const KIV_Experiment& exp, int run) {
    return exp.ncon > 0 ? file_digest((fs::path(exp.workdir) / run_name(exp, run, ".pcv")).string()) : "-";
}

// The records of runs.txt: "run K KEY POF_DIGEST POS_DIGEST PCV_DIGEST HEADER SUMMARY_LINE", tab-separated.
std::vector<std::vector<std::string>> run_records(const KIV_Experiment& exp) {
    std::vector<std::vector<std::string>> out;
    bool ok = false;
    std::istringstream in(read_text((fs::path(exp.workdir) / kRuns).string(), &ok));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = KIV_split_fields(line, '\t');
        if (f.size() == 8 && f[0] == "run") out.push_back(std::move(f));
    }
    return out;
}

// The finished runs that an earlier attempt left and that still hold: made
// from the same inputs, their files as recorded.
KIV_StudyRuns kept_runs(const KIV_Experiment& exp) {
    KIV_StudyRuns kept;
    if (!exp.split) return kept;
    for (const std::vector<std::string>& f : run_records(exp)) {
        long long run = 0;
        if (!parse_count(f[1], 1, exp.runs, &run) || f[2] != run_key(exp, static_cast<int>(run))) continue;
        const fs::path dir(exp.workdir);
        if (file_digest((dir / run_name(exp, static_cast<int>(run), ".pof")).string()) != f[3] ||
            file_digest((dir / run_name(exp, static_cast<int>(run), ".pos")).string()) != f[4] ||
            constraint_digest(exp, static_cast<int>(run)) != f[5] ||
            !regular_file((dir / kiv::format("run%02lld.out", run)).string()))
            continue;
        kept.header = f[6];
        kept.sum_lines[static_cast<int>(run)] = f[7];
    }
    return kept;
}

}  // namespace

int KIV_Study_prepare(const KIV_Experiment& exp, const std::string& bindir, KIV_StudyRuns* kept) {
    std::error_code ec;
    if (!exp.weight_source.empty()) {
        // Every task may make the shared weight file: weightgen writes it
        // whole through a temporary of its own, and the content is the same
        // for all. A file edited since is made again.
        const bool present = regular_file(exp.weight_source);
        if (present && file_digest(exp.weight_source) != exp.weight_digest)
            std::fprintf(stderr, "optistudy: %s no longer holds what its divisions make; it is made again\n",
                         exp.weight_source.c_str());
        if (!present || file_digest(exp.weight_source) != exp.weight_digest) {
            fs::create_directories(fs::path(exp.weight_source).parent_path(), ec);
            std::vector<std::string> args = {"weightgen", std::to_string(exp.nobj), std::to_string(exp.divisions[0])};
            if (exp.divisions.size() > 1) args.push_back(std::to_string(exp.divisions[1]));
            args.push_back(exp.weight_source);
            const std::string dir = fs::path(exp.weight_source).parent_path().string();
            std::string error;
            const pid_t pid =
                start_child((fs::path(bindir) / "weightgen").string(), args, dir, "/dev/null", "/dev/null", &error);
            const int status = pid < 0 ? 1 : KIV_Process_wait(pid);
            if (status != 0 || !regular_file(exp.weight_source))
                kiv::fatalf("Error, weightgen could not make %s\n", exp.weight_source.c_str());
            if (file_digest(exp.weight_source) != exp.weight_digest)
                kiv::fatalf("Error, weightgen made %s other than the study expects\n", exp.weight_source.c_str());
        }
    }
    // An unfinished attempt is thrown away whole: the experiment starts again
    // from its first run. The lock stays: it is what keeps others out.
    // Only what the runner and optirun write is removed; anything else was
    // refused before the study started, and is refused here again.
    if (const std::vector<std::string> foreign = KIV_Study_foreign_files(exp); !foreign.empty())
        kiv::fatalf("Error, experiment %s: %s/%s was not written by optistudy; move it away\n", exp.name.c_str(),
                    exp.workdir.c_str(), foreign.front().c_str());
    // Finished runs of a split experiment stay, with their record.
    const KIV_StudyRuns keep = kept_runs(exp);
    std::set<std::string> stay = {kLock, kRuns};
    for (const auto& [run, line] : keep.sum_lines) {
        for (const char* ext : {".pof", ".pos", ".pcv", ".trace", ".log"}) stay.insert(run_name(exp, run, ext));
        for (const char* ext : {".out", ".err"}) stay.insert(kiv::format("run%02d", run) + ext);
    }
    int cut_short = 0;
    for (const fs::directory_entry& d : fs::directory_iterator(exp.workdir, ec)) {
        if (stay.count(d.path().filename().string()) != 0) continue;
        if (d.path().extension() == ".pof") ++cut_short;
        fs::remove_all(d.path(), ec);
    }
    std::string records;
    for (const std::vector<std::string>& f : run_records(exp)) {
        long long run = 0;
        if (parse_count(f[1], 1, exp.runs, &run) && keep.sum_lines.count(static_cast<int>(run)) != 0) {
            for (std::size_t i = 0; i < f.size(); ++i) records += (i == 0 ? "" : "\t") + f[i];
            records += "\n";
        }
    }
    if (!records.empty()) write_whole((fs::path(exp.workdir) / kRuns).string(), records);
    else fs::remove(fs::path(exp.workdir) / kRuns, ec);
    if (kept != nullptr) *kept = keep;
    fs::create_directories(exp.workdir, ec);
    if (ec)
        kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot create %s: %s\n", exp.workdir.c_str(),
                    ec.message().c_str());
    write_whole((fs::path(exp.workdir) / kParams).string(), exp.param_text);
    return cut_short;
}

int KIV_Study_spawn(const KIV_Experiment& exp, int runs, const std::string& optirun, std::string* error) {
    return start_child(optirun, {"optirun", exp.algorithm, kParams, exp.problem, std::to_string(runs)}, exp.workdir,
                       (fs::path(exp.workdir) / "optirun.out").string(),
                       (fs::path(exp.workdir) / "optirun.err").string(), error);
}

std::string KIV_Study_run_dir(const KIV_Experiment& exp, int run) {
    return (fs::path(exp.workdir) / kiv::format("run%02d", run)).string();
}

pid_t KIV_Study_spawn_run(const KIV_Experiment& exp, int run, const std::string& optirun, std::string* error) {
    const std::string dir = KIV_Study_run_dir(exp, run);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create " + dir + ": " + ec.message();
        return -1;
    }
    write_whole(dir + "/seed.txt", exp.seed_lines[static_cast<std::size_t>(run - 1)]);
    write_whole(dir + "/" + kParams, exp.run_param_text);
    return start_child(optirun, {"optirun", exp.algorithm, kParams, exp.problem, "1"}, dir, dir + "/optirun.out",
                       dir + "/optirun.err", error);
}

int KIV_Study_collect_run(const KIV_Experiment& exp, int run, int status, KIV_StudyRuns* runs, std::string* message) {
    const std::string dir = KIV_Study_run_dir(exp, run);
    if (status != 0) {
        *message = kiv::format("run %d: ", run) + failure_message(dir, status);
        return status;
    }
    // Its files take their place among the experiment's under its number.
    const std::string one = exp.prefix + "01";
    std::error_code ec;
    for (const char* ext : {".pof", ".pos", ".pcv", ".trace"}) {
        const fs::path from = fs::path(dir) / (one + ext);
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, fs::path(exp.workdir) / (exp.prefix + kiv::format("%02d", run) + ext), ec);
        if (ec) {
            *message = "cannot move " + from.string() + ": " + ec.message();
            return 1;
        }
    }
    // Its summary line, under its number, for the experiment's summary.
    const std::string stem = exp.prefix.substr(0, exp.prefix.size() - 2);
    bool ok = false;
    std::istringstream sum(read_text(dir + "/" + stem + ".sum", &ok));
    std::string header, line;
    std::getline(sum, header);
    std::getline(sum, line);
    runs->header = header;
    runs->sum_lines[run] = std::to_string(run) + line.substr(std::min(line.find(' '), line.size()));
    const fs::path work(exp.workdir);
    for (const char* ext : {".out", ".err"})
        fs::rename(dir + "/optirun" + ext, work / (kiv::format("run%02d", run) + ext), ec);
    const std::string log = dir + "/" + stem + ".log";
    if (fs::exists(log, ec)) fs::rename(log, work / run_name(exp, run, ".log"), ec);
    fs::remove_all(dir, ec);
    // The record that lets a resume keep this run.
    bool had = false;
    std::string records = read_text((work / kRuns).string(), &had);
    records += kiv::format("run\t%d\t", run) + run_key(exp, run) + "\t" +
               file_digest((work / run_name(exp, run, ".pof")).string()) + "\t" +
               file_digest((work / run_name(exp, run, ".pos")).string()) + "\t" + constraint_digest(exp, run) +
               "\t" + header + "\t" +
               runs->sum_lines[run] + "\n";
    write_whole((work / kRuns).string(), records);
    return 0;
}

int KIV_Study_complete_runs(const KIV_Experiment& exp, const KIV_StudyRuns& runs, std::string* message) {
    std::string text = runs.header + "\n";
    for (const auto& [run, line] : runs.sum_lines) text += line + "\n";
    // optirun's streams of every run, in run order, where a whole
    // experiment's would be.
    const fs::path work(exp.workdir);
    std::string out, err;
    bool ok = false;
    for (const auto& [run, line] : runs.sum_lines) {
        out += read_text((work / kiv::format("run%02d.out", run)).string(), &ok);
        err += read_text((work / kiv::format("run%02d.err", run)).string(), &ok);
    }
    write_whole((work / "optirun.out").string(), out);
    write_whole((work / "optirun.err").string(), err);
    std::error_code ec;
    for (const auto& [run, line] : runs.sum_lines)
        for (const char* ext : {".out", ".err"}) fs::remove(work / (kiv::format("run%02d", run) + ext), ec);
    fs::remove(work / kRuns, ec);
    write_whole((fs::path(exp.workdir) / (exp.prefix.substr(0, exp.prefix.size() - 2) + ".sum")).string(), text);
    return KIV_Study_write_manifest(exp, exp.runs, message) ? 0 : 1;
}

int KIV_Study_complete(const KIV_Experiment& exp, int runs, int status, std::string* message) {
    if (status != 0) {
        if (message != nullptr) *message = failure_message(exp.workdir, status);
        return status;
    }
    return KIV_Study_write_manifest(exp, runs, message) ? 0 : 1;
}

KIV_LockState KIV_Study_claim(const KIV_Experiment& exp, KIV_Lock* lock) {
    std::error_code ec;
    fs::create_directories(exp.workdir, ec);
    return KIV_Lock_claim(lock, (fs::path(exp.workdir) / kLock).c_str());
}

bool KIV_Study_locked(const KIV_Experiment& exp) {
    const std::string path = (fs::path(exp.workdir) / kLock).string();
    if (!regular_file(path)) return false;
    KIV_Lock probe;
    return KIV_Lock_claim(&probe, path.c_str()) == KIV_LOCK_HELD;
}

int KIV_Study_start(const KIV_Experiment& exp, int runs, const std::string& bindir, KIV_Lock* lock, pid_t* pid,
                    int* cut_short, std::string* message, KIV_StudyRuns* kept) {
    *pid = -1;
    *cut_short = 0;
    const KIV_LockState claim = KIV_Study_claim(exp, lock);
    if (claim == KIV_LOCK_HELD) {
        *message = "another optistudy runs it";
        return KIV_STUDY_HELD;
    }
    if (claim != KIV_LOCK_TAKEN) {
        *message = "cannot lock " + lock->path + ": " + std::strerror(errno);
        return 1;
    }
    // What the other runner left, now that it is gone or done.
    std::string why;
    switch (KIV_Study_state(exp, &why)) {
        case KIV_ExperimentState::finished: KIV_Lock_release(lock, false); return KIV_STUDY_DONE;
        case KIV_ExperimentState::changed: *message = why; KIV_Lock_release(lock, false); return 1;
        case KIV_ExperimentState::pending: break;
    }
    *cut_short = KIV_Study_prepare(exp, bindir, kept);
    if (exp.split) return 0;  // its runs start one by one
    *pid = KIV_Study_spawn(exp, runs, (fs::path(bindir) / "optirun").string(), message);
    if (*pid < 0) {
        KIV_Lock_release(lock, false);
        return 1;
    }
    return 0;
}

int KIV_Study_execute_runs(const KIV_Experiment& exp, const std::string& bindir, KIV_StudyRuns runs,
                           std::string* message) {
    std::string m;
    for (int run = 1; run <= exp.runs; ++run) {
        if (runs.sum_lines.count(run) != 0) continue;  // kept from an earlier attempt
        const pid_t pid = KIV_Study_spawn_run(exp, run, (fs::path(bindir) / "optirun").string(), &m);
        const int status = pid < 0 ? 1 : KIV_Study_collect_run(exp, run, KIV_Process_wait(pid), &runs, &m);
        if (status != 0) {
            if (message != nullptr) *message = m;
            return status;
        }
    }
    const int status = KIV_Study_complete_runs(exp, runs, &m);
    if (message != nullptr) *message = m;
    return status;
}

int KIV_Study_execute(const KIV_Experiment& exp, int runs, const std::string& bindir, std::string* message) {
    KIV_Lock lock;
    pid_t pid = -1;
    int cut_short = 0;
    std::string m;
    KIV_StudyRuns kept;
    const int started = KIV_Study_start(exp, runs, bindir, &lock, &pid, &cut_short, &m, &kept);
    if (started != 0) {
        if (message != nullptr) *message = m;
        return started == KIV_STUDY_DONE ? 0 : started;
    }
    const int status = exp.split ? KIV_Study_execute_runs(exp, bindir, kept, message)
                                 : KIV_Study_complete(exp, runs, KIV_Process_wait(pid), message);
    KIV_Lock_release(&lock, false);
    return status;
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

namespace {

// The run files (.pof) an earlier attempt left in the working directory.
int leftover_runs(const KIV_Experiment& x) {
    int n = 0;
    std::error_code ec;
    for (const fs::directory_entry& d : fs::directory_iterator(x.workdir, ec)) n += d.path().extension() == ".pof";
    return n;
}

// The study log's line for an experiment that starts over.
std::string rerun_line(const KIV_Experiment& x, int cut_short) {
    return kiv::format("rerun %s from its first run: an earlier attempt was cut short after %d run%s", x.name.c_str(),
                       cut_short, cut_short == 1 ? "" : "s");
}

}  // namespace

std::string kiv::detail::study::self_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

namespace {

class Log {
public:
    explicit Log(const std::string& path) {
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot write the study log %s\n", path.c_str());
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

// The progress line on standard error: experiments and runs done, running,
// elapsed and left. On a terminal it is redrawn in place at most once a
// second (and at the end); otherwise one line per finished experiment.
class Progress {
public:
    Progress(int total, int already, int runs, double total_cost)
        : total_(total), done_(already), runs_(runs), total_cost_(total_cost), tty_(isatty(2) != 0),
          t0_(std::chrono::steady_clock::now()) {}
    void started() {
        ++running_;
        draw(nullptr, true, false);
    }
    // A child ended (counted before its successor starts).
    void exited() { --running_; }
    void finished(const std::string& name, bool ok, double cost) {
        ++done_;
        if (!ok) ++failed_;
        done_cost_ += cost;
        partial_runs_ = 0;
        partial_cost_ = 0;
        draw(&name, ok, false);
    }
    // What the running experiments have done so far: finished runs and
    // their share of the expected work.
    void tick(int runs_done, double cost_done) {
        partial_runs_ = runs_done;
        partial_cost_ = cost_done;
        draw(nullptr, true, false);
    }
    void end() {
        if (tty_ && drawn_) {
            draw(nullptr, true, true);
            std::fputc('\n', stderr);
        }
    }

private:
    void draw(const std::string* name, bool ok, bool force) {
        const auto now = std::chrono::steady_clock::now();
        if (tty_ && !force && drawn_ && now - last_ < std::chrono::seconds(1)) return;
        const double el = seconds_since(t0_);
        const double done = done_cost_ + partial_cost_;
        const double eta = done > 0 ? el * (total_cost_ - done) / done : -1;
        const std::string status = kiv::format(
            "[optistudy] %d/%d done, %d running%s, %d/%d runs, elapsed %s, left %s", done_, total_, running_,
            failed_ > 0 ? kiv::format(", %d failed", failed_).c_str() : "", done_ * runs_ + partial_runs_,
            total_ * runs_, duration_text(el).c_str(), done_ == total_ ? "00:00:00" : duration_text(eta).c_str());
        if (tty_) {
            std::fprintf(stderr, "\r%s\033[K", status.c_str());
            drawn_ = true;
            last_ = now;
        } else if (name != nullptr) {
            std::fprintf(stderr, "%s: %s %s\n", status.c_str(), name->c_str(), ok ? "ok" : "FAILED");
        }
        std::fflush(stderr);
    }
    int total_, done_, runs_, running_ = 0, failed_ = 0, partial_runs_ = 0;
    double total_cost_, done_cost_ = 0, partial_cost_ = 0;
    bool tty_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point t0_, last_;
};

struct Failure {
    std::string name;
    std::string message;
};

}  // namespace

int kiv::detail::study::default_jobs() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

void check_program(const std::string& path) {
    if (access(path.c_str(), X_OK) != 0)
        kiv::fatalf("Error, %s is missing: optistudy runs the optirun found next to it\n", path.c_str());
}

// What running needs first: optirun beside this program, the study directory
// and its log.
Log open_log(const KIV_Study& study, const std::string& optirun) {
    check_program(optirun);
    std::error_code ec;
    fs::create_directories(study.output, ec);
    if (ec) kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot create the study directory %s\n", study.output.c_str());
    return Log((fs::path(study.output) / "study.log").string());
}

// Why an experiment with a manifest is not finished, in the log.
void log_unfinished(Log& log, const KIV_Experiment& x) {
    std::string why;
    if (KIV_Study_state(x, &why) == KIV_ExperimentState::pending && !why.empty())
        log.line(x.name + ": " + why + "; it runs again");
}

}  // namespace

std::vector<double> KIV_Study_calibrate(const std::vector<KIV_Experiment>& exps, const std::vector<bool>& which,
                                        int jobs, std::vector<bool>* measured) {
    std::vector<double> seconds(exps.size());
    if (measured != nullptr) measured->assign(exps.size(), false);
    std::string base = (fs::temp_directory_path() / "optistudy-calibration-XXXXXX").string();
    if (mkdtemp(base.data()) == nullptr) kiv::fatalf("Error, cannot make a temporary directory for the calibration\n");
    struct Remove {
        std::string dir;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } remove{base};
    const std::string optirun = (fs::path(self_dir()) / "optirun").string();
    // Two probes per experiment: a few generations' evaluations and four
    // times as many.
    struct Probe {
        int exp;
        long long evals;
        std::string dir;
        double cpu = -1;
    };
    std::vector<Probe> probes;
    for (const KIV_Experiment& x : exps) {
        if (!which[static_cast<std::size_t>(x.index)]) continue;
        long long psize = 2, feval = 1;
        for (const auto& [k, v] : x.absolute_pairs) {
            if (k == "psize") parse_count(v, 2, std::numeric_limits<int>::max(), &psize);
            if (k == "feval") parse_count(v, 1, std::numeric_limits<int>::max(), &feval);
        }
        // A few generations, but never more than a small share of the
        // experiment itself (both probes together at most 1/16 of it); an
        // experiment too short for a generation's probe is left to the model.
        if (feval * x.runs / 80 < psize) continue;
        const long long shorter = std::min(psize * kProbeGenerations, feval * x.runs / 80);
        for (long long evals : {shorter, 4 * shorter}) {
            const std::string dir = base + kiv::format("/%d_%lld", x.index, evals);
            fs::create_directories(dir);
            std::string text;
            for (const auto& [k, v] : x.absolute_pairs) {
                if (k == "feval" || k == "output") continue;
                // Weights the study has not made yet are made here.
                if (k == "wfile" && v == x.weight_source && !regular_file(v)) {
                    write_whole(dir + "/weights.txt", weight_text(x.nobj, x.divisions));
                    text += "wfile = weights.txt\n";
                    continue;
                }
                text += k + " = " + v + "\n";
            }
            text += kiv::format("output = .\nfeval = %lld\n", evals);
            write_whole(dir + "/" + kParams, text);
            probes.push_back({x.index, evals, dir});
        }
    }
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    while (next < probes.size() || !running.empty()) {
        while (next < probes.size() && static_cast<int>(running.size()) < jobs) {
            const Probe& p = probes[next];
            const KIV_Experiment& x = exps[static_cast<std::size_t>(p.exp)];
            KIV_ProcessOptions o;
            o.program = optirun;
            o.workdir = p.dir;
            o.output = o.errors = "/dev/null";
            std::string error;
            const pid_t pid = KIV_Process_start({"optirun", x.algorithm, kParams, x.problem, "1"}, o, &error);
            if (pid < 0) kiv::fatalf("Error, calibrating %s: %s\n", x.name.c_str(), error.c_str());
            running[pid] = next++;
        }
        int status = 0;
        rusage use{};
        const pid_t pid = wait4(-1, &status, 0, &use);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = running.find(pid);
        if (it == running.end()) continue;
        probes[it->second].cpu = KIV_Process_status(status) != 0 ? -1 : cpu_seconds(use);
        running.erase(it);
    }
    for (std::size_t i = 0; i + 1 < probes.size(); i += 2) {
        const Probe& a = probes[i];
        const Probe& b = probes[i + 1];
        const KIV_Experiment& x = exps[static_cast<std::size_t>(a.exp)];
        if (a.cpu < 0 || b.cpu < 0) continue;  // a probe failed: the run will say why
        long long feval = 0;
        for (const auto& [k, v] : x.absolute_pairs)
            if (k == "feval") parse_count(v, 1, std::numeric_limits<long long>::max(), &feval);
        const double per_eval = std::max(0.0, (b.cpu - a.cpu) / static_cast<double>(b.evals - a.evals));
        const double start = std::max(0.0, a.cpu - per_eval * static_cast<double>(a.evals));
        seconds[static_cast<std::size_t>(a.exp)] = start + x.runs * per_eval * static_cast<double>(feval);
        // The processor clock's grain is a few milliseconds: shorter probes
        // tell little.
        if (measured != nullptr) (*measured)[static_cast<std::size_t>(a.exp)] = b.cpu >= kMeasurable;
    }
    return seconds;
}

int KIV_Study_run_task(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
                       const std::vector<bool>& finished, long long task) {
    const std::string bindir = self_dir();
    const std::string optirun = (fs::path(bindir) / "optirun").string();
    Log log = open_log(study, optirun);
    if (task >= static_cast<long long>(exps.size()))
        kiv::fatalf("Error, the study has %zu experiments (0 to %zu)\n", exps.size(), exps.size() - 1);
    const KIV_Experiment& x = exps[static_cast<std::size_t>(task)];
    if (finished[static_cast<std::size_t>(task)]) {
        std::printf("%s is finished\n", x.name.c_str());
        return 0;
    }
    check_program((fs::path(bindir) / "weightgen").string());
    log_unfinished(log, x);
    const std::string worker = kiv::format("task %lld pid %d", task, static_cast<int>(getpid()));
    const auto t0 = std::chrono::steady_clock::now();
    KIV_Lock lock;
    pid_t pid = -1;
    int cut = 0;
    std::string message;
    KIV_StudyRuns kept;
    const int started = KIV_Study_start(x, study.runs, bindir, &lock, &pid, &cut, &message, &kept);
    if (started == KIV_STUDY_DONE) {
        std::printf("%s is finished\n", x.name.c_str());
        return 0;
    }
    if (started == KIV_STUDY_HELD)
        kiv::fatalf("Error, experiment %s is being run by another optistudy (its lock %s is held); not started\n",
                    x.name.c_str(), lock.path.c_str());
    if (cut > 0) log.line(rerun_line(x, cut));
    int status = started;
    if (started == 0) {
        log.line("start " + x.name + " worker " + worker + ": " + KIV_Study_command(study, x, optirun));
        status = x.split ? KIV_Study_execute_runs(x, bindir, kept, &message)
                         : KIV_Study_complete(x, study.runs, KIV_Process_wait(pid), &message);
        KIV_Lock_release(&lock, false);
        log.line(kiv::format("end %s worker %s: %s%s (%.3f s)", x.name.c_str(), worker.c_str(),
                             status == 0 ? "ok" : "failed: ", message.c_str(), seconds_since(t0)));
    }
    if (status != 0) {
        std::printf("Error, experiment %s failed: %s\n", x.name.c_str(), message.c_str());
        return 1;
    }
    return 0;
}

int KIV_Study_run_all(const KIV_Study& study, const std::vector<KIV_Experiment>& exps, std::vector<bool> finished,
                      int jobs, const KIV_StudyMPI* mpi_ops, void (*go)(void*), void* go_data) {
    const bool mpi = mpi_ops != nullptr;
    const std::string bindir = self_dir();
    const std::string optirun = (fs::path(bindir) / "optirun").string();
    Log log = open_log(study, optirun);

    // Expected seconds of each experiment: calibrated where the calibration
    // measured more than the processor clock's grain, the cost model's
    // elsewhere; they order the starts and make the time left.
    std::vector<double> cost(exps.size());
    std::vector<bool> pending(exps.size());
    bool any = false;
    for (const KIV_Experiment& x : exps) {
        cost[static_cast<std::size_t>(x.index)] = x.cost;
        pending[static_cast<std::size_t>(x.index)] = !finished[static_cast<std::size_t>(x.index)];
        any = any || pending[static_cast<std::size_t>(x.index)];
    }
    double calibration = 0;
    if (any) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<bool> measured;
        const std::vector<double> seconds = KIV_Study_calibrate(exps, pending, jobs, &measured);
        for (std::size_t i = 0; i < exps.size(); ++i)
            if (measured[i]) cost[i] = seconds[i];
        calibration = seconds_since(t0);
    }
    // Longest expected first; ties keep the numbered order.
    std::vector<int> order;
    double total_cost = 0;
    int already = 0;
    for (const KIV_Experiment& x : exps) {
        total_cost += cost[static_cast<std::size_t>(x.index)];
        if (finished[static_cast<std::size_t>(x.index)]) ++already;
        else order.push_back(x.index);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return cost[static_cast<std::size_t>(a)] > cost[static_cast<std::size_t>(b)]; });
    double done_cost = 0;
    for (const KIV_Experiment& x : exps)
        if (finished[static_cast<std::size_t>(x.index)]) done_cost += cost[static_cast<std::size_t>(x.index)];

    if (!order.empty()) check_program((fs::path(bindir) / "weightgen").string());
    log.line(kiv::format("study %s: %zu experiments, %d finished before, %zu to run, %s; calibration %.3f s",
                         study.path.c_str(), exps.size(), already, order.size(),
                         mpi ? "MPI" : kiv::format("%d local workers", jobs).c_str(), calibration));
    for (int i : order) log_unfinished(log, exps[static_cast<std::size_t>(i)]);
    if (mpi) {
        // The ranks prepare their experiments themselves: the log tells here
        // which ones start over.
        for (int i : order) {
            const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
            if (const int cut = leftover_runs(x); cut > 0 && !KIV_Study_locked(x)) log.line(rerun_line(x, cut));
        }
    }

    const auto study_t0 = std::chrono::steady_clock::now();
    Progress progress(static_cast<int>(exps.size()), already, study.runs, total_cost - done_cost);
    std::vector<Failure> failures;
    std::vector<std::chrono::steady_clock::time_point> began(exps.size());
    auto on_start = [&](int i, const std::string& worker) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
        began[static_cast<std::size_t>(i)] = std::chrono::steady_clock::now();
        log.line("start " + x.name + " worker " + worker + ": " + KIV_Study_command(study, x, optirun));
        progress.started();
    };
    // `cpu`: the processor seconds of its optirun, when known (local workers).
    auto on_end = [&](int i, const std::string& worker, int status, const std::string& message, double cpu = -1) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
        log.line(kiv::format("end %s worker %s: %s%s (%.3f s%s)", x.name.c_str(), worker.c_str(),
                             status == 0 ? "ok" : "failed: ", status == 0 ? "" : message.c_str(),
                             seconds_since(began[static_cast<std::size_t>(i)]),
                             cpu >= 0 ? kiv::format(", processor %.3f s", cpu).c_str() : ""));
        if (status == 0) finished[static_cast<std::size_t>(i)] = true;
        else failures.push_back({x.name, message});
        progress.finished(x.name, status == 0, cost[static_cast<std::size_t>(i)]);
    };
    // An experiment that another runner finished while this one waited.
    auto on_done_elsewhere = [&](int i) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
        log.line(x.name + " was finished by another optistudy");
        finished[static_cast<std::size_t>(i)] = true;
        progress.finished(x.name, true, cost[static_cast<std::size_t>(i)]);
    };

    if (mpi) {
        go(go_data);
        KIV_StudyMPI_Hooks hooks;
        hooks.start = [&](int i, int rank) { on_start(i, kiv::format("rank %d", rank)); };
        hooks.end = [&](int i, int rank, int status) {
            progress.exited();
            std::string message;
            if (status == KIV_STUDY_HELD) message = "another optistudy runs it";
            else if (status != 0) KIV_Study_complete(exps[static_cast<std::size_t>(i)], study.runs, status, &message);
            on_end(i, kiv::format("rank %d", rank), status, message);
        };
        hooks.execute = [&](int i) {
            std::string message;
            return KIV_Study_execute(exps[static_cast<std::size_t>(i)], study.runs, bindir, &message);
        };
        mpi_ops->distribute(order, hooks);
    } else {
        // The local pool: up to `jobs` optirun children at once. A task is a
        // whole experiment, or one run of an experiment whose runs run alone
        // (run > 0). An experiment that another runner holds goes to the
        // back of the queue; once nothing of this runner's is left to run,
        // it waits for them.
        struct Task {
            int exp;
            int run;  // 0: the whole experiment
        };
        // An experiment claimed by this runner: its lock until the manifest
        // is in place, and for runs that run alone what they gave so far.
        struct Active {
            std::unique_ptr<KIV_Lock> lock;
            int left = 0;  // its tasks not yet ended
            bool failed = false;
            std::string message;
            double cpu = 0;
            KIV_StudyRuns runs;
        };
        struct Running {
            Task task;
            int slot;
        };
        std::map<pid_t, Running> running;
        std::map<int, Active> active;
        std::vector<bool> slot_busy(static_cast<std::size_t>(jobs));
        std::vector<bool> told_held(exps.size()), claimed(exps.size());
        std::deque<Task> queue;
        for (int i : order) {
            const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
            if (!x.split) queue.push_back({i, 0});
            else
                for (int r = 1; r <= x.runs; ++r) queue.push_back({i, r});
        }
        auto free_slot = [&]() {
            int slot = 0;
            while (slot_busy[static_cast<std::size_t>(slot)]) ++slot;
            return slot;
        };
        // The end of an experiment's last task: its manifest, its lock, the log.
        auto settle = [&](int i, int slot) {
            Active& a = active[i];
            if (--a.left > 0) return;
            const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
            int code = a.failed ? 1 : 0;
            if (!a.failed && x.split) code = KIV_Study_complete_runs(x, a.runs, &a.message);
            KIV_Lock_release(a.lock.get(), false);
            on_end(i, std::to_string(slot), code, a.message, a.cpu);
            active.erase(i);
        };
        // Claims experiment i when its first task comes; false when another
        // runner holds it; true when it can go on (or has ended).
        auto claim = [&](const Task& t) {
            const int i = t.exp;
            if (claimed[static_cast<std::size_t>(i)]) return true;
            const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
            auto lock = std::make_unique<KIV_Lock>();
            pid_t pid = -1;
            int cut = 0;
            std::string message;
            KIV_StudyRuns kept;
            const int started = KIV_Study_start(x, study.runs, bindir, lock.get(), &pid, &cut, &message, &kept);
            if (started == KIV_STUDY_HELD) {
                if (!told_held[static_cast<std::size_t>(i)]) {
                    log.line("wait for " + x.name + ": another optistudy runs it");
                    std::fprintf(stderr, "optistudy: %s: another optistudy runs it; this one waits for it\n",
                                 x.name.c_str());
                    told_held[static_cast<std::size_t>(i)] = true;
                }
                return false;
            }
            claimed[static_cast<std::size_t>(i)] = true;
            if (started == KIV_STUDY_DONE) {
                on_done_elsewhere(i);  // nothing of it is left to run here
                return true;
            }
            Active& a = active[i];
            a.left = x.split ? x.runs : 1;
            a.runs = std::move(kept);
            if (!a.runs.sum_lines.empty())
                log.line(kiv::format("resume %s: %zu finished runs kept", x.name.c_str(), a.runs.sum_lines.size()));
            if (cut > 0) log.line(rerun_line(x, cut));
            const int slot = free_slot();
            on_start(i, x.split ? kiv::format("%d and others", slot) : std::to_string(slot));
            if (started != 0) {
                a.failed = true;
                a.message = message;
                a.left = 1;
                progress.exited();
                settle(i, slot);
                return true;
            }
            a.lock = std::move(lock);
            if (!x.split) running[pid] = {t, slot};
            if (!x.split) slot_busy[static_cast<std::size_t>(slot)] = true;
            return true;
        };
        // Starts task t; false when another runner holds its experiment.
        auto start = [&](const Task& t) {
            const bool first = !claimed[static_cast<std::size_t>(t.exp)];
            if (!claim(t)) return false;
            const KIV_Experiment& x = exps[static_cast<std::size_t>(t.exp)];
            auto it = active.find(t.exp);
            if (it == active.end()) return true;  // ended already
            if (!x.split) return true;  // started by its claim
            Active& a = it->second;
            const int slot = free_slot();
            if (a.failed || a.runs.sum_lines.count(t.run) != 0) {  // failed, or kept from an earlier attempt
                if (first && !a.failed) progress.exited();
                settle(t.exp, slot);  // a run of it failed: the rest is not run
                return true;
            }
            if (!first) progress.started();
            std::string error;
            const pid_t pid = KIV_Study_spawn_run(x, t.run, optirun, &error);
            if (pid < 0) {
                progress.exited();
                a.failed = true;
                a.message = error;
                settle(t.exp, slot);
                return true;
            }
            slot_busy[static_cast<std::size_t>(slot)] = true;
            running[pid] = {t, slot};
            return true;
        };
        auto fill = [&]() {
            std::size_t held = 0;  // tasks tried in a row whose experiments others hold
            while (!queue.empty() && held < queue.size() && static_cast<int>(running.size()) < jobs) {
                const Task t = queue.front();
                queue.pop_front();
                if (start(t)) {
                    held = 0;
                } else {
                    queue.push_back(t);
                    ++held;
                }
            }
        };
        // Children's ends arrive as SIGCHLD, waited for with a timeout, so
        // that the progress line is redrawn on time while they run.
        sigset_t chld, saved;
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        sigprocmask(SIG_BLOCK, &chld, &saved);
        struct Restore {
            sigset_t mask;
            ~Restore() { sigprocmask(SIG_SETMASK, &mask, nullptr); }
        } restore{saved};
        auto tick = [&]() {
            int runs_done = 0;
            double cost_done = 0;
            for (const auto& [i, a] : active) {
                const KIV_Experiment& x = exps[static_cast<std::size_t>(i)];
                const int n = std::min(leftover_runs(x), study.runs);
                runs_done += n;
                cost_done += cost[static_cast<std::size_t>(x.index)] * n / study.runs;
            }
            progress.tick(runs_done, cost_done);
        };
        while (!queue.empty() || !running.empty()) {
            fill();
            if (running.empty()) {
                if (queue.empty()) break;
                // Everything left is another runner's: wait for the first.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            int status = 0;
            rusage use{};
            const pid_t pid = wait4(-1, &status, WNOHANG, &use);
            if (pid < 0) {
                if (errno == EINTR) continue;
                kiv::fatalf("Error, waiting for optirun: %s\n", std::strerror(errno));
            }
            if (pid == 0) {
                const timespec second{1, 0};
                if (sigtimedwait(&chld, nullptr, &second) < 0 && errno == EAGAIN) tick();
                continue;
            }
            auto it = running.find(pid);
            if (it == running.end()) continue;
            const Running done = it->second;
            running.erase(it);
            slot_busy[static_cast<std::size_t>(done.slot)] = false;
            progress.exited();
            // The next task starts before this one's manifest is written
            // and synced, so the disk's latency overlaps a run.
            fill();
            const KIV_Experiment& x = exps[static_cast<std::size_t>(done.task.exp)];
            Active& a = active[done.task.exp];
            a.cpu += cpu_seconds(use);
            std::string message;
            const int code = x.split ? KIV_Study_collect_run(x, done.task.run, KIV_Process_status(status), &a.runs, &message)
                                     : KIV_Study_complete(x, study.runs, KIV_Process_status(status), &message);
            if (code != 0 && !a.failed) {
                a.failed = true;
                a.message = message;
            }
            settle(done.task.exp, done.slot);
        }
    }
    progress.end();
    const double run_seconds = seconds_since(study_t0);
    // The runner's own processor time so far (without its children's): its
    // cost per experiment, whatever else the machine runs.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double self_cpu = cpu_seconds(self);

    const auto ind_t0 = std::chrono::steady_clock::now();
    KIV_Study_indicators(study, exps, finished, jobs);
    const double ind_seconds = seconds_since(ind_t0);
    const auto rep_t0 = std::chrono::steady_clock::now();
    const int failed_figures = KIV_Study_report(study, exps);
    if (failed_figures > 0)
        log.line(kiv::format("report: %d figures not drawn (gnuplot's messages in report/gnuplot.log)", failed_figures));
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
    return failed_figures == 0 ? 0 : 1;
}

void KIV_Study_mpi_worker(const KIV_Study& study, const std::vector<KIV_Experiment>& exps, const KIV_StudyMPI* mpi) {
    const std::string bindir = self_dir();
    KIV_StudyMPI_Hooks hooks;
    hooks.execute = [&](int index) {
        std::string message;
        return KIV_Study_execute(exps[static_cast<std::size_t>(index)], study.runs, bindir, &message);
    };
    mpi->distribute({}, hooks);
}
