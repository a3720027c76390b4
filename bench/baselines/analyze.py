#!/usr/bin/python3
"""Indicators and statistics of a comparison run by compare.sh.

    analyze.py table OUT runs libkivbench.so

HV (the toolkit's exact hypervolume, reference 1.1 x the true front's nadir,
points not better than it left out) and IGD (against true-front points) of
every final population; per table line the medians, the two-sided Wilcoxon
rank-sum p-value (Mann-Whitney U) and, Holm-corrected across all lines and
both indicators, a verdict: '+' the entry is significantly better, '-' worse,
'=' no significant difference at 0.05. Writes OUT/study.csv and
OUT/comparison.md (also printed).
"""
import ctypes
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


def main(argv):
    table, out, runs, libpath = argv[1], argv[2], int(argv[3]), argv[4]
    lib = ctypes.CDLL(libpath)
    lib.kivb_hv.restype = ctypes.c_double
    lib.kivb_hv.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_void_p]

    def hv(F, ref):
        F = np.ascontiguousarray(F[np.all(F < ref, axis=1)])
        if len(F) == 0:
            return 0.0
        return lib.kivb_hv(F.ctypes.data, len(F), F.shape[1], np.ascontiguousarray(ref).ctypes.data)

    lines = [l.split() for l in open(table) if l.strip() and not l.startswith("#")]
    results = []
    csv = ["entry,problem,objectives,run,indicator,value"]
    seen = set()
    skip_hv = int(os.environ.get("HV_MAX_OBJ", "10"))
    for entry, peer, prob, nobj, psize, gens, wfile in (l[:7] for l in lines):
        M = int(nobj)
        R = fronts.true_front(prob, M)
        ref = 1.1 * fronts.nadir(prob, M)
        vals = {}
        for side, name, path in (
            ("ours", entry, os.path.join(out, "ours", "%s_%s_%02dD_R%%02d.pof" % (entry, prob, M))),
            ("peer", peer, os.path.join(out, "peers", "%s_%s_%02dD_R%%02d.txt" % (peer, prob, M))),
        ):
            hvs, igds = [], []
            for r in range(1, runs + 1):
                F = read_rows(path % r)
                hvs.append(hv(F, ref) if M <= skip_hv else float("nan"))
                igds.append(fronts.igd(F, R))
                if (name, prob, M) not in seen:
                    csv.append("%s,%s,%d,%d,HV,%.17g" % (name, prob, M, r, hvs[-1]))
                    csv.append("%s,%s,%d,%d,IGD,%.17g" % (name, prob, M, r, igds[-1]))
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

    md = ["| entry | peer | problem | M | HV entry | HV peer | p HV | IGD entry | IGD peer | p IGD | HV | IGD |",
          "|---|---|---|---|---|---|---|---|---|---|---|---|"]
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
        md.append("| " + " | ".join(cells + verdicts) + " |")
    text = "\n".join(md) + "\n\np: two-sided Wilcoxon rank-sum, Holm-corrected over %d tests; " \
        "+/-: the entry significantly better/worse (0.05); medians of %d runs.\n" % (len(pvals), runs)
    with open(os.path.join(out, "comparison.md"), "w") as fh:
        fh.write(text)
    with open(os.path.join(out, "study.csv"), "w") as fh:
        fh.write("\n".join(csv) + "\n")
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
