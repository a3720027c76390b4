// Running a study's experiments: preparing each working directory, spawning
// its optirun (no shell), the local pool of workers or the MPI ranks, the
// study log and the progress line.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include <kiv/framework/study_manifest.h>
#include <kiv/lib/lock.h>

struct KIV_StudyMPI;

// The files in an experiment's directory that neither the runner nor optirun
// writes (sorted): a runner refuses to clear a directory holding any.
std::vector<std::string> KIV_Study_foreign_files(const KIV_Experiment& exp);

// Writes the generated files an experiment needs (weights, parameter file) and
// clears whatever an earlier, unfinished attempt left in its working directory.
// Returns the number of run files (.pof) that attempt had finished, 0 if none.
// Finished runs of an experiment whose runs run alone stay, when their record
// shows them made from the same inputs and their files as made; *kept (when
// given) gets them.
struct KIV_StudyRuns;
int KIV_Study_prepare(const KIV_Experiment& exp, const std::string& bindir, KIV_StudyRuns* kept = nullptr);

// One writer per experiment: a runner or task holds the experiment's lock
// (OUTPUT/experiments/LABEL/PROBLEM_MMD/optistudy.lock, a POSIX record lock
// that the kernel drops when its process ends, however it ends) from before
// it prepares the directory until the manifest is renamed into place. Claims
// it, creating the working directory when missing.
KIV_LockState KIV_Study_claim(const KIV_Experiment& exp, KIV_Lock* lock);
// Whether another process holds the experiment's lock now.
bool KIV_Study_locked(const KIV_Experiment& exp);

// What KIV_Study_start returns besides 0 (started) and 1 (failed).
constexpr int KIV_STUDY_HELD = 75;  // another runner holds the experiment
constexpr int KIV_STUDY_DONE = 76;  // it was finished meanwhile (by another runner): nothing to run

// Claims the experiment, checks its state again under the lock, prepares it
// and starts its optirun (*pid); *cut_short is what KIV_Study_prepare found.
// On 0 the lock stays held in *lock until the caller has completed the run.
int KIV_Study_start(const KIV_Experiment& exp, int runs, const std::string& bindir, KIV_Lock* lock, pid_t* pid,
                    int* cut_short, std::string* message, KIV_StudyRuns* kept = nullptr);

// KIV_Study_start, then waits and writes the manifest. Returns optirun's status
// (0 also when it had been finished meanwhile, KIV_STUDY_HELD when another
// runner holds it); `message` gets its last output line on failure.
int KIV_Study_execute(const KIV_Experiment& exp, int runs, const std::string& bindir, std::string* message);

// Start of one experiment without waiting (for the local pool); -1 on failure
// to start, with *error saying why.
int KIV_Study_spawn(const KIV_Experiment& exp, int runs, const std::string& optirun, std::string* error);
// What follows a child's exit: the manifest on success, the failure message otherwise.
int KIV_Study_complete(const KIV_Experiment& exp, int runs, int status, std::string* message);

// Runs that run alone (KIV_Experiment::split): run K in the directory
// runKK, from seed line K, its files then moved in under their number.
struct KIV_StudyRuns {
    std::string header;                    // of the summary
    std::map<int, std::string> sum_lines;  // run -> its summary line
};
std::string KIV_Study_run_dir(const KIV_Experiment& exp, int run);
pid_t KIV_Study_spawn_run(const KIV_Experiment& exp, int run, const std::string& optirun, std::string* error);
// After run K's optirun ended with `status`: 0 with its files in place, or its status and message.
int KIV_Study_collect_run(const KIV_Experiment& exp, int run, int status, KIV_StudyRuns* runs, std::string* message);
// Once every run is in: the experiment's summary and its manifest.
int KIV_Study_complete_runs(const KIV_Experiment& exp, const KIV_StudyRuns& runs, std::string* message);
// Every run of a split experiment not in `kept`, one after another (tasks, MPI ranks).
int KIV_Study_execute_runs(const KIV_Experiment& exp, const std::string& bindir, KIV_StudyRuns kept,
                           std::string* message);

// The command that reruns an experiment by hand to the same run files.
std::string KIV_Study_command(const KIV_Study& study, const KIV_Experiment& exp, const std::string& optirun);

// optistudy --task K: experiment K alone (a job-array task). Status 0 when it
// is finished, before or now.
int KIV_Study_run_task(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
                       const std::vector<bool>& finished, long long task);

// Every unfinished experiment, longest expected first, on `jobs` local
// workers or (mpi not null) over the MPI ranks; then study.csv and the
// report. `go` is called once the run is certain to start (rank 0 tells the
// other ranks). Status 1 when any experiment failed.
int KIV_Study_run_all(const KIV_Study& study, const std::vector<KIV_Experiment>& exps, std::vector<bool> finished,
                      int jobs, const KIV_StudyMPI* mpi, void (*go)(void*), void* go_data);

// An MPI rank other than 0: runs what rank 0 hands out.
void KIV_Study_mpi_worker(const KIV_Study& study, const std::vector<KIV_Experiment>& exps, const KIV_StudyMPI* mpi);

// Expected processor seconds of each experiment from a short measured
// calibration: two one-run optiruns of a few generations each (in a
// temporary directory, `jobs` at a time), their processor times told apart
// into a start-up share and a share per evaluation, scaled to the
// experiment's evaluations and runs. Experiments not in `which`, and those
// too short for a probe of one generation, get 0.
// `measured` (when given): whether the probes ran long enough to be told
// apart from the processor clock's grain.
std::vector<double> KIV_Study_calibrate(const std::vector<KIV_Experiment>& exps, const std::vector<bool>& which,
                                        int jobs, std::vector<bool>* measured = nullptr);

namespace kiv::detail::study {

// The directory of the running program (optirun and weightgen live there).
std::string self_dir();
// The number of cores this process may use.
int default_jobs();

}  // namespace kiv::detail::study
