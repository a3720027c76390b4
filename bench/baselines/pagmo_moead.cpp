// Peer runner for the baseline comparison: pagmo2's MOEA/D (the DE variant
// of Li and Zhang 2009) and NSGA-II on this toolkit's own problem functions,
// so that both sides optimize the very same definitions. Also samples the
// optimal fronts of the WFG problems from the same functions.
//
//   pagmo_moead moead|nsga2 PROBLEM NOBJ POPSIZE FEVAL SEED OUT [WEIGHTS]
//   pagmo_moead front PROBLEM NOBJ POINTS OUT
//   pagmo_moead weights NOBJ POINTS grid|low-discrepancy|random OUT
//
// OUT gets the final objective vectors in the toolkit's matrix format.
// WEIGHTS, pagmo's weight generation of moead: grid (the default; POPSIZE
// must then be a simplex-lattice count), low-discrepancy or random. No
// lattice has 275 points at 10 objectives, the two-layer set the toolkit
// uses there, hence the others; `weights` writes the set pagmo's moead makes
// (the seed only matters for random), so that the toolkit's MOEAD can be
// given the very same weights.
// Debian package: libpagmo-dev (CMake builds this with the benchmarks when
// it finds pagmo).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <pagmo/algorithms/moead.hpp>
#include <pagmo/algorithms/nsga2.hpp>
#include <pagmo/utils/multi_objective.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/dominance.h>
#include <kiv/lib/error.h>
#include <kiv/lib/random.h>

namespace {

struct Shared {
    KIV_MOP mop;
    KIV_Param param;
};

std::shared_ptr<Shared> make_problem(const char* name, int nobj) {
    auto s = std::make_shared<Shared>();
    KIV_Param_alloc(&s->param, 8);
    KIV_Param_set(&s->param, "nvar", "0");
    KIV_Param_set(&s->param, "nvar_wfg", "0");
    KIV_Param_set(&s->param, "nobj", std::to_string(nobj).c_str());
    KIV_Param_set(&s->param, "npos", "0");
    KIV_Benchmark_alloc(&s->mop, &s->param, name);
    return s;
}

// pagmo's user-defined problem over the toolkit's problem record.
struct Udp {
    std::shared_ptr<Shared> s;
    pagmo::vector_double fitness(const pagmo::vector_double& x) const {
        pagmo::vector_double f(static_cast<std::size_t>(s->mop.nobj));
        s->mop.f(&s->mop, f.data(), x.data());
        return f;
    }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const { return {s->mop.xmin, s->mop.xmax}; }
    pagmo::vector_double::size_type get_nobj() const {
        return static_cast<pagmo::vector_double::size_type>(s->mop.nobj);
    }
};

void write(const std::vector<std::vector<double>>& rows, int nobj, const char* path) {
    std::FILE* fp = std::fopen(path, "w");
    if (fp == nullptr) kiv::fatalf("Error, cannot create %s.", path);
    std::fprintf(fp, "# %zu %d\n", rows.size(), nobj);
    for (const auto& r : rows) {
        for (double v : r) std::fprintf(fp, "%.10e ", v);
        std::fprintf(fp, "\n");
    }
    std::fclose(fp);
}

// Points of a WFG front: position parameters spread over [0, 1], distance
// parameters at their optimum 0.35 (of the normalized range); the
// non-dominated ones are kept (WFG1 and WFG2 map some positions inside).
void front(const char* name, int nobj, int points, const char* out) {
    auto s = make_problem(name, nobj);
    KIV_MOP& mop = s->mop;
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, 12345);
    std::vector<double> F(static_cast<std::size_t>(points) * nobj), x(static_cast<std::size_t>(mop.nvar));
    for (int p = 0; p < points; ++p) {
        for (int i = 0; i < mop.nvar; ++i) x[i] = i < mop.npos ? KIV_Rand_prob1(&rand) : 0.35;
        // The extremes of every position parameter belong to the front too.
        if (p < 2 * mop.npos) x[p / 2] = p % 2;
        mop.f(&mop, F.data() + static_cast<std::size_t>(p) * nobj, x.data());
    }
    std::vector<int> mask(points, 1);
    KIV_Dominance_ndset(mask.data(), F.data(), points, nobj, KIV_Dominance_strong);
    std::vector<std::vector<double>> rows;
    for (int p = 0; p < points; ++p)
        if (mask[p] != 0) rows.emplace_back(F.begin() + p * nobj, F.begin() + (p + 1) * nobj);
    write(rows, nobj, out);
}

std::string weight_method(const std::string& w) {
    const std::string m = w == "low-discrepancy" ? "low discrepancy" : w;
    if (m != "grid" && m != "low discrepancy" && m != "random") kiv::fatalf("Error, unknown weight generation %s.", w.c_str());
    return m;
}

int body(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "front") {
        front(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
        return 0;
    }
    if (argc == 6 && std::string(argv[1]) == "weights") {
        pagmo::detail::random_engine_type engine(0u);
        const auto w = pagmo::decomposition_weights(static_cast<unsigned>(std::atoi(argv[2])),
                                                    static_cast<unsigned>(std::atoi(argv[3])), weight_method(argv[4]), engine);
        write(w, std::atoi(argv[2]), argv[5]);
        return 0;
    }
    if (argc != 8 && argc != 9) {
        std::printf(
            "Syntax: %s moead|nsga2 PROBLEM NOBJ POPSIZE FEVAL SEED OUT [grid|low-discrepancy|random]\n"
            "       %s front PROBLEM NOBJ POINTS OUT\n"
            "       %s weights NOBJ POINTS grid|low-discrepancy|random OUT\n",
            argv[0], argv[0], argv[0]);
        return 1;
    }
    const std::string weights = weight_method(argc == 9 ? argv[8] : "grid");
    const std::string alg = argv[1];
    const int nobj = std::atoi(argv[3]);
    const unsigned pop_size = static_cast<unsigned>(std::atoi(argv[4]));
    const long feval = std::atol(argv[5]);
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[6], nullptr, 10));
    auto s = make_problem(argv[2], nobj);
    pagmo::problem prob{Udp{s}};
    pagmo::population pop{prob, pop_size, seed};
    // The initial population counts, as in optirun; whole generations only.
    const unsigned gen = static_cast<unsigned>((feval - static_cast<long>(pop_size)) / static_cast<long>(pop_size));
    const double pm = 1.0 / s->mop.nvar;
    if (alg == "moead") {
        pagmo::algorithm a{pagmo::moead(gen, weights, "tchebycheff", 20u, 1.0, 0.5, 20.0, 0.9, 2u, true, seed)};
        pop = a.evolve(pop);
    } else if (alg == "nsga2") {
        pagmo::algorithm a{pagmo::nsga2(gen, 0.9, 20.0, pm, 20.0, seed)};
        pop = a.evolve(pop);
    } else {
        kiv::fatalf("Error, unknown algorithm %s.", alg.c_str());
    }
    std::vector<std::vector<double>> rows(pop.get_f().begin(), pop.get_f().end());
    write(rows, nobj, argv[7]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
