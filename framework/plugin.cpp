/*
 * Loads shared objects and keeps the problems and algorithms they register in one process-wide
 * registry guarded by a recursive lock. KIV_Plugin_load opens a file, checks its version symbol
 * and calls its entry function, which calls back into add_problem and add_algorithm through
 * function pointers. These copy each accepted record and leave the reason for a refusal in the
 * registry, where the loader looks after the entry function returns. The lookups compare
 * upper-case names and return pointers into the registry, so an accepted record has to keep its
 * address.
 */
#include <kiv/framework/plugin.h>

#include <dlfcn.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <kiv/framework/moea.h>
#include <kiv/lib/error.h>
#include <kiv/lib/text.h>

namespace {

// What a plug-in registered, copied: its names (upper case) and bounds are
// kept here, so the records it passed may be temporaries.
struct Problem {
    KIV_PluginProblem record;
    std::string name;
    std::vector<double> lower;
    std::vector<double> upper;
};
struct Algorithm {
    KIV_PluginAlgorithm record;
    std::string name;
};

struct Registry {
    // Recursive because KIV_Plugin_load holds it while the plug-in's entry function runs, and a
    // lookup made from there on the same thread locks it again.
    std::recursive_mutex lock;
    std::set<std::string> files;     // canonical paths already loaded
    std::deque<Problem> problems;    // deque: records stay where they are
    std::deque<Algorithm> algorithms;
    bool (*builtin_problem)(const char*) = nullptr;
    std::string refused;             // why the last add_* refused, for the message
};

Registry& registry() {
    static Registry r;
    return r;
}

// Null becomes the empty string, which valid_name refuses and which therefore matches no
// registered name in a lookup.
std::string upper(const char* name) {
    std::string s(name == nullptr ? "" : name);
    KIV_to_upper(&s);
    return s;
}

// Problems and algorithms share one set of names, so a plug-in algorithm cannot reuse a problem's
// name. The name must already be in upper case, since stored names are compared as they are.
bool taken(Registry& r, const std::string& name) {
    if (KIV_MOEA_keys(name.c_str()) != nullptr) return true;
    if (r.builtin_problem != nullptr && r.builtin_problem(name.c_str())) return true;
    for (const Problem& p : r.problems)
        if (p.name == name) return true;
    for (const Algorithm& a : r.algorithms)
        if (a.name == name) return true;
    return false;
}

bool valid_name(const std::string& name) {
    if (name.empty()) return false;
    // The cast matters: std::isalnum is undefined for a negative char.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Each refusal stores its reason and returns 1 through a comma expression. The stored reason alone
// fails the load, even if the plug-in ignores the 1.
int add_problem(void* host, const KIV_PluginProblem* p) {
    Registry& r = *static_cast<Registry*>(host);
    if (p == nullptr) return r.refused = "a null problem record", 1;
    const std::string name = upper(p->name);
    if (!valid_name(name)) return r.refused = "a problem name \"" + name + "\" of other than letters, digits, _ and -", 1;
    if (taken(r, name)) return r.refused = "the name " + name + ", which is taken", 1;
    if (p->nvar < 1 || p->nobj < 1 || p->ncon < 0 || p->evaluate == nullptr || p->lower == nullptr ||
        p->upper == nullptr)
        return r.refused = "problem " + name + " without counts, bounds or evaluation", 1;
    // Copied only after the checks above, since nvar is the length read from both bound arrays.
    Problem kept{*p, name, {p->lower, p->lower + p->nvar}, {p->upper, p->upper + p->nvar}};
    // The negated comparison also refuses a NaN bound, while equal bounds pass. The message counts
    // variables from 1.
    for (int j = 0; j < p->nvar; ++j)
        if (!(kept.lower[j] <= kept.upper[j]))
            return r.refused = kiv::format("problem %s with lower bound above upper bound of variable %d", name.c_str(),
                                           j + 1),
                   1;
    r.problems.push_back(std::move(kept));
    // The record's pointers are set once the entry is in the deque: moving a short string can
    // change the address of its characters, so pointers taken from kept could dangle.
    Problem& at = r.problems.back();
    at.record.name = at.name.c_str();
    at.record.lower = at.lower.data();
    at.record.upper = at.upper.data();
    return 0;
}

int add_algorithm(void* host, const KIV_PluginAlgorithm* a) {
    Registry& r = *static_cast<Registry*>(host);
    if (a == nullptr) return r.refused = "a null algorithm record", 1;
    const std::string name = upper(a->name);
    if (!valid_name(name))
        return r.refused = "an algorithm name \"" + name + "\" of other than letters, digits, _ and -", 1;
    if (taken(r, name)) return r.refused = "the name " + name + ", which is taken", 1;
    if (a->alloc == nullptr || a->generation == nullptr || a->release == nullptr)
        return r.refused = "algorithm " + name + " without alloc, generation or release", 1;
    r.algorithms.push_back({*a, name});
    r.algorithms.back().record.name = r.algorithms.back().name.c_str();
    return 0;
}

}  // namespace

void KIV_Plugin_load(const std::string& path, bool (*builtin_problem)(const char* name)) {
    if (path.empty()) kiv::fatal("Error, the plugin key names no file.");
    // dlopen searches the library path for a name without a slash: never.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    char resolved[PATH_MAX];
    if (realpath(file.c_str(), resolved) == nullptr)
        kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot open the plugin %s.", path.c_str());
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    if (r.files.count(resolved) != 0) return;

    // RTLD_NOW makes an unresolved function fail here rather than in the middle of a run;
    // RTLD_LOCAL keeps the plug-in's symbols from serving objects loaded later.
    void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot load the plugin %s: %s", path.c_str(), dlerror());
    const auto* version = static_cast<const int*>(dlsym(handle, "kiv_plugin_abi_version"));
    auto* entry = reinterpret_cast<int (*)(KIV_PluginRegistry*)>(dlsym(handle, "kiv_plugin_register"));
    if (version == nullptr || entry == nullptr) {
        dlclose(handle);
        kiv::fatalf("Error, %s is not a kiv plugin (it lacks kiv_plugin_abi_version or kiv_plugin_register).",
                    path.c_str());
    }
    if (*version != KIV_PLUGIN_ABI_VERSION) {
        // Read before dlclose, which may unmap the memory version points into.
        const int theirs = *version;
        dlclose(handle);
        kiv::fatalf("Error, the plugin %s was built for kiv %d, and this is kiv %d (%s).", path.c_str(), theirs,
                    KIV_PLUGIN_ABI_VERSION, KIV_VERSION);
    }
    // A refused plug-in leaves nothing registered; its code stays loaded
    // (records it handed out may still be referred to).
    const std::size_t problems = r.problems.size();
    const std::size_t algorithms = r.algorithms.size();
    // Kept in the registry because the add functions receive only the host pointer, and taken
    // needs it.
    r.builtin_problem = builtin_problem;
    r.refused.clear();
    KIV_PluginRegistry reg{&r, add_problem, add_algorithm};
    const int status = entry(&reg);
    if (status != 0 || !r.refused.empty()) {
        r.problems.resize(problems);
        r.algorithms.resize(algorithms);
        if (!r.refused.empty()) kiv::fatalf("Error, the plugin %s adds %s.", path.c_str(), r.refused.c_str());
        kiv::fatalf("Error, the plugin %s refused to register (status %d).", path.c_str(), status);
    }
    // Recorded only after success, under the canonical path, so two spellings of one path count as
    // one file.
    r.files.insert(resolved);
}

const KIV_PluginProblem* KIV_Plugin_problem(const char* name) {
    const std::string u = upper(name);
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    for (const Problem& p : r.problems)
        if (p.name == u) return &p.record;
    return nullptr;
}

const KIV_PluginAlgorithm* KIV_Plugin_algorithm(const char* name) {
    const std::string u = upper(name);
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    for (const Algorithm& a : r.algorithms)
        if (a.name == u) return &a.record;
    return nullptr;
}
