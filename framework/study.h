// A benchmark study: entries (algorithm + base parameter file) × problems ×
// objective counts, each experiment one optirun process in its own working
// directory, resumable through one manifest per finished experiment, with the
// quality indicators of every run gathered into a tidy CSV.
//
// The stages, one module each: the study file (study_file.h), the plan of
// experiments (study_plan.h), the manifests (study_manifest.h), running them
// (study_run.h), and the indicators and report (study_indicators.h). This
// module only dispatches optistudy's modes to them.
#pragma once

#include <kiv/framework/study_file.h>
#include <kiv/framework/study_indicators.h>
#include <kiv/framework/study_manifest.h>
#include <kiv/framework/study_plan.h>
#include <kiv/framework/study_run.h>

struct KIV_StudyMPI;

// The program: optistudy [-j N] [--check | --list | --report | --task K]
// study_file, or optistudy --analyze file.csv output_directory. `mpi` gives
// the MPI operations (null: a build without MPI, which refuses to run under a
// launcher).
int KIV_Study_run(int argc, char** argv, const KIV_StudyMPI* mpi);
