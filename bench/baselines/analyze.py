#!/usr/bin/python3
"""Indicators and statistics of a comparison run by compare.sh.

    analyze.py table OUT runs libkivbench.so

HV (the toolkit's exact hypervolume, KIV_Hypervolume, reference 1.1 x the
true front's nadir, points not better than it left out; HV_MAX_OBJ bounds the
objective counts it is computed for, default 10) and IGD (against true-front points) of
every final population; per table line the medians, the two-sided Wilcoxon
rank-sum p-value (Mann-Whitney U) and, Holm-corrected across all lines and
both indicators, a verdict: '+' the entry is significantly better, '-' worse,
'=' no significant difference at 0.05. JOBS worker processes. Writes OUT/study.csv and
OUT/comparison.md (also printed).

A line whose peer was stopped before all its runs is compared on the runs
(of 1..runs) that both sides have; the table then gives each line's count.

Debian packages: python3-numpy python3-scipy.
"""
import ctypes
import multiprocessing
import os
import sys

import numpy as np
from scipy.stats import mannwhitneyu

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fronts  # noqa: E402


def read_rows(path):
    rows = []
    with open(path) as fh:
        for line in fh:
            if line.startswith("#") or not line.strip():
                continue
            rows.append([float(v) for v in line.split()])
    return np.array(rows, dtype=float)


def holm(pvalues):
    order = np.argsort(pvalues)
    m = len(pvalues)
    adj = np.empty(m)
    running = 0.0
    for k, i in enumerate(order):
        running = max(running, min(1.0, (m - k) * pvalues[i]))
        adj[i] = running
    return adj


_lib = None


def _measure(task):
    """HV and IGD of one final population (runs in a worker process)."""
    global _lib
    libpath, path, prob, M, with_hv = task
    if _lib is None:
        _lib = ctypes.CDLL(libpath)
        _lib.kivb_hv.restype = ctypes.c_double
        _lib.kivb_hv.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
    F = read_rows(path)
    ref = np.ascontiguousarray(1.1 * fronts.nadir(prob, M))
    hv = float("nan")
    if with_hv:
        inside = np.ascontiguousarray(F[np.all(F < ref, axis=1)])
        hv = _lib.kivb_hv(inside.ctypes.data, len(inside), M, ref.ctypes.data) if len(inside) else 0.0
    return hv, fronts.igd(F, fronts.true_front(prob, M))


def main(argv):
    table, out, runs, libpath = argv[1], argv[2], int(argv[3]), argv[4]
    lines = [l.split() for l in open(table) if l.strip() and not l.startswith("#")]
    max_hv = int(os.environ.get("HV_MAX_OBJ", "10"))
    tasks, keys, done = [], [], {}
    for entry, peer, prob, nobj, psize, gens, wfile in (l[:7] for l in lines):
        M = int(nobj)
        sides = (
            ("ours", entry, os.path.join(out, "ours", "%s_%s_%02dD_R%%02d.pof" % (entry, prob, M))),
            ("peer", peer, os.path.join(out, "peers", "%s_%s_%02dD_R%%02d.txt" % (peer, prob, M))),
        )
        have = [r for r in range(1, runs + 1) if all(os.path.exists(path % r) for _, _, path in sides)]
        if len(have) < 2:
            sys.exit("%s %s %s %d: fewer than 2 runs on both sides" % (entry, peer, prob, M))
        if len(have) < runs:
            sys.stderr.write("warning: %s %s %s %d: %d of %d runs\n" % (entry, peer, prob, M, len(have), runs))
        done[(entry, peer, prob, M)] = have
        for side, name, path in sides:
            for r in have:
                tasks.append((libpath, path % r, prob, M, M <= max_hv))
                keys.append((entry, peer, prob, M, side, name, r))
    with multiprocessing.Pool(int(os.environ.get("JOBS", "6"))) as pool:
        measured = pool.map(_measure, tasks, chunksize=1)
    values = {}
    for key, (hv, igd) in zip(keys, measured):
        values[key] = (hv, igd)

    results = []
    csv = ["entry,problem,objectives,run,indicator,value"]
    seen = set()
    for entry, peer, prob, nobj, psize, gens, wfile in (l[:7] for l in lines):
        M = int(nobj)
        vals = {}
        have = done[(entry, peer, prob, M)]
        for side, name in (("ours", entry), ("peer", peer)):
            hvs = [values[(entry, peer, prob, M, side, name, r)][0] for r in have]
            igds = [values[(entry, peer, prob, M, side, name, r)][1] for r in have]
            if (name, prob, M) not in seen:
                for k, r in enumerate(have):
                    csv.append("%s,%s,%d,%d,HV,%.17g" % (name, prob, M, r, hvs[k]))
                    csv.append("%s,%s,%d,%d,IGD,%.17g" % (name, prob, M, r, igds[k]))
            seen.add((name, prob, M))
            vals[side] = (np.array(hvs), np.array(igds))
        results.append((entry, peer, prob, M, vals))

    pvals = []
    for entry, peer, prob, M, vals in results:
        for k in (0, 1):
            a, b = vals["ours"][k], vals["peer"][k]
            if np.isnan(a).any() or (np.all(a == a[0]) and np.all(b == a[0])):
                pvals.append(1.0)
            else:
                pvals.append(mannwhitneyu(a, b, alternative="two-sided").pvalue)
    adj = holm(np.array(pvals))

    counts = [len(done[r[:4]]) for r in results]
    partial = any(c != runs for c in counts)
    md = ["| entry | peer | problem | M | HV entry | HV peer | p HV | IGD entry | IGD peer | p IGD | HV | IGD |",
          "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    if partial:
        md = [md[0] + " runs |", md[1] + "---|"]
    for i, (entry, peer, prob, M, vals) in enumerate(results):
        cells = [entry, peer, prob, str(M)]
        verdicts = []
        for k, larger_better in ((0, True), (1, False)):
            a, b = np.median(vals["ours"][k]), np.median(vals["peer"][k])
            p = adj[2 * i + k]
            cells += ["%.4g" % a, "%.4g" % b, "%.2g" % p]
            if p >= 0.05 or np.isnan(a):
                verdicts.append("=")
            else:
                verdicts.append("+" if (a > b) == larger_better else "-")
        md.append("| " + " | ".join(cells + verdicts + ([str(counts[i])] if partial else [])) + " |")
    text = "\n".join(md) + "\n\np: two-sided Wilcoxon rank-sum, Holm-corrected over %d tests; " \
        "+/-: the entry significantly better/worse (0.05); medians of %s runs.\n" % (
            len(pvals), "the counted" if partial else "%d" % runs)
    with open(os.path.join(out, "comparison.md"), "w") as fh:
        fh.write(text)
    with open(os.path.join(out, "study.csv"), "w") as fh:
        fh.write("\n".join(csv) + "\n")
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
