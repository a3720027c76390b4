#!/usr/bin/python3
"""The toolkit's exact hypervolume against DEAP's C hypervolume, side by side.

    /usr/bin/python3 bench/hv_peers.py [build_dir] [max_seconds]     (default: build, 20)

Both are called from one Python process on the same sphere and simplex sets
of the hypervolume benchmark's sizes (reference point 1.1), call by call in
turn, so that both see the same machine; each figure is the median of 7 calls
(of 3 where one DEAP call takes longer than a second). A size whose first DEAP
call takes longer than max_seconds (run in a child process, stopped then)
is reported and not repeated. The values
are compared too (relative difference). pagmo2's hypervolume is in
bench/hypervolume_bench (BM_pagmo). Debian packages: python3-deap python3-numpy.
"""

import multiprocessing
import os
import statistics
import sys
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
LIMIT = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
sys.path.insert(0, os.path.join(BUILD, "python"))
import kiv  # noqa: E402
from deap.tools._hypervolume import hv as deap_hv  # noqa: E402

SIZES = [(3, 1000), (3, 10000), (3, 100000), (4, 1000), (5, 500), (6, 300), (8, 200), (10, 100)]


def front(n, d, sphere, seed):
    rng = np.random.default_rng(seed)
    x = np.abs(rng.normal(size=(n, d))) if sphere else rng.exponential(size=(n, d))
    norm = np.linalg.norm(x, axis=1) if sphere else x.sum(axis=1)
    return np.ascontiguousarray(x / norm[:, None])


def timed(f):
    t = time.perf_counter()
    v = f()
    return time.perf_counter() - t, v


def deap_once(P, ref, out):
    out.put(timed(lambda: deap_hv.hypervolume(P, ref)))


def first_deap_call(P, ref):
    """DEAP's first call in a child process: (seconds, value), or None past LIMIT."""
    out = multiprocessing.Queue()
    child = multiprocessing.Process(target=deap_once, args=(P, ref, out))
    child.start()
    child.join(LIMIT)
    if child.is_alive():
        child.terminate()
        child.join()
        return None
    return out.get()


def main():
    print("%-8s %-10s %12s %12s %10s %10s" % ("set", "(m, n)", "kiv ms", "DEAP ms", "DEAP/kiv", "rel diff"))
    for sphere in (True, False):
        for m, n in SIZES:
            P = front(n, m, sphere, 1000 * m + n)
            ref = np.full(m, 1.1)
            first = first_deap_call(P, ref)
            t_kiv, v_kiv = timed(lambda: kiv.hypervolume(P, ref))
            name = "sphere" if sphere else "simplex"
            if first is None:
                print("%-8s %-10s %12.3f %12s %10s %10s" % (name, "(%d, %d)" % (m, n), t_kiv * 1e3,
                                                           "> %.0f s" % LIMIT, "> %.0f" % (LIMIT / t_kiv), "-"))
                sys.stdout.flush()
                continue
            t_deap, v_deap = first
            diff = abs(v_kiv - v_deap) / abs(v_deap)
            reps = 7 if t_deap < 1 else 3
            ours, theirs = [], []
            for _ in range(reps):
                ours.append(timed(lambda: kiv.hypervolume(P, ref))[0])
                theirs.append(timed(lambda: deap_hv.hypervolume(P, ref))[0])
            o, t = statistics.median(ours), statistics.median(theirs)
            print("%-8s %-10s %12.3f %12.3f %10.1f %10.1e" % (name, "(%d, %d)" % (m, n), o * 1e3, t * 1e3, t / o, diff))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
