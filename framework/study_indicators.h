// The study's results: reference sets, the indicator values of every run
// (study.csv), and the report built from them.
#pragma once

#include <string>
#include <vector>

#include <kiv/framework/study_manifest.h>

// Indicator values of every run of the finished experiments, written as
// OUTPUT/study.csv (entry,problem,objectives,run,indicator,value), computed by
// `threads` workers; experiments not in `finished` are left out.
void KIV_Study_indicators(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
                          const std::vector<bool>& finished, int threads);

// Tables and figures from OUTPUT/study.csv; returns the number of figures
// gnuplot could not draw.
int KIV_Study_report(const KIV_Study& study, const std::vector<KIV_Experiment>& exps);

// optistudy --analyze file.csv output_directory [--base ENTRY] [--no-figures]:
// the analysis of indicator values that another tool (or another framework)
// produced, in the study's tidy CSV form. `syntax` is printed on bad arguments.
int KIV_Study_analyze(int argc, char** argv, const std::string& syntax);
