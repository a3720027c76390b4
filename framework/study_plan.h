// The study's plan: every experiment (entry × problem × objective count) with
// its complete optirun parameter file, its inputs and their digests, and its
// expected cost, all checked before anything runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <kiv/framework/study_file.h>

struct KIV_StudyInput {
    std::string what;    // "parameter file", "seed file", "weight file", "KEY file" (other file keys), "runs", ...
    std::string path;    // relative to the experiment's working directory, or the value itself
    std::string digest;  // SHA-256 of the content (or of the value)
    std::string earlier;  // the digest that older manifests recorded for the same input, or empty

    KIV_StudyInput() = default;
    KIV_StudyInput(std::string w, std::string p, std::string d, std::string e = {})
        : what(std::move(w)), path(std::move(p)), digest(std::move(d)), earlier(std::move(e)) {}
};

struct KIV_Experiment {
    int index = 0;                 // position in the numbered list
    int entry = 0;                 // into KIV_Study::entries
    std::string algorithm;
    std::string problem;
    int nobj = 0;
    int ncon = 0;                  // the problem's constraints: its runs write .pcv files too
    int runs = 0;                  // the study's runs
    std::string name;              // "label/PROBLEM_MMD"
    std::string workdir;           // absolute working directory
    std::string param_text;        // the complete optirun parameter file
    std::vector<std::pair<std::string, std::string>> absolute_pairs;  // its pairs, file keys absolute
    // Runs as the unit of work: each run is a one-run optirun of its own in
    // the directory runKK, from its own seed line (independent runs only).
    bool split = false;
    std::string run_param_text;    // the parameter file of such a run (file keys one level up, seed.txt)
    std::vector<std::string> seed_lines;  // the seed file's seed lines, for such runs
    std::string prefix;            // run file prefix inside workdir: ALG_PROBLEM_MMD_R
    std::string weight_source;     // generated weight file to make first, or empty
    std::string weight_digest;     // the SHA-256 of what it must hold
    std::vector<int> divisions;
    double cost = 0;               // expected work, for longest-first scheduling
    bool traced = false;           // its runs write trace files (the study's trace key, or the entry's own)
    std::vector<KIV_StudyInput> inputs;
};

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
    void (*load_plugin)(const char* path) = nullptr;                                // KIV_Benchmark_load_plugin
};
void KIV_Study_set_problems(const KIV_StudyProblems& problems);

// Every experiment, numbered entry-major (entry, problem, objective count), with
// its parameter file text and inputs. Validates everything an experiment needs
// (algorithm, problem, keys, files, weight widths) and fails before anything runs.
// `fronts`: also try the true fronts that `reference = refront` asks for
// (skipped by a task or an MPI worker, which computes no indicator).
std::vector<KIV_Experiment> KIV_Study_expand(const KIV_Study& study, bool fronts = true);

namespace kiv::detail::study {

// The text weightgen writes for these divisions ("%.17g " per number, the
// matrix writer's to_chars form): what a generated weight file must hold.
std::string weight_text(int m, const std::vector<int>& divisions);
// The registry handed in; kiv::fatal when the program gave none.
const KIV_StudyProblems& problems();

}  // namespace kiv::detail::study
