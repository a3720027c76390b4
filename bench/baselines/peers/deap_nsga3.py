#!/usr/bin/python3
"""DEAP's NSGA-III (tools.selNSGA3) on the toolkit's problems, for the peer comparison.

    deap_nsga3.py problem nobj psize generations seed weight_file output_file [library]

The reference points are the rows of weight_file, the same file the toolkit's
NSGA3 reads. Variation as in the NSGA-III paper, with DEAP's operators: SBX
(eta 30) on every pair, polynomial mutation (eta 20, 1/n per variable) on
every child; parents are paired at random (a shuffled copy of the population).
The objective vectors of the final population go to output_file.

Debian packages: python3-deap python3-numpy.
"""
import ctypes
import os
import random
import sys

import numpy as np
from deap import base, creator, tools

HERE = os.path.dirname(os.path.abspath(__file__))


def load_library(path):
    lib = ctypes.CDLL(path)
    lib.kivb_open.restype = ctypes.c_void_p
    lib.kivb_open.argtypes = [ctypes.c_char_p, ctypes.c_int]
    lib.kivb_nvar.argtypes = [ctypes.c_void_p]
    lib.kivb_bounds.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
    lib.kivb_eval.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
    return lib


def main(argv):
    if len(argv) not in (8, 9):
        sys.stderr.write(__doc__)
        return 2
    problem, nobj, psize, gens, seed, wfile, out = argv[1], int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]), argv[6], argv[7]
    lib = load_library(argv[8] if len(argv) == 9 else os.path.join(os.getcwd(), "build/baselines/libkivbench.so"))
    handle = lib.kivb_open(problem.encode(), nobj)
    if not handle:
        sys.stderr.write("unknown problem %s\n" % problem)
        return 1
    nvar = lib.kivb_nvar(handle)
    lo = np.zeros(nvar)
    hi = np.zeros(nvar)
    lib.kivb_bounds(handle, lo.ctypes.data, hi.ctypes.data)
    lo, hi = lo.tolist(), hi.tolist()
    ref_points = np.loadtxt(wfile, comments="#", ndmin=2)
    # DEAP draws the mating from random and the niching from numpy's global
    # generator: both are seeded, so that a run repeats.
    random.seed(seed)
    np.random.seed(seed % 4294967296)

    creator.create("FitnessMin", base.Fitness, weights=(-1.0,) * nobj)
    creator.create("Individual", list, fitness=creator.FitnessMin)

    evaluations = 0

    def evaluate(pop):
        nonlocal evaluations
        todo = [ind for ind in pop if not ind.fitness.valid]
        if not todo:
            return
        X = np.ascontiguousarray(np.array(todo, dtype=float))
        F = np.zeros((len(todo), nobj))
        lib.kivb_eval(handle, X.ctypes.data, len(todo), F.ctypes.data)
        evaluations += len(todo)
        for ind, f in zip(todo, F.tolist()):
            ind.fitness.values = tuple(f)

    pop = [creator.Individual(random.uniform(a, b) for a, b in zip(lo, hi)) for _ in range(psize)]
    evaluate(pop)
    for _ in range(gens):
        parents = random.sample(pop, len(pop))
        offspring = [creator.Individual(ind) for ind in parents]
        for i in range(0, len(offspring) - 1, 2):
            tools.cxSimulatedBinaryBounded(offspring[i], offspring[i + 1], eta=30.0, low=lo, up=hi)
        for ind in offspring:
            tools.mutPolynomialBounded(ind, eta=20.0, low=lo, up=hi, indpb=1.0 / nvar)
            del ind.fitness.values
        evaluate(offspring)
        pop = tools.selNSGA3(pop + offspring, psize, ref_points)

    with open(out, "w") as fh:
        for ind in pop:
            fh.write(" ".join("%.17g" % v for v in ind.fitness.values) + "\n")
    sys.stderr.write("evaluations %d\n" % evaluations)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
