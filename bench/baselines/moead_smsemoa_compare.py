#!/usr/bin/python3
"""MOEAD and SMSEMOA against their peers, side by side at equal budgets.

  MOEAD (variant de)  vs pagmo2's moead (the DE variant of Li and Zhang 2009)
  SMSEMOA             vs NSGA3 when optirun has it, else TARKU2 and pagmo2's nsga2

Every entry optimizes this toolkit's own problem functions (pagmo through
bench/baselines/pagmo_moead.cpp). MOEAD runs on DTLZ1-4 and WFG1-9 at 3
objectives (30 000 evaluations) and on DTLZ1-4 at 5 and 10 (the NSGA-III
paper's generations); SMSEMOA at 3 only. The weight sets: the toolkit's
shipped 91 and 210 lattices, which pagmo's moead makes as its grid, at 3 and 5
objectives; at 10, where no lattice has the 275 vectors of the shipped
two-layer set, pagmo's low-discrepancy set of 275, written by pagmo_moead and
given to the toolkit's MOEAD as its wfile, so that both sides decompose alike. HV is measured by qualind at 1.1 times the
nadir of the true front; IGD (mean distance from each true-front point to the
nearest found point) against the true-front points of fronts.py, the same
as compare.sh. Two-sided Wilcoxon rank-sum tests (Mann-Whitney U),
Holm-corrected over every test of the table.

  bench/baselines/moead_smsemoa_compare.py [--build build] [--runs 30] [--jobs 6] [--out DIR]
      [--objectives 3,5,10] [--quick]

Needs a build with pagmo found (build/bench/pagmo_moead). Debian packages:
cmake g++ libpagmo-dev python3-numpy python3-scipy.
"""
import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy.stats import mannwhitneyu

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fronts  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DTLZ = ["DTLZ1", "DTLZ2", "DTLZ3", "DTLZ4"]
WFG = ["WFG%d" % i for i in range(1, 10)]
WEIGHTS = {3: "W03D_91.txt", 5: "W05D_210.txt", 10: "W10D_275.txt"}
# NSGA-III paper generations at 5 and 10 objectives (MOEA/D evaluates N per generation).
GENS = {5: {"DTLZ1": 600, "DTLZ2": 350, "DTLZ3": 1000, "DTLZ4": 1000},
        10: {"DTLZ1": 1000, "DTLZ2": 750, "DTLZ3": 1500, "DTLZ4": 2000}}
PAGMO_WEIGHTS = {3: "grid", 5: "grid", 10: "low-discrepancy"}


def weight_count(m):
    with open(os.path.join(ROOT, "examples", "weights", WEIGHTS[m])) as fp:
        return int(fp.readline().split()[1])


def read_matrix(path):
    with open(path) as fp:
        rows = [list(map(float, line.split())) for line in fp if line.strip() and not line.startswith("#")]
    return np.array(rows)


def write_matrix(path, a):
    with open(path, "w") as fp:
        fp.write("# %d %d\n" % a.shape)
        for r in a:
            fp.write(" ".join("%.12e" % v for v in r) + "\n")


def true_front(args, problem, m):
    f = fronts.true_front(problem, m)
    write_matrix(os.path.join(args.out, "front_%s_%d.txt" % (problem, m)), f)
    return f


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), r.stdout[-2000:]))
    return r.stdout


def pagmo_weights(args, m):
    """pagmo's own weight set where it is not the toolkit's lattice (10 objectives), for MOEAD too."""
    path = os.path.join(args.out, "W%02dD_pagmo_%d.txt" % (m, weight_count(m)))
    if not os.path.exists(path):
        run([os.path.join(args.build, "bench", "pagmo_moead"), "weights", str(m), str(weight_count(m)),
             PAGMO_WEIGHTS[m], path], args.out)
    return path


def params(args, m, entry, feval, nvar_hint=None):
    common = ["nvar = 0", "nvar_wfg = 0", "nobj = %d" % m, "npos = 0", "output = res", "seed = seeds.txt",
              "feval = %d" % feval, "plot = 0", "term = dumb", "debug = 0"]
    w = os.path.join(ROOT, "examples", "weights", WEIGHTS[m])
    n = weight_count(m)
    if entry == "MOEAD":
        if PAGMO_WEIGHTS[m] != "grid":
            w = pagmo_weights(args, m)
        return common + ["psize = %d" % n, "wfile = " + w, "variant = de", "neighbours = 20",
                         "scalarizing = tchebycheff", "cr = 1", "f = 0.5", "delta = 0.9", "nr = 2", "pm = -1",
                         "nm = 20"]
    if entry == "SMSEMOA":
        # The shipped example's variation (README: mutation index 5).
        return common + ["psize = 92", "pc = 1", "pm = -1", "nc = 20", "nm = 5"]
    if entry == "NSGA3":
        return common + ["psize = 92", "wfile = " + w, "pc = 1", "pm = -1", "nc = 30", "nm = 20"]
    return common + ["psize = 92", "pc = 0.9", "pm = -1", "nc = 20", "nm = 20", "wfile = " + w, "max_hist = 5",
                     "epsilon = 0.001", "alpha = 0.05"]


def job_optirun(args, entry, problem, m, feval):
    d = os.path.join(args.out, "%s_%s_%d" % (entry, problem, m))
    os.makedirs(os.path.join(d, "res"), exist_ok=True)
    with open(os.path.join(d, "p.txt"), "w") as fp:
        fp.write("\n".join(params(args, m, entry, feval)) + "\n")
    with open(os.path.join(d, "seeds.txt"), "w") as fp:
        fp.write("".join("%d\n" % (1000 + r) for r in range(args.runs)))
    run([os.path.join(args.build, "bin", "optirun"), entry, "p.txt", problem, str(args.runs)], d)
    return [os.path.join(d, "res", "%s_%s_%02dD_R%02d.pof" % (entry, problem, m, r + 1)) for r in range(args.runs)]


def job_pagmo(args, alg, problem, m, pop, feval, r):
    d = os.path.join(args.out, "pagmo_%s_%s_%d" % (alg, problem, m))
    os.makedirs(d, exist_ok=True)
    f = os.path.join(d, "R%02d.pof" % (r + 1))
    run([os.path.join(args.build, "bench", "pagmo_moead"), alg, problem, str(m), str(pop), str(feval),
         str(1000 + r), f, PAGMO_WEIGHTS[m]], d)
    return f


def hv(args, f, ref):
    out = run([os.path.join(args.build, "bin", "qualind"), "HV", f, "1"] + ["%.17g" % v for v in ref], args.out)
    return float(out.split()[-1])


def holm(ps):
    order = sorted(range(len(ps)), key=lambda i: ps[i])
    adj, run_max = [0.0] * len(ps), 0.0
    for k, i in enumerate(order):
        run_max = max(run_max, min(1.0, (len(ps) - k) * ps[i]))
        adj[i] = run_max
    return adj


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--out", default=None, help="work directory (default: BUILD/baselines_moead_smsemoa)")
    ap.add_argument("--objectives", default="3,5,10", help="objective counts of the MOEAD rows (3 adds SMSEMOA's)")
    ap.add_argument("--quick", action="store_true", help="DTLZ only at 3 objectives")
    args = ap.parse_args()
    counts = [int(v) for v in args.objectives.split(",")]
    if any(m not in WEIGHTS for m in counts):
        sys.exit("objective counts: %s" % ", ".join(str(m) for m in sorted(WEIGHTS)))
    args.build = os.path.abspath(args.build)
    args.out = os.path.abspath(args.out or os.path.join(args.build, "baselines_moead_smsemoa"))
    os.makedirs(args.out, exist_ok=True)

    probe = subprocess.run([os.path.join(args.build, "bin", "optirun")], stdout=subprocess.PIPE, text=True).stdout
    has_nsga3 = "NSGA3" in probe or os.path.exists(os.path.join(ROOT, "algorithms", "nsga3.h"))
    base = "NSGA3" if has_nsga3 else "TARKU2"

    problems3 = DTLZ if args.quick else DTLZ + WFG
    cases = [(p, m) for m in counts for p in (problems3 if m == 3 else [] if args.quick else DTLZ)]
    # The costliest first: the many-objective runs, the slow SMSEMOA.
    cases.sort(key=lambda c: -c[1])
    # (row, entry, peer, problem, m): a pair of sides each computed by jobs.
    pairs, jobs = [], {}
    for m in counts:
        if PAGMO_WEIGHTS[m] != "grid":
            pagmo_weights(args, m)
    with ThreadPoolExecutor(args.jobs) as ex:
        for p, m in cases:
            n = weight_count(m)
            fe = 30000 if m == 3 else GENS[m][p] * n
            if m == 3:
                jobs[("SMSEMOA", p, m)] = [ex.submit(job_optirun, args, "SMSEMOA", p, m, 30000)]
            jobs[("MOEAD", p, m)] = [ex.submit(job_optirun, args, "MOEAD", p, m, fe)]
            jobs[("pagmo-moead", p, m)] = [ex.submit(job_pagmo, args, "moead", p, m, n, fe, r) for r in range(args.runs)]
            pairs.append(("MOEAD", "pagmo-moead", p, m))
            if m == 3:
                jobs[(base, p, m)] = [ex.submit(job_optirun, args, base, p, m, 30000)]
                jobs[("pagmo-nsga2", p, m)] = [ex.submit(job_pagmo, args, "nsga2", p, m, 92, 30000, r)
                                               for r in range(args.runs)]
                pairs.append(("SMSEMOA", base, p, m))
                pairs.append(("SMSEMOA", "pagmo-nsga2", p, m))
        files = {}
        for k, fs in jobs.items():
            got = [f.result() for f in fs]
            files[k] = got[0] if len(got) == 1 and isinstance(got[0], list) else got

        # HV (exact, costly at 10 objectives) on the same pool; IGD here.
        values, pending = {}, {}
        for p, m in cases:
            front = true_front(args, p, m)
            ref = 1.1 * fronts.nadir(p, m)
            for k, fs in files.items():
                if k[1] != p or k[2] != m:
                    continue
                pending[k] = [ex.submit(hv, args, f, ref) for f in fs]
                values[k] = np.array([fronts.igd(read_matrix(f), front) for f in fs])
        values = {k: (np.array([h.result() for h in pending[k]]), values[k]) for k in pending}

    def wilcoxon(a, b):
        if np.all(a == a[0]) and np.all(b == a[0]):
            return 1.0
        return mannwhitneyu(a, b, alternative="two-sided").pvalue

    rows, ps = [], []
    for a, b, p, m in pairs:
        (ha, ia), (hb, ib) = values[(a, p, m)], values[(b, p, m)]
        ph = wilcoxon(ha, hb)
        pi = wilcoxon(ia, ib)
        rows.append((a, b, p, m, np.median(ha), np.median(hb), ph, np.median(ia), np.median(ib), pi))
        ps += [ph, pi]
    adj = holm(ps)
    lines = ["| entry | peer | problem | M | HV entry | HV peer | p (Holm) | IGD entry | IGD peer | p (Holm) |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for k, (a, b, p, m, ha, hb, ph, ia, ib, pi) in enumerate(rows):
        def mark(pv, better):
            return "%.2g%s" % (pv, (" +" if better else " -") if pv < 0.05 else "")
        lines.append("| %s | %s | %s | %d | %.6g | %.6g | %s | %.4g | %.4g | %s |" % (
            a, b, p, m, ha, hb, mark(adj[2 * k], ha > hb), ia, ib, mark(adj[2 * k + 1], ia < ib)))
    table = "\n".join(lines)
    print(table)
    print("\n+/-: the entry is significantly better/worse than the peer (Holm-corrected p < 0.05).")
    with open(os.path.join(args.out, "table.md"), "w") as fp:
        fp.write(table + "\n")
    with open(os.path.join(args.out, "values.csv"), "w") as fp:
        fp.write("entry,problem,objectives,run,indicator,value\n")
        for (e, p, m), (h, i) in sorted(values.items()):
            for r in range(len(h)):
                fp.write("%s,%s,%d,%d,HV,%.17g\n%s,%s,%d,%d,IGD,%.17g\n" % (e, p, m, r + 1, h[r], e, p, m, r + 1, i[r]))


if __name__ == "__main__":
    main()
