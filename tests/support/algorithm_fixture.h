// Shared set-up for the algorithm tests: the unit-sphere test problem, a
// parameter block as the driver hands it to an algorithm, generator replay,
// and the shipped DTLZ2 examples run through the real optirun.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/random.h>
#include "tests/support/support.h"

namespace kiv_test {

using Keys = std::vector<std::pair<std::string, std::string>>;

// The unit-sphere front of DTLZ2, written here so that an algorithm is
// tested on its own.
void sphere(KIV_MOP* mop, double* f, const double* x);
KIV_MOP sphere_problem(int nobj, int nvar);
// The same with two constraints, x0 >= 0.5 and x1 >= 0.25 (nvar >= 2).
KIV_MOP constrained_sphere(int nobj, int nvar);

// Fills `param` with `keys`, a log at `logpath`, a generator seeded with
// `seed`, a stop tracker and a silent plot.
void set_up_param(KIV_Param* param, const Keys& keys, KIV_MOP* mop, const std::string& logpath,
                  std::uint64_t seed = 5);

// A parameter block with its log in a fresh directory.
struct ParamFixture {
    TempDir dir;
    KIV_Param param;
    std::string logpath = dir.file("t.log");

    explicit ParamFixture(const Keys& keys, KIV_MOP* mop, std::uint64_t seed = 5) {
        set_up_param(&param, keys, mop, logpath, seed);
    }
    std::string log() const { return read_file(logpath); }
};

// A generator in the same state as `from`, to replay its draws.
void clone_rand(KIV_Rand* to, const KIV_Rand& from);

// A random initial population, its progress line swallowed.
void init_population(KIV_Param* param, KIV_Population* pop, KIV_MOP* mop);

// The shipped example examples/<alg>_dtlz2.txt through the real optirun, in
// a fresh directory with the given seeds; returns the objective rows of run
// `run`.
std::vector<std::vector<double>> example_run(const std::string& alg, const std::string& seeds, int runs, int run,
                                             const std::string& feval = "30000");

// Mean distance of the 91 lattice directions (H = 12, three objectives),
// scaled onto the unit sphere, to the nearest row.
double igd_sphere(const std::vector<std::vector<double>>& rows);

}  // namespace kiv_test
