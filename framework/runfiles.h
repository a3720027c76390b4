// The run files of an experiment on disk, beside what the experiment wrote.
#pragma once

#include <string>

// Run files (prefix + two-digit run number + ".pos"/".pof", and ".pcv" for a
// constrained problem) with a run number
// above `runs`: left from an earlier experiment of the same names with more
// runs. They are never removed (they are the user's); a warning on standard
// error names them, since the readers of a series would take them for runs of
// this one. Returns how many there are.
int KIV_RunFiles_warn_leftover(const std::string& prefix, int runs);
