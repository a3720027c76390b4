// A benchmark study: entries (algorithm + base parameter file) × problems ×
// objective counts, each experiment one optirun process in its own working
// directory, resumable through one manifest per finished experiment, with the
// quality indicators of every run gathered into a tidy CSV.
#pragma once

#include <map>
#include <string>
#include <vector>

struct KIV_StudyEntry {
    std::string label;
    std::string algorithm;     // upper case, as the dispatcher names it
    std::string param_file;    // absolute
    int line = 0;
};

// What differs per objective count; unset values keep the base file's.
struct KIV_StudyObjectives {
    int nobj = 0;
    long long psize = -1;
    std::map<std::string, long long> entry_psize;  // psize.M.LABEL: one entry's own (MOEAD's = its weights)
    long long feval = -1;
    std::string wfile;                // absolute, or empty
    std::vector<int> divisions;       // weightgen divisions (outer [, inner]), or empty
    std::vector<double> hv_point;     // fixed HV reference point for this count, or empty
};

struct KIV_Study {
    std::string path;          // the study file
    std::string dir;           // its directory: relative paths start here
    std::string output;        // the study directory (absolute)
    std::string seed;          // absolute
    int runs = 0;
    std::vector<KIV_StudyEntry> entries;
    std::vector<std::string> problems;            // upper case
    std::vector<KIV_StudyObjectives> objectives;  // in the order given
    std::vector<std::string> indicators;          // HV, IGD, IGD+, GD, DeltaP
    std::string hv_rule;                          // "point" or "nadir"
    std::vector<double> hv_point;                 // point rule: one value (every objective) or nobj values
    double hv_factor = 1.1;                       // nadir rule
    double p = 1;                                 // exponent of GD, IGD and DeltaP
    std::map<std::string, std::string> references;  // "PROBLEM.M" -> absolute file
    bool refront = false;                         // true fronts from the toolkit's reference-front module
    int refront_points = 1000;
    std::string base;                             // entry the others are tested against
    bool figures = true;
};

struct KIV_StudyInput {
    std::string what;    // "parameter file", "seed file", "weight file", "runs", "toolkit version"
    std::string path;    // relative to the experiment's working directory, or the value itself
    std::string digest;  // SHA-256 of the content (or of the value)
};

struct KIV_Experiment {
    int index = 0;                 // position in the numbered list
    int entry = 0;                 // into KIV_Study::entries
    std::string algorithm;
    std::string problem;
    int nobj = 0;
    std::string name;              // "label/PROBLEM_MMD"
    std::string workdir;           // absolute working directory
    std::string param_text;        // the complete optirun parameter file
    std::string prefix;            // run file prefix inside workdir: ALG_PROBLEM_MMD_R
    std::string weight_source;     // generated weight file to make first, or empty
    std::vector<int> divisions;
    double cost = 0;               // expected work, for longest-first scheduling
    std::vector<KIV_StudyInput> inputs;
};

enum class KIV_ExperimentState { pending, finished, changed };

// Reads and checks the study file; kiv::fatal with "file:line: message" on error.
void KIV_Study_parse(KIV_Study* study, const char* path);
void KIV_Study_parse_text(KIV_Study* study, const std::string& text, const std::string& path,
                          const std::string& dir);

// Every experiment, numbered entry-major (entry, problem, objective count), with
// its parameter file text and inputs. Validates everything an experiment needs
// (algorithm, problem, keys, files, weight widths) and fails before anything runs.
// `fronts`: also try the true fronts that `reference = refront` asks for
// (skipped by a task or an MPI worker, which computes no indicator).
std::vector<KIV_Experiment> KIV_Study_expand(const KIV_Study& study, bool fronts = true);

// The state of an experiment from its manifest; `why` says what changed.
KIV_ExperimentState KIV_Study_state(const KIV_Experiment& exp, std::string* why);

// Writes the generated files an experiment needs (weights, parameter file) and
// clears whatever an earlier, unfinished attempt left in its working directory.
// Returns the number of run files (.pof) that attempt had finished, 0 if none.
int KIV_Study_prepare(const KIV_Study& study, const KIV_Experiment& exp, const std::string& bindir);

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

// Indicator values of every run of the finished experiments, written as
// OUTPUT/study.csv (entry,problem,objectives,run,indicator,value), computed by
// `threads` workers; experiments not in `finished` are left out.
void KIV_Study_indicators(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
                          const std::vector<bool>& finished, int threads);

// Tables and figures from OUTPUT/study.csv.
void KIV_Study_report(const KIV_Study& study, const std::vector<KIV_Experiment>& exps);

struct KIV_StudyMPI;

// The program: optistudy [-j N] [--check | --list | --report | --task K] study_file.
// `mpi` gives the MPI operations (null: a build without MPI, which refuses
// to run under a launcher).
// What the study needs of the problem registry and the true fronts, which
// live in the benchmark layer above this one: the program hands them in.
struct KIV_MOP;
struct KIV_Param;
struct KIV_Parser;
struct KIV_StudyProblems {
    void (*configure)(KIV_MOP* mop, KIV_Param* param, const char* name) = nullptr;  // KIV_Benchmark_alloc
    void (*release)(KIV_MOP* mop) = nullptr;                                         // KIV_Benchmark_free
    int (*front)(std::vector<double>* out, const char* problem, int nobj, int npoints,
                 KIV_Parser* parser) = nullptr;                                      // KIV_Refront_make
};
void KIV_Study_set_problems(const KIV_StudyProblems& problems);

int KIV_Study_run(int argc, char** argv, const KIV_StudyMPI* mpi);
int KIV_Study_main(int argc, char** argv);  // without MPI
