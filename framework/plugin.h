// Plug-ins: shared objects that add problems and algorithms under new names
// (the interface they implement is <kiv/kiv_plugin.h>). Loading one runs its
// code; only the file a user names is loaded, never one found on a search path.
#pragma once

#include <string>

#include <kiv/kiv_plugin.h>

// Loads the shared object at `path` (a path without a slash is taken relative
// to the working directory) and registers what it adds. A file already loaded
// is not loaded again. Fatal when the file cannot be loaded, lacks the entry
// points, was built against another major version, or adds a name that is
// taken: `builtin_problem(NAME)` tells the built-in problems' names (upper case).
void KIV_Plugin_load(const std::string& path, bool (*builtin_problem)(const char* name));

// The registered problem or algorithm of that name (any case), or null.
const KIV_PluginProblem* KIV_Plugin_problem(const char* name);
const KIV_PluginAlgorithm* KIV_Plugin_algorithm(const char* name);
