// <kiv/kiv_plugin.h>: the plug-in interface of the programs (optirun,
// optistudy, mopeval, refront). A plug-in is a shared object named by the
// parameter key `plugin = path/to/lib.so`; it exports two C symbols:
//
//     extern "C" const int kiv_plugin_abi_version = KIV_PLUGIN_ABI_VERSION;
//     extern "C" int kiv_plugin_register(KIV_PluginRegistry* registry);
//
// (KIV_PLUGIN_VERSION below writes the first). The loader reads the version
// before it calls anything in the plug-in, and refuses one built against
// another major version of the toolkit. kiv_plugin_register then adds
// problems and algorithms through the registry's functions and returns 0
// (nonzero refuses the plug-in). Names are upper case, and one that a
// built-in or another plug-in already has is refused.
//
// The interface is plain C with no toolkit types, so a plug-in needs this
// header only and links nothing of the toolkit: what an algorithm needs of a
// run (random numbers, evaluations, the stop, parameter keys) the host passes
// it as functions. Everything a plug-in registers must stay valid while it is
// loaded (it is never unloaded before the program ends).
#ifndef KIV_KIV_PLUGIN_H
#define KIV_KIV_PLUGIN_H

#include <kiv/version.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KIV_PLUGIN_ABI_VERSION KIV_VERSION_MAJOR
#define KIV_PLUGIN_VERSION \
    __attribute__((visibility("default"))) extern const int kiv_plugin_abi_version; \
    const int kiv_plugin_abi_version = KIV_PLUGIN_ABI_VERSION

// A problem of fixed size: nvar decision variables within [lower, upper],
// nobj objectives to minimise and ncon constraints g_j(x) <= 0.
typedef struct KIV_PluginProblem {
    const char* name;
    int nvar;
    int nobj;
    int ncon;
    const double* lower;  // nvar values
    const double* upper;  // nvar values
    // Writes the nobj objectives of x into f and, when ncon > 0, the ncon
    // constraint values into g (null when ncon = 0).
    void (*evaluate)(void* context, const double* x, double* f, double* g);
    void* context;
    int thread_safe;  // nonzero: evaluate may run on several threads at once
    // Optional (may be null): writes at most capacity points of the problem's
    // Pareto front, nobj values each, into out and returns how many it wrote
    // (refront's npoints is the capacity; a negative value is an error).
    int (*front)(void* context, int capacity, double* out);
} KIV_PluginProblem;

// What a run hands an algorithm: the population (mu parents followed by
// lambda offspring, row-major), the problem's bounds, and the host's services.
typedef struct KIV_PluginRun {
    int nvar;
    int nobj;
    int ncon;
    int mu;
    int lambda;
    double* var;  // (mu + lambda) x nvar
    double* obj;  // (mu + lambda) x nobj
    double* g;    // (mu + lambda) x ncon; null when ncon = 0
    const double* lower;
    const double* upper;
    void* host;  // pass to the functions below
    // The next draw of the run's seeded generator, uniform in [0, 1).
    double (*uniform)(void* host);
    // Evaluates rows [first, first + n) of the population (counted by the stop).
    void (*evaluate)(void* host, int first, int n);
    // Nonzero when the run's stopping condition is met.
    int (*stop)(void* host);
    // A parameter-file value: 1 and *value set when the key is present.
    int (*get_double)(void* host, const char* key, double* value);
} KIV_PluginRun;

// An algorithm. Before a run's first generation the host draws and evaluates
// mu parents; each generation then makes and evaluates offspring in rows mu
// to mu + lambda - 1 and leaves the survivors in rows 0 to mu - 1, which are
// the run's result when it ends.
typedef struct KIV_PluginAlgorithm {
    const char* name;
    const char* const* keys;  // the parameter keys it reads, null-terminated; may be null
    // The state of one experiment; *lambda receives the offspring per
    // generation (mu is the psize key). Null refuses the parameters.
    void* (*alloc)(KIV_PluginRun* run, int mu, int* lambda);
    void (*start)(void* state, KIV_PluginRun* run);  // a run begins; may be null
    // One generation; nonzero when it met the stop inside and ended the run.
    int (*generation)(void* state, KIV_PluginRun* run);
    void (*release)(void* state);
} KIV_PluginAlgorithm;

typedef struct KIV_PluginRegistry {
    void* host;
    // Each returns 0, or nonzero when refused (a taken name, an invalid record).
    int (*add_problem)(void* host, const KIV_PluginProblem* problem);
    int (*add_algorithm)(void* host, const KIV_PluginAlgorithm* algorithm);
} KIV_PluginRegistry;

#ifdef __cplusplus
}
#endif

#endif
