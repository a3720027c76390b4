// The run files of an experiment on disk, beside what the experiment wrote.
#pragma once

#include <string>
#include <vector>

// Run files (prefix + two-digit run number + ".pos"/".pof", and ".pcv" for a
// constrained problem) with a run number
// above `runs`: left from an earlier experiment of the same names with more
// runs. They are never removed (they are the user's); a warning on standard
// error names them, since the readers of a series would take them for runs of
// this one. Returns how many there are.
int KIV_RunFiles_warn_leftover(const std::string& prefix, int runs);

// The constraint file of a run file: its name with the extension (of the last
// path component) replaced by ".pcv", or ".pcv" appended when it has none
// (res/A_R01.pof -> res/A_R01.pcv).
std::string KIV_RunFiles_constraint_file(const std::string& run_file);

// Keeps the rows of the rows x cols matrix F whose constraint values in the
// matrix file `constraint_file` are all <= 0 (violation 0), in their order,
// and sets rows to their count. The constraint file must have one row per row
// of F; anything else is an error naming both files (`file` is F's name).
void KIV_RunFiles_keep_feasible(std::vector<double>* F, int* rows, int cols, const std::string& file,
                                const std::string& constraint_file);
