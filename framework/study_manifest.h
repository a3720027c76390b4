// Manifests: one per finished experiment, written whole by a rename, naming
// the digests of its inputs and of the run files it made. An experiment is
// finished only while its manifest matches both.
#pragma once

#include <string>
#include <vector>

#include <kiv/framework/study_plan.h>

enum class KIV_ExperimentState { pending, finished, changed };

// The state of an experiment from its manifest; `why` says what changed.
KIV_ExperimentState KIV_Study_state(const KIV_Experiment& exp, std::string* why);

// Writes the manifest of an experiment whose optirun has ended well: false,
// with *message naming what is missing, when a run file is not there.
bool KIV_Study_write_manifest(const KIV_Experiment& exp, int runs, std::string* message);

namespace kiv::detail::study {

constexpr const char* kManifest = "manifest.txt";

// The name of a run's file inside the experiment's working directory.
std::string run_file(const KIV_Experiment& exp, int run, const char* ext);

}  // namespace kiv::detail::study
