#!/usr/bin/python3
"""The Python module's speed against the C++ entry points and DEAP, side by side.

    /usr/bin/python3 bench/python_bench.py [build_dir]     (default: build)

kiv.hypervolume is timed against KIV_Hypervolume_run on the same sphere sets
(reference point 1.1) in a small C++ program this script compiles against the
build's library, with its workspace made once as the C++ benchmark makes it.
The Python figure is the whole call as a user pays it (argument checks, the
thread's kept workspace, GIL release). DEAP's C hypervolume is timed at 5
objectives and 500 points, call by call in turn with kiv's. Problem.evaluate on
100 000 rows is timed against the C++ loop over the rows. Every figure is a
median of repetitions, C++ and Python alternating in rounds; the ratios are
Python over C++ (DEAP over kiv for DEAP). Last, kiv.minimize (NSGA3, 3
objectives) on DTLZ2 written in numpy (vectorised: one call per generation)
against the built-in DTLZ2, per generation, runs of the two alternating.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
sys.path.insert(0, os.path.join(BUILD, "python"))
import kiv  # noqa: E402

HV_SIZES = [(3, 1000), (3, 10000), (3, 100000), (4, 1000), (5, 500), (6, 300), (8, 200), (10, 100)]
PROBLEMS = [("WFG4", 3, 24, 4), ("DTLZ2", 3, 0, 0), ("ZDT1", 2, 30, 0)]
ROWS = 100_000
ROUNDS = 6
# (psize, weight-lattice divisions, generations) of the minimize comparison.
MINIMIZE_SIZES = [(92, 12, 100), (1000, 43, 30)]
MINIMIZE_ROUNDS = 15

TIMER = r"""
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/parser.h>

// Reads "rows cols" and the doubles of a raw matrix file.
static std::vector<double> load(const char* path, int* n, int* m) {
    std::FILE* f = std::fopen(path, "rb");
    int head[2];
    if (f == nullptr || std::fread(head, sizeof head, 1, f) != 1) std::exit(2);
    *n = head[0];
    *m = head[1];
    std::vector<double> v(static_cast<std::size_t>(*n) * *m);
    if (std::fread(v.data(), sizeof(double), v.size(), f) != v.size()) std::exit(2);
    std::fclose(f);
    return v;
}

template <typename F>
static void report(int reps, F&& f) {
    for (int r = 0; r < reps; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        std::printf("%.9f\n", dt.count());
    }
}

int main(int argc, char** argv) {
    int n = 0, m = 0;
    const std::string mode = argv[1];
    const std::vector<double> data = load(argv[2], &n, &m);
    const int reps = std::atoi(argv[3]);
    volatile double sink = 0;
    if (mode == "hv") {
        const std::vector<double> ref(m, 1.1);
        KIV_Hypervolume w;
        KIV_Hypervolume_alloc(&w, n, m);
        report(reps, [&] { sink = KIV_Hypervolume_run(&w, data.data(), nullptr, n, ref.data()); });
        KIV_Hypervolume_free(&w);
    } else {
        KIV_Param param;
        KIV_Param_alloc(&param, 8);
        param.dbg = std::make_unique<KIV_Debug>();
        param.parser->dbg = param.dbg.get();
        KIV_Param_set(&param, "nobj", argv[5]);
        KIV_Param_set(&param, "nvar", argv[6]);
        KIV_Param_set(&param, "nvar_wfg", argv[6]);
        KIV_Param_set(&param, "npos", argv[7]);
        KIV_MOP mop;
        KIV_Benchmark_alloc(&mop, &param, argv[4]);
        std::vector<double> F(static_cast<std::size_t>(n) * mop.nobj);
        report(reps, [&] {
            for (int i = 0; i < n; ++i)
                mop.f(&mop, F.data() + static_cast<std::size_t>(i) * mop.nobj, data.data() + static_cast<std::size_t>(i) * m);
            sink = F[0];
        });
        KIV_Benchmark_free(&mop);
    }
    return sink != sink;
}
"""


def sphere(n, m, seed):
    x = np.abs(np.random.default_rng(seed).normal(size=(n, m)))
    return x / np.linalg.norm(x, axis=1, keepdims=True)


def save(path, a):
    with open(path, "wb") as f:
        np.array(a.shape, dtype=np.int32).tofile(f)
        np.ascontiguousarray(a, dtype=np.float64).tofile(f)


def python_times(f, reps):
    out = []
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        out.append(time.perf_counter() - t0)
    return out


def cpp_times(exe, args, reps):
    done = subprocess.run([exe, *args[:2], str(reps), *args[2:]], capture_output=True, text=True, check=True)
    return [float(v) for v in done.stdout.split()]


def reps_for(seconds):
    return max(2, min(50, int(0.15 / max(seconds, 1e-6))))


def side_by_side(exe, args, pyfunc):
    probe = min(python_times(pyfunc, 2))
    reps = reps_for(probe)
    c, p = [], []
    for _ in range(ROUNDS):
        c += cpp_times(exe, args, reps)
        p += python_times(pyfunc, reps)
    return statistics.median(c), statistics.median(p)


def dtlz2(X, nobj=3):
    """DTLZ2 (Deb, Thiele, Laumanns and Zitzler 2002) on the rows of X, in the
    built-in problem's order of operations (numpy's sine and cosine still
    differ from the C library's in the last bit, so the runs differ)."""
    g = np.zeros(X.shape[0])
    for i in range(nobj - 1, X.shape[1]):
        g += (X[:, i] - 0.5) ** 2
    F = np.empty((X.shape[0], nobj))
    p = 1.0 + g
    for i in range(nobj - 1):
        a = X[:, i] * np.pi / 2.0
        F[:, nobj - 1 - i] = p * np.sin(a)
        p = p * np.cos(a)
    F[:, 0] = p
    return F


def minimize_side_by_side(work):
    print("\nkiv.minimize (NSGA3, 3 objectives): numpy DTLZ2 against the built-in DTLZ2, per generation, medians")
    print("%-8s %6s %14s %14s %8s" % ("psize", "gens", "built-in ms", "numpy ms", "ratio"))
    builtin = kiv.Problem("DTLZ2", nobj=3)
    numpy_problem = kiv.Problem.from_function(dtlz2, 3, *builtin.bounds)
    for psize, divisions, generations in MINIMIZE_SIZES:
        wfile = os.path.join(work, "w%d.txt" % divisions)
        kiv.write_matrix(wfile, kiv.weights(3, divisions))
        keys = dict(feval=psize * (generations + 1), psize=psize, pc=1.0, pm=-1, nc=30, nm=20, wfile=wfile)
        # The two runs of a round share a seed; the rounds take different
        # seeds, since the runs' paths differ by the last bits of the values.
        times = {id(builtin): [], id(numpy_problem): []}
        for seed in range(1, MINIMIZE_ROUNDS + 1):
            for prob in (builtin, numpy_problem) if seed % 2 else (numpy_problem, builtin):
                t0 = time.perf_counter()
                r = kiv.minimize(prob, "NSGA3", seed=seed, **keys)
                times[id(prob)].append((time.perf_counter() - t0) / r.generations)
        b, n = statistics.median(times[id(builtin)]), statistics.median(times[id(numpy_problem)])
        print("%-8d %6d %14.3f %14.3f %8.3f" % (psize, generations, b * 1e3, n * 1e3, n / b))


def main():
    work = tempfile.mkdtemp(prefix="kiv-pybench-")
    exe = os.path.join(work, "timer")
    with open(os.path.join(work, "timer.cpp"), "w") as f:
        f.write(TIMER)
    subprocess.run(["c++", "-std=c++20", "-O3", "-DNDEBUG", "-I", os.path.join(BUILD, "kiv_include"),
                    os.path.join(work, "timer.cpp"), os.path.join(BUILD, "libkiv.a"), "-o", exe], check=True)

    print("kiv.hypervolume against KIV_Hypervolume_run (sphere sets, ref 1.1), medians")
    print("%-12s %12s %12s %8s" % ("(m, n)", "C++ ms", "Python ms", "ratio"))
    for m, n in HV_SIZES:
        P = sphere(n, m, 1000 * m + n)
        path = os.path.join(work, "hv_%d_%d.bin" % (m, n))
        save(path, P)
        ref = np.full(m, 1.1)
        c, p = side_by_side(exe, ["hv", path], lambda: kiv.hypervolume(P, ref))
        print("%-12s %12.3f %12.3f %8.3f" % ("(%d, %d)" % (m, n), c * 1e3, p * 1e3, p / c))

    try:
        from deap.tools._hypervolume import hv as deap_hv
    except ImportError:
        print("\nDEAP not installed: no comparison with its hypervolume")
    else:
        P = sphere(500, 5, 5500)
        ref = np.full(5, 1.1)
        # Call by call in turn, so that both see the same machine.
        ours, theirs = [], []
        for _ in range(30):
            ours += python_times(lambda: kiv.hypervolume(P, ref), 1)
            theirs += python_times(lambda: deap_hv.hypervolume(P, ref), 1)
        o, t = statistics.median(ours), statistics.median(theirs)
        print("\nDEAP's C hypervolume at (5, 500): DEAP %.3f ms, kiv %.3f ms, DEAP / kiv %.1f" % (t * 1e3, o * 1e3, t / o))

    print("\nProblem.evaluate on %d rows against the C++ loop over the rows, medians" % ROWS)
    print("%-8s %12s %12s %8s" % ("problem", "C++ ms", "Python ms", "ratio"))
    for name, nobj, nvar, npos in PROBLEMS:
        prob = kiv.Problem(name, nobj=nobj, nvar=nvar, npos=npos)
        lo, hi = prob.bounds
        X = lo + (hi - lo) * np.random.default_rng(11).random((ROWS, prob.nvar))
        path = os.path.join(work, "x_%s.bin" % name)
        save(path, X)
        c, p = side_by_side(exe, ["eval", path, name, str(nobj), str(nvar), str(npos)], lambda: prob.evaluate(X))
        print("%-8s %12.3f %12.3f %8.3f" % (name, c * 1e3, p * 1e3, p / c))

    minimize_side_by_side(work)


if __name__ == "__main__":
    main()
