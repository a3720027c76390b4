// The study file: what a study declares (entries × problems × objective
// counts, runs, indicators, reference sets) read from "key = value" lines,
// and the small helpers every stage of the study shares.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct KIV_StudyEntry {
    std::string label;
    std::string algorithm;     // upper case, as the dispatcher names it
    std::string param_file;    // absolute
    int line = 0;
    // only.LABEL: the objective counts and problems it runs on (empty: all).
    std::vector<int> only_objectives;
    std::vector<std::string> only_problems;  // upper case
    bool runs_on(const std::string& problem, int nobj) const;
};

// What an experiment's parameter file gets from the study; unset values keep
// the base file's.
struct KIV_StudySetting {
    long long psize = -1;
    long long feval = -1;
    std::string wfile;                // absolute, or empty
    std::vector<int> divisions;       // weightgen divisions (outer [, inner]), or empty
};

// What differs per objective count (KEY.M) and, in narrower forms, per problem
// and entry; hv_point.M is per count only.
struct KIV_StudyObjectives : KIV_StudySetting {
    int nobj = 0;
    // (PROBLEM, LABEL) of KEY.M.LABEL ("", LABEL), KEY.PROBLEM.M (PROBLEM, "")
    // and KEY.PROBLEM.M.LABEL: an entry's own (MOEAD's psize = its weights),
    // a problem's own (the NSGA-III paper's generations).
    std::map<std::pair<std::string, std::string>, KIV_StudySetting> cells;
    std::vector<double> hv_point;     // fixed HV reference point for this count, or empty
};

struct KIV_Study {
    std::string path;          // the study file
    std::string dir;           // its directory: relative paths start here
    std::string output;        // the study directory (absolute)
    std::string seed;          // absolute
    std::string plugin;        // absolute; empty when the study loads none
    int runs = 0;
    std::vector<KIV_StudyEntry> entries;
    std::vector<std::string> problems;            // upper case
    std::vector<KIV_StudyObjectives> objectives;  // in the order given
    std::vector<std::string> indicators;          // names of the library's indicator table
    std::string hv_rule;                          // "point" or "nadir"
    std::vector<double> hv_point;                 // point rule: one value (every objective) or nobj values
    double hv_factor = 1.1;                       // nadir rule
    double p = 1;                                 // exponent of GD, IGD and DeltaP
    std::map<std::string, std::string> references;  // "PROBLEM.M" -> absolute file
    bool refront = false;                         // true fronts from the toolkit's reference-front module
    bool merged = false;                          // reference = merged: the non-dominated union of the final runs
    bool hv_normalize = false;                    // HV of objectives scaled by the reference set's ideal and nadir
    std::string hv_method = "exact";              // "exact", "mc" (Monte Carlo) or "auto" (exact when fast enough)
    long long hv_samples = 1000000;               // Monte Carlo draws per set
    double hv_seconds = 0;                        // auto: the predicted exact time per set allowed
    int refront_points = 1000;
    std::string base;                             // entry the others are tested against
    bool figures = true;
    bool independent_runs = false;                // independent_runs = yes: every run alone, also TARKU2's
    bool compare_all = false;                     // compare = all: every pair of entries tested too
    int values = 4;                               // significant digits of the report's LaTeX tables
    int trace = 0;                                // trace = K: every run traced at K checkpoints (0: none)
};

// Reads and checks the study file; kiv::fatal with "file:line: message" on error.
void KIV_Study_parse(KIV_Study* study, const char* path);
void KIV_Study_parse_text(KIV_Study* study, const std::string& text, const std::string& path,
                          const std::string& dir);

// Helpers of the study's stages (not part of the library's interface).
namespace kiv::detail::study {

std::string trim(const std::string& s);
std::string upper(std::string s);
// A count within [lo, hi], or a finite number: the whole text.
bool parse_count(const std::string& text, long long lo, long long hi, long long* out);
bool parse_number(const std::string& text, double* out);
// The whole file; *ok false when it cannot be read.
std::string read_text(const std::string& path, bool* ok);
bool regular_file(const std::string& path);
// The SHA-256 of a file's content, or "missing".
std::string file_digest(const std::string& path);
// Writes a file whole or not at all (kiv::fatal on failure). `durable`
// (manifests) also keeps the rename over a crash of the machine; the run
// files a manifest names are checked against their digests before it counts,
// so nothing lost with the page cache passes for finished.
void write_whole(const std::string& path, const std::string& text, bool durable = false);
std::string absolute_from(const std::string& dir, const std::string& path);
std::string relative_to(const std::string& target, const std::string& from);
// What the experiment of entry `label` on `problem` with o.nobj objectives
// gets: each value from its narrowest form.
KIV_StudySetting setting(const KIV_StudyObjectives& o, const std::string& problem, const std::string& label);
// Whether the study's indicators (or its HV nadir rule, or HV normalisation)
// need reference sets.
bool needs_reference_sets(const KIV_Study& study);
// The fixed HV reference point for `nobj` objectives (hv_point.M, else the
// point rule's); empty under the nadir rule.
std::vector<double> hv_point(const KIV_Study& study, int nobj);
// A lower layer's message inside one of ours: without its own "Error, ".
std::string reason(const char* what);

}  // namespace kiv::detail::study
