// pagmo2's algorithms on the toolkit's problems, for the peer comparison.
//   pagmo_runner ALGORITHM problem nobj psize generations seed output_file
// ALGORITHM: nsga2 (SBX 0.9/20, polynomial mutation 1/n, 20, as the toolkit's
// example). The final population's objective vectors go to output_file, one
// row per individual. Another pagmo algorithm is one more branch in make().
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/nsga2.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

extern "C" {
// This type stays opaque here, so the runner handles it only through pointers. With C linkage the
// linker does not compare parameter types: a signature changed in kivbench.cpp must be changed
// here by hand.
struct kivb_problem;
kivb_problem* kivb_open(const char* name, int nobj);
int kivb_nvar(const kivb_problem* p);
void kivb_bounds(const kivb_problem* p, double* lo, double* hi);
void kivb_eval(kivb_problem* p, const double* X, int n, double* F);
void kivb_close(kivb_problem* p);
}

namespace {

struct KivProblem {
    // pagmo copies the user-defined problem freely; the copies share this one handle, and the last
    // one to go closes it.
    std::shared_ptr<kivb_problem> p;
    int nobj = 0;
    int nvar = 0;
    std::vector<double> lo, hi;

    // pagmo requires a default constructor of its problems. An object made this way has no handle
    // and must not be evaluated.
    KivProblem() = default;
    KivProblem(const std::string& name, int m) : nobj(m) {
        kivb_problem* raw = kivb_open(name.c_str(), m);
        if (raw == nullptr) throw std::runtime_error("unknown problem " + name);
        // The struct is incomplete here, so a plain delete could not destroy it properly;
        // kivb_close goes along as the deleter.
        p.reset(raw, kivb_close);
        nvar = kivb_nvar(raw);
        lo.resize(nvar);
        hi.resize(nvar);
        kivb_bounds(raw, lo.data(), hi.data());
    }
    pagmo::vector_double fitness(const pagmo::vector_double& x) const {
        pagmo::vector_double f(static_cast<std::size_t>(nobj));
        kivb_eval(p.get(), x.data(), 1, f.data());
        return f;
    }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const { return {lo, hi}; }
    pagmo::vector_double::size_type get_nobj() const { return static_cast<pagmo::vector_double::size_type>(nobj); }
};

// The mutation probability is 1/nvar, so 20 variables give 0.05 each. An unknown name throws and
// ends in main's handler with exit code 1.
pagmo::algorithm make(const std::string& name, unsigned gens, int nvar, unsigned seed) {
    if (name == "nsga2") return pagmo::algorithm(pagmo::nsga2(gens, 0.9, 20.0, 1.0 / nvar, 20.0, seed));
    throw std::runtime_error("unknown pagmo algorithm " + name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s ALGORITHM problem nobj psize generations seed output_file\n", argv[0]);
        return 2;
    }
    try {
        const std::string algo = argv[1];
        const int nobj = std::atoi(argv[3]);
        const unsigned psize = static_cast<unsigned>(std::atoi(argv[4]));
        const unsigned gens = static_cast<unsigned>(std::atoi(argv[5]));
        const unsigned seed = static_cast<unsigned>(std::strtoull(argv[6], nullptr, 10));
        KivProblem udp(argv[2], nobj);
        // Read before the move below, which hands udp's contents to pagmo.
        const int nvar = udp.nvar;
        pagmo::problem prob{std::move(udp)};
        pagmo::population pop(prob, psize, seed);
        pagmo::algorithm alg = make(algo, gens, nvar, seed + 1);
        // pagmo's NSGA-II throws unless the population has at least 5 members and a multiple of 4.
        pop = alg.evolve(pop);
        FILE* out = std::fopen(argv[7], "w");
        if (out == nullptr) throw std::runtime_error(std::string("cannot write ") + argv[7]);
        for (const auto& f : pop.get_f()) {
            // 17 significant digits let a double be read back exactly.
            for (double v : f) std::fprintf(out, "%.17g ", v);
            std::fprintf(out, "\n");
        }
        std::fclose(out);
        // The initial population counts too: psize 100 and 50 generations give 100 + 50 * 100 =
        // 5100.
        std::fprintf(stderr, "evaluations %llu\n", static_cast<unsigned long long>(pop.get_problem().get_fevals()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
