/*
 * Records what an experiment read and made as digests, and later compares that record with the
 * current plan and the files on disk. KIV_Study_write_manifest digests the run files and writes
 * the record; KIV_Study_state reads it back through read_manifest and tests inputs first, then run
 * files. Both take the expected names from result_files, so writer and checker agree on what a
 * complete experiment holds.
 */
#include <kiv/framework/study_manifest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include <kiv/lib/error.h>
#include <kiv/lib/text.h>

namespace fs = std::filesystem;
using namespace kiv::detail::study;

// Pads the run number to two digits and prints longer ones in full: prefix "A_B_03D_R", run 7 and
// ".pof" give "A_B_03D_R07.pof", run 100 gives "A_B_03D_R100.pof".
std::string kiv::detail::study::run_file(const KIV_Experiment& exp, int run, const char* ext) {
    return exp.prefix + kiv::format("%02d", run) + ext;
}

// Lines are tab-separated: "input WHAT PATH SHA256", "output FILE SHA256",
// and a last line "end" (a manifest without it is not one).

namespace {

// The run files that must be reproduced exactly: the fronts and sets of every
// run, its constraint values on a constrained problem, and its trace when the
// experiment traces. The summary and the log hold times and are left out.
std::vector<std::string> result_files(const KIV_Experiment& exp, int runs) {
    // Two runs of a constrained, untraced experiment give six names. Any change to this list makes
    // manifests written before it fail the comparison in KIV_Study_state.
    std::vector<std::string> out;
    for (int r = 1; r <= runs; ++r) {
        out.push_back(run_file(exp, r, ".pof"));
        out.push_back(run_file(exp, r, ".pos"));
        if (exp.ncon > 0) out.push_back(run_file(exp, r, ".pcv"));
        if (exp.traced) out.push_back(run_file(exp, r, ".trace"));
    }
    return out;
}

struct Manifest {
    std::vector<KIV_StudyInput> inputs;
    std::vector<std::pair<std::string, std::string>> outputs;
};

// Lines of an unknown kind or with a wrong field count are skipped, among them the two heading
// lines. On false, *m may already hold part of the file.
bool read_manifest(const std::string& path, Manifest* m) {
    bool ok = false;
    const std::string text = read_text(path, &ok);
    if (!ok) return false;
    std::istringstream in(text);
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = KIV_split_fields(line, '\t');
        // An input may have an empty path, as "command" does; its line then has two tabs in a row
        // and must still split into four fields.
        if (f[0] == "input" && f.size() == 4) m->inputs.push_back({f[1], f[2], f[3]});
        else if (f[0] == "output" && f.size() == 3) m->outputs.emplace_back(f[1], f[2]);
        else if (f[0] == "end" && f.size() == 1) ended = true;
    }
    return ended;
}

}  // namespace

// A changed input is reported before any run file is digested. *why stays untouched when there is
// no manifest or the experiment is finished.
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
        // An input the manifest lacks leaves `then` null and counts as changed.
        const bool same_digest =
            then != nullptr && (then->digest == now.digest || (!now.earlier.empty() && then->digest == now.earlier));
        // The path counts as well as the content. The "runs" input keeps its count there, so going
        // from 10 to 20 reports "runs 20 (was 10) changed since it finished".
        if (!same_digest || then->path != now.path) {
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
    // Finished means: exactly the run files of runs 1..R listed, each there
    // and as listed, and no other run file beside them.
    auto pending = [&](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return KIV_ExperimentState::pending;
    };
    const std::vector<std::string> want = result_files(exp, exp.runs);
    std::set<std::string> listed;
    // A name listed twice fails at the insert, with the same message as a foreign name.
    for (const auto& [file, digest] : m.outputs) {
        if (std::find(want.begin(), want.end(), file) == want.end() || !listed.insert(file).second)
            return pending("its manifest lists " + file + ", which is not one of its run files");
    }
    for (const std::string& file : want)
        if (listed.count(file) == 0) return pending("its manifest does not list the run file " + file);
    for (const auto& [file, digest] : m.outputs) {
        const std::string now = file_digest((fs::path(exp.workdir) / file).string());
        if (now == "missing") return pending("its run file " + file + " is missing");
        if (now != digest) return pending("its run file " + file + " differs from the manifest");
    }
    // With an error code, a directory that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const fs::directory_entry& d : fs::directory_iterator(exp.workdir, ec)) {
        const std::string name = d.path().filename().string();
        const std::string ext = d.path().extension().string();
        // With ten runs expected, a leftover eleventh front makes the experiment pending; files
        // with other extensions are ignored.
        if (name.rfind(exp.prefix, 0) == 0 && (ext == ".pof" || ext == ".pos" || ext == ".pcv" || ext == ".trace") &&
            listed.count(name) == 0)
            return pending("a run file " + name + " that it did not make is in its directory");
    }
    return KIV_ExperimentState::finished;
}

bool KIV_Study_write_manifest(const KIV_Experiment& exp, int runs, std::string* message) {
    std::string text = "kiv study manifest\nexperiment\t" + exp.name + "\n";
    for (const KIV_StudyInput& i : exp.inputs) text += "input\t" + i.what + "\t" + i.path + "\t" + i.digest + "\n";
    for (const std::string& f : result_files(exp, runs)) {
        const std::string digest = file_digest((fs::path(exp.workdir) / f).string());
        // Returning here, before anything is written, leaves a manifest already on disk as it was.
        if (digest == "missing") {
            if (message != nullptr) *message = "optirun left no run file " + f;
            return false;
        }
        text += "output\t" + f + "\t" + digest + "\n";
    }
    text += "end\n";
    write_whole((fs::path(exp.workdir) / kManifest).string(), text, true);
    return true;
}
