// CF1-CF10 against pagmo2's cec2009 problem, evaluated at the same points:
// all lower bounds, all upper bounds, the two vertices of alternating bounds
// and uniform random points inside the bounds.
//   cf_pagmo [nvar [points [seed]]]
// Prints the largest absolute and relative difference of the objectives and
// of the constraint values per problem; exits 1 when one exceeds 1e-12
// relative (pagmo writes the constraints as g <= 0 feasible, as the toolkit does).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <pagmo/problem.hpp>
#include <pagmo/problems/cec2009.hpp>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/parser.h>

namespace {

struct Diff {
    double abs = 0.0;
    double rel = 0.0;
    void add(double ours, double theirs) {
        const double d = std::fabs(ours - theirs);
        abs = std::max(abs, d);
        rel = std::max(rel, d / std::max(1.0, std::fabs(theirs)));
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int nvar = argc > 1 ? std::atoi(argv[1]) : 10;
    const int points = argc > 2 ? std::atoi(argv[2]) : 1000;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u;
    std::mt19937_64 gen(seed);
    bool ok = true;
    std::printf("%-5s %8s %12s %12s %12s %12s\n", "prob", "points", "f abs", "f rel", "g abs", "g rel");
    for (unsigned id = 1; id <= 10; ++id) {
        const std::string name = "CF" + std::to_string(id);
        KIV_Param param;
        param.dbg = std::make_unique<KIV_Debug>();  // disabled: the registry's lines are dropped
        param.parser = std::make_unique<KIV_Parser>();
        KIV_Parser_alloc(param.parser.get(), param.dbg.get(), 4);
        KIV_Parser_set(param.parser.get(), "nvar", std::to_string(nvar).c_str());
        KIV_Parser_set(param.parser.get(), "nobj", "0");
        KIV_Parser_set(param.parser.get(), "npos", "0");
        KIV_MOP mop;
        KIV_Benchmark_alloc(&mop, &param, name.c_str());
        pagmo::problem peer{pagmo::cec2009(id, true, static_cast<unsigned>(nvar))};
        const auto [lo, hi] = peer.get_bounds();
        Diff fd, gd, bounds;
        for (int i = 0; i < nvar; ++i) {
            bounds.add(mop.xmin[i], lo[i]);
            bounds.add(mop.xmax[i], hi[i]);
        }
        std::vector<double> x(nvar), f(mop.nobj), g(mop.ncon);
        const int vertices = 4;
        for (int p = 0; p < points + vertices; ++p) {
            for (int i = 0; i < nvar; ++i) {
                if (p == 0) x[i] = lo[i];
                else if (p == 1) x[i] = hi[i];
                else if (p == 2) x[i] = i % 2 == 0 ? lo[i] : hi[i];
                else if (p == 3) x[i] = i % 2 == 0 ? hi[i] : lo[i];
                else x[i] = std::uniform_real_distribution<double>(lo[i], hi[i])(gen);
            }
            KIV_MOP_eval(&mop, f.data(), g.data(), x.data());
            const pagmo::vector_double fit = peer.fitness(x);
            for (int m = 0; m < mop.nobj; ++m) fd.add(f[m], fit[m]);
            for (int j = 0; j < mop.ncon; ++j) gd.add(g[j], fit[mop.nobj + j]);
        }
        const bool same = fd.rel <= 1e-12 && gd.rel <= 1e-12 && bounds.abs == 0.0 &&
                          peer.get_nc() == static_cast<pagmo::vector_double::size_type>(mop.ncon);
        ok = ok && same;
        std::printf("%-5s %8d %12.3e %12.3e %12.3e %12.3e%s\n", name.c_str(), points + vertices, fd.abs, fd.rel, gd.abs,
                    gd.rel, same ? "" : "  DIFFERS");
        KIV_Benchmark_free(&mop);
        KIV_Parser_free(param.parser.get());
    }
    return ok ? 0 : 1;
}
