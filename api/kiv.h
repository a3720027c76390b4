// The toolkit's public C++ interface: a problem made of callables, the
// in-process run of an algorithm on it, and the hypervolume of a result.
// Include it as <kiv/kiv.h> after find_package(kiv) and link kiv::kiv.
//
// Thread safety: kiv::run keeps everything a run needs in records of its own
// call (the algorithm's, the problem's copy, the generator, the stop
// tracker), so two calls in two threads do not interact and each gives what
// it gives alone. A kiv::Problem is only read by kiv::run; the callables it
// holds are called from the thread of the run, and from `threads` threads at
// once when params["threads"] > 1, which needs `thread_safe`. The callback is
// called on the run's thread. Errors (a refused parameter, a problem that
// does not fit, an error in a callable) are thrown from kiv::run: the
// toolkit's as kiv::FatalError (a std::runtime_error), a callable's as it
// threw it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kiv {

// Parameter keys and values as they are written in optirun's parameter file
// ("psize" -> "92"). The driver keys default to plot 0, term dumb and debug
// 0; the algorithm's keys and a stop condition (feval, time or fitness) are
// the caller's. "threads" spreads the evaluations of a generation.
using Params = std::map<std::string, std::string>;

// A minimization problem with nvar real variables in [lower, upper], nobj
// objectives and ncon constraints (g_j(x) <= 0 when satisfied).
struct Problem {
    std::string name = "PROBLEM";  // upper-cased for the run
    int nvar = 0;
    int nobj = 0;
    int ncon = 0;
    std::vector<double> lower;     // nvar values
    std::vector<double> upper;
    // Writes the nobj objectives of x into f and the ncon constraint values
    // into g (null when ncon = 0).
    std::function<void(const double* x, double* f, double* g)> evaluate;
    // Optional: n rows at once, X n x nvar, F n x nobj, G n x ncon (null when
    // ncon = 0), row-major. When set, kiv::run evaluates through it.
    std::function<void(int n, const double* X, double* F, double* G)> evaluate_batch;
    // The callables may run on several threads at once.
    bool thread_safe = false;
    // Set by registry(): the registry's own record, evaluated as optirun evaluates it.
    std::shared_ptr<const void> builtin;
};

// A problem of the toolkit's registry (DTLZ2, WFG4, KNAPSACK, ...), configured
// from its keys (nvar, nobj, npos, ...; 0 or absent: the problem's default)
// as optirun configures it.
Problem registry(const std::string& name, const Params& keys = {});

// The population after a generation, valid during the callback: size rows.
struct Generation {
    int generation = 0;            // 1 after the first generation (SMSEMOA: after each offspring)
    std::int64_t evaluations = 0;
    int size = 0;
    int nvar = 0;
    int nobj = 0;
    int ncon = 0;
    const double* X = nullptr;     // size x nvar, row-major
    const double* F = nullptr;     // size x nobj
    const double* G = nullptr;     // size x ncon; null when ncon = 0
};

// Called after every generation; returning true ends the run there.
using Callback = std::function<bool(const Generation&)>;

// The final population of one run.
struct Run {
    std::uint64_t seed = 0;
    int size = 0;
    int nvar = 0;
    int nobj = 0;
    int ncon = 0;
    std::vector<double> X;         // size x nvar, row-major
    std::vector<double> F;         // size x nobj
    std::vector<double> G;         // size x ncon; empty when ncon = 0
    std::int64_t evaluations = 0;
    int generations = 0;
};

// One run of `algorithm` (TARKU2, NSGA2, NSGA3, MOEAD, SMSEMOA) per seed, in
// the order of the seeds, as optirun makes them from a seed file holding
// those seeds: a run of a registry problem gives optirun's run files (see
// write_matrix). What an algorithm hands from one run to the next within an
// experiment is handed here too. Writes no file.
std::vector<Run> run(const std::string& algorithm, const Problem& problem, const Params& params,
                     const std::vector<std::uint64_t>& seeds, const Callback& callback = {});

// Writes rows x cols values as optirun writes its run files (.pos from X,
// .pof from F): whole or not at all.
void write_matrix(const std::string& path, const std::vector<double>& values, int cols);

// Exact hypervolume of the rows of F (n x nobj, row-major) from the
// reference point ref (minimization).
double hypervolume(const std::vector<double>& F, int nobj, const std::vector<double>& ref);

}  // namespace kiv
