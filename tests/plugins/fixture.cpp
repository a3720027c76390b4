// Plug-ins the loader must refuse, one per KIV_FIXTURE_<variant>: built for
// another major version, adding a built-in problem's or algorithm's name,
// adding one name twice, or without a registration entry point.
#include <kiv/kiv_plugin.h>

namespace {

const double kLower[] = {0};
const double kUpper[] = {1};

void evaluate(void*, const double* x, double* f, double*) { f[0] = x[0]; }

[[maybe_unused]] KIV_PluginProblem problem(const char* name) {
    KIV_PluginProblem p{};
    p.name = name;
    p.nvar = 1;
    p.nobj = 1;
    p.lower = kLower;
    p.upper = kUpper;
    p.evaluate = evaluate;
    return p;
}

[[maybe_unused]] void* alloc(KIV_PluginRun*, int, int* lambda) { return lambda; }
[[maybe_unused]] int generation(void*, KIV_PluginRun*) { return 1; }
[[maybe_unused]] void release(void*) {}

}  // namespace

extern "C" {
#ifdef KIV_FIXTURE_version
__attribute__((visibility("default"))) extern const int kiv_plugin_abi_version;
const int kiv_plugin_abi_version = KIV_PLUGIN_ABI_VERSION + 1;
#else
KIV_PLUGIN_VERSION;
#endif

#ifndef KIV_FIXTURE_entry
__attribute__((visibility("default"))) int kiv_plugin_register(KIV_PluginRegistry* r) {
    // A first name that nothing else has: a refused plug-in must leave it unregistered.
    KIV_PluginProblem fresh = problem("FIXTURE_FRESH");
    if (r->add_problem(r->host, &fresh) != 0) return 1;
#if defined(KIV_FIXTURE_problem)
    KIV_PluginProblem taken = problem("dtlz2");
    return r->add_problem(r->host, &taken);
#elif defined(KIV_FIXTURE_algorithm)
    KIV_PluginAlgorithm a{};
    a.name = "Nsga2";
    a.alloc = alloc;
    a.generation = generation;
    a.release = release;
    return r->add_algorithm(r->host, &a);
#elif defined(KIV_FIXTURE_twice)
    return r->add_problem(r->host, &fresh);
#else
    return 0;
#endif
}
#endif
}
