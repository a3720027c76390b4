// Running a study's experiments: preparing each working directory, spawning
// its optirun (no shell), the local pool of workers or the MPI ranks, the
// study log and the progress line.
#pragma once

#include <string>
#include <vector>

#include <kiv/framework/study_manifest.h>

struct KIV_StudyMPI;

// Writes the generated files an experiment needs (weights, parameter file) and
// clears whatever an earlier, unfinished attempt left in its working directory.
// Returns the number of run files (.pof) that attempt had finished, 0 if none.
int KIV_Study_prepare(const KIV_Experiment& exp, const std::string& bindir);

// Runs one experiment's optirun (fork/exec, no shell, standard streams to
// files) and waits; on success writes the manifest. Returns optirun's status;
// `message` gets its last output line on failure.
int KIV_Study_execute(const KIV_Experiment& exp, int runs, const std::string& optirun, std::string* message);

// Start of one experiment without waiting (for the local pool); -1 on failure
// to start, with *error saying why.
int KIV_Study_spawn(const KIV_Experiment& exp, int runs, const std::string& optirun, std::string* error);
// What follows a child's exit: the manifest on success, the failure message otherwise.
int KIV_Study_complete(const KIV_Experiment& exp, int runs, int status, std::string* message);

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

namespace kiv::detail::study {

// The directory of the running program (optirun and weightgen live there).
std::string self_dir();
// The number of cores this process may use.
int default_jobs();

}  // namespace kiv::detail::study
