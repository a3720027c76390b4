/*
 * Drives a study from the command line: reads the options, expands the study file into
 * experiments, finds each one's state, and then lists, checks, reports or runs them. The states
 * are gathered first because the refusals over foreign files and changed inputs depend on them.
 * Vectors of states, times and finished flags are indexed by an experiment's index, which must
 * equal its position in the list. Under MPI, rank 0 does this work while the other ranks wait for
 * its word before they parse the file themselves.
 */
#include <kiv/framework/study.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <kiv/framework/study_mpi.h>
#include <kiv/lib/error.h>

using namespace kiv::detail::study;

namespace {

// The three %s take, in order, the program name twice and one of the two MPI lines below.
const char* kSyntax =
    "Syntax: %s [-j N] [--check | --list | --report | --task K] study_file\n"
    "  -j N       run N experiments at a time (default: the number of cores)\n"
    "  --check    validate the study and list its experiments; run nothing\n"
    "  --list     number the experiments (for --task)\n"
    "  --task K   run experiment K alone (a job-array task); then --report\n"
    "  --report   indicators, study.csv, tables and figures from the finished experiments\n"
    "       %s --analyze file.csv output_directory [--base ENTRY] [--compare base|all] [--no-figures]\n"
    "  --analyze  tables, tests and figures of a tidy CSV made elsewhere\n"
    "             (entry,problem,objectives,run,indicator,value)\n"
    "%s";
const char* kWithMPI = "  under mpirun (or srun), rank 0 hands the experiments out to all ranks, itself included\n";
const char* kWithoutMPI = "  (built without MPI: no mpirun mode)\n";

// run doubles as the mark that no mode option has been read yet: the parser accepts a mode option
// only while it stands.
enum class Mode { run, check, list, report, task };

// Hours are not wrapped into days: 3725.4 gives 01:02:05 and 90000 gives 25:00:00. Half a second
// is added so that the cast rounds instead of cutting off.
std::string hours(double s) {
    if (s < 60) return kiv::format("%.1f s", s);
    const long long t = static_cast<long long>(s + 0.5);
    return kiv::format("%02lld:%02lld:%02lld", t / 3600, (t / 60) % 60, t % 60);
}

// The expected processor time of what is left, per entry and objective
// count, and the wall time on `jobs` cores with the longest experiments
// first; a warning for an experiment expected to take more than a day.
void estimate(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
              const std::vector<KIV_ExperimentState>& state, int jobs) {
    std::vector<bool> pending(exps.size());
    for (std::size_t i = 0; i < exps.size(); ++i) pending[i] = state[i] != KIV_ExperimentState::finished;
    std::vector<bool> measured;
    std::vector<double> seconds = KIV_Study_calibrate(exps, pending, jobs, &measured);
    // Too short to calibrate: the cost model's figure.
    for (std::size_t i = 0; i < exps.size(); ++i)
        if (pending[i] && !measured[i] && seconds[i] == 0) seconds[i] = exps[i].cost;
    std::printf("expected processor time (calibrated on a few generations of each experiment):\n");
    double total = 0;
    for (std::size_t e = 0; e < study.entries.size(); ++e)
        for (const KIV_StudyObjectives& o : study.objectives) {
            double sum = 0;
            for (const KIV_Experiment& x : exps)
                if (x.entry == static_cast<int>(e) && x.nobj == o.nobj) sum += seconds[static_cast<std::size_t>(x.index)];
            if (sum > 0) std::printf("  %s, %d objectives: %s\n", study.entries[e].label.c_str(), o.nobj, hours(sum).c_str());
            total += sum;
        }
    // Greedy schedule: the times, longest first, each go to the core with the least load, and the
    // fullest core gives the wall time. Times 5, 4, 3 and 3 on two cores end as loads 8 and 7, so
    // about 8.
    std::vector<double> order(seconds);
    std::sort(order.begin(), order.end(), std::greater<>());
    // At least one core, since the iterators that min_element and max_element return for an empty
    // vector may not be dereferenced.
    std::vector<double> load(static_cast<std::size_t>(std::max(jobs, 1)));
    for (double s : order) *std::min_element(load.begin(), load.end()) += s;
    std::printf("total %s of processor time; about %s on %d cores\n", hours(total).c_str(),
                hours(*std::max_element(load.begin(), load.end())).c_str(), jobs);
    for (const KIV_Experiment& x : exps)
        if (seconds[static_cast<std::size_t>(x.index)] > 86400)
            std::fprintf(stderr, "Warning, experiment %s is expected to take %s of processor time, more than a day.\n",
                         x.name.c_str(), hours(seconds[static_cast<std::size_t>(x.index)]).c_str());
}

// --check: every experiment's state and the study's size, and what is left
// to run expected to take; status 1 when finished experiments' inputs changed.
int check(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
          const std::vector<KIV_ExperimentState>& state, const std::vector<std::string>& changed, int jobs) {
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
    // Calibrating runs a few generations of the experiments, so it is done only when something is
    // left to run and no changed experiment already fails the check.
    if (changed.empty() && finished < static_cast<int>(exps.size())) estimate(study, exps, state, jobs);
    if (!changed.empty()) {
        for (const std::string& c : changed) std::printf("Error, %s\n", c.c_str());
        return 1;
    }
    return 0;
}

// The other ranks follow rank 0's word: 1 once the run is certain to start,
// 0 (sent when rank 0 leaves early) when it refused.
struct Word {
    const KIV_StudyMPI* ops;
    bool told = false;
    // Covers leaving the scope without go: the other ranks are waiting in a broadcast and need an
    // answer to leave it. Outside an MPI run ops is null and nothing is sent.
    ~Word() {
        if (ops != nullptr && !told) ops->broadcast(0);
    }
    // Takes a void pointer so that KIV_Study_run_all can call it without knowing Word. told is set
    // first, which keeps the destructor from sending a second word. ops is used unchecked, so it
    // must be called only in an MPI run.
    static void go(void* self) {
        Word* w = static_cast<Word*>(self);
        w->told = true;
        w->ops->broadcast(1);
    }
};

}  // namespace

int KIV_Study_run(int argc, char** argv, const KIV_StudyMPI* mpi_ops) {
    const char* mpi_line = mpi_ops != nullptr ? kWithMPI : kWithoutMPI;
    const std::string syntax = kiv::format(kSyntax, argv[0], argv[0], mpi_line);
    // Recognised as the first argument only. It has options of its own, so the whole command line
    // goes to KIV_Study_analyze before the loop below could reject them.
    if (argc > 1 && std::string(argv[1]) == "--analyze") return KIV_Study_analyze(argc, argv, syntax);
    int jobs = 0;
    Mode mode = Mode::run;
    long long task = -1;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(syntax.c_str(), stdout);
            return 0;
        } else if (a == "-j" && i + 1 < argc) {
            if (!parse_count(argv[++i], 1, 4096, &n)) kiv::fatalf("Error, -j needs a count from 1 to 4096\n");
            jobs = static_cast<int>(n);
        } else if (a.rfind("-j", 0) == 0 && a.size() > 2) {
            // The glued form, as in -j8. A bare -j as the last argument matches neither form and
            // ends in the syntax text.
            if (!parse_count(a.substr(2), 1, 4096, &n)) kiv::fatalf("Error, -j needs a count from 1 to 4096\n");
            jobs = static_cast<int>(n);
        } else if ((a == "--check" || a == "--list" || a == "--report") && mode == Mode::run) {
            mode = a == "--check" ? Mode::check : a == "--list" ? Mode::list : Mode::report;
        } else if (a == "--task" && i + 1 < argc && mode == Mode::run) {
            if (!parse_count(argv[++i], 0, std::numeric_limits<int>::max(), &task))
                kiv::fatalf("Error, --task needs an experiment number (see --list)\n");
            mode = Mode::task;
        } else if (!a.empty() && a[0] != '-' && file == nullptr) {
            file = argv[i];
        } else {
            // Reached by an unknown option, a second study file, a second mode option or an option
            // whose value is missing.
            std::fputs(syntax.c_str(), stdout);
            return 1;
        }
    }
    if (file == nullptr) {
        std::fputs(syntax.c_str(), stdout);
        return 1;
    }
    if (jobs == 0) jobs = default_jobs();

    // Only a plain run is spread over ranks; the other modes do without MPI even under mpirun.
    const bool mpi = KIV_StudyMPI_launched() && mode == Mode::run;
    if (mpi && mpi_ops == nullptr)
        kiv::fatal("Error, this optistudy was built without MPI and cannot run under mpirun or srun; "
                   "run it alone (-j N) or through --task K");
    int mpi_rank = 0;
    int mpi_size = 1;
    if (mpi) mpi_rank = mpi_ops->init(&argc, &argv, &mpi_size);
    // Declared before word and so destroyed after it: the refusal that Word may broadcast on
    // leaving has to be sent before MPI is finalized.
    struct Finalize {
        const KIV_StudyMPI* ops;
        ~Finalize() {
            if (ops != nullptr) ops->finalize();
        }
    } finalize{mpi ? mpi_ops : nullptr};
    if (mpi && mpi_rank != 0) {
        // A 0 means rank 0 refused, and this rank leaves without reading the study file. After a 1
        // it expands the study itself, so all ranks must see the same file for their experiment
        // numbers to agree.
        if (mpi_ops->broadcast(0) == 0) return 1;
        KIV_Study study;
        KIV_Study_parse(&study, file);
        KIV_Study_mpi_worker(study, KIV_Study_expand(study, false), mpi_ops);
        return 0;
    }
    Word word{mpi ? mpi_ops : nullptr};

    KIV_Study study;
    KIV_Study_parse(&study, file);
    const std::vector<KIV_Experiment> exps = KIV_Study_expand(study, mode != Mode::task && mode != Mode::list);

    if (mode == Mode::list) {
        for (const KIV_Experiment& x : exps) std::printf("%d %s\n", x.index, x.name.c_str());
        return 0;
    }

    std::vector<KIV_ExperimentState> state(exps.size());
    std::vector<std::string> changed;
    for (const KIV_Experiment& x : exps) {
        std::string why;
        // why goes with a changed state, but may also be set for an experiment that is merely
        // unfinished. Only the first kind stops the study later; the second is just told on
        // standard error, except under --check.
        state[static_cast<std::size_t>(x.index)] = KIV_Study_state(x, &why);
        if (state[static_cast<std::size_t>(x.index)] == KIV_ExperimentState::changed)
            changed.push_back(x.name + ": " + why);
        else if (!why.empty() && mode != Mode::check)
            std::fprintf(stderr, "optistudy: %s: %s; %s\n", x.name.c_str(), why.c_str(),
                         mode == Mode::report ? "it is left out" : "it runs again");
    }
    // The runner clears unfinished experiments' directories: it refuses
    // what it would delete without having written it.
    if (mode != Mode::report) {
        std::string foreign;
        for (std::size_t i = 0; i < exps.size(); ++i) {
            if (state[i] == KIV_ExperimentState::finished) continue;
            // A task runs only its own experiment, so foreign files in the other directories do
            // not stop it.
            if (mode == Mode::task && static_cast<long long>(i) != task) continue;
            for (const std::string& f : KIV_Study_foreign_files(exps[i]))
                foreign += "  " + (std::filesystem::path(exps[i].workdir) / f).string() + "\n";
        }
        if (!foreign.empty())
            kiv::fatal("Error, files that optistudy did not write are in the directories of experiments it would "
                       "run again; move them away:\n" + foreign);
    }
    // Has to come before the refusal below: check prints the changed experiments itself, after the
    // full list, and returns 1.
    if (mode == Mode::check) return check(study, exps, state, changed, jobs);
    // Stops every remaining mode, even a --task whose own experiment is unchanged.
    if (!changed.empty()) {
        std::string m = "Error, finished experiments whose inputs changed (remove their directories to run them "
                        "again, or use another output directory):\n";
        for (const std::string& c : changed) m += "  " + c + "\n";
        kiv::fatal(m);
    }

    std::vector<bool> finished(exps.size());
    for (std::size_t i = 0; i < exps.size(); ++i) finished[i] = state[i] == KIV_ExperimentState::finished;

    if (mode == Mode::report) {
        // A report of a study that is being run would mix finished and
        // running states of one experiment's files.
        std::string busy;
        for (const KIV_Experiment& x : exps)
            if (KIV_Study_locked(x)) busy += "  " + x.name + "\n";
        if (!busy.empty())
            kiv::fatal("Error, experiments are being run by another optistudy; report once they are done:\n" + busy);
        KIV_Study_indicators(study, exps, finished, jobs);
        const int failed_figures = KIV_Study_report(study, exps);
        int missing = 0;
        for (bool f : finished) missing += f ? 0 : 1;
        if (missing > 0) std::fprintf(stderr, "optistudy: %d experiments are not finished and are left out\n", missing);
        // Missing experiments only earn a note; they do not change the status, while failed
        // figures make it 1.
        return failed_figures == 0 ? 0 : 1;
    }
    if (mode == Mode::task) return KIV_Study_run_task(study, exps, finished, task);
    // mpi_ops is passed on only in an MPI run, not merely because the build has it. Word::go and
    // word travel as a callback and its argument. finished is moved because it is not used again
    // here.
    return KIV_Study_run_all(study, exps, std::move(finished), jobs, mpi ? mpi_ops : nullptr, Word::go, &word);
}
