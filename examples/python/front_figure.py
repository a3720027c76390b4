#!/usr/bin/python3
"""Fronts of WFG4 with two objectives, in one figure: random decision vectors
and their non-dominated ones, a short TARKU2 run, and the true Pareto front,
with each set's hypervolume and IGD in the legend.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/front_figure.py [out.png]

Needs matplotlib (Debian python3-matplotlib); the module itself does not.
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import kiv  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else "wfg4_fronts.png"

problem = kiv.Problem("WFG4", nobj=2, nvar=24, npos=4)
lo, hi = problem.bounds
F = problem.evaluate(lo + (hi - lo) * np.random.default_rng(1).random((5000, problem.nvar)))
front = F[kiv.nondominated(F)]
R = kiv.reference_front("WFG4", 2, 500, nvar=24, npos=4)
ref = [3.0, 5.0]

params = dict(nvar=24, nvar_wfg=24, nobj=2, npos=4, feval=20000, psize=100, plot=0, term="dumb", debug=1,
              pc=0.9, pm=-1, nc=20, nm=20, wfile=os.path.join(HERE, "..", "weights", "W02D_100.txt"),
              max_hist=5, epsilon=0.001, alpha=0.05)
(_, run), = kiv.run("TARKU2", "WFG4", params, seeds=[8465708132577848276], runs=1)


def label(name, P):
    return "%s: HV %.4f, IGD %.4f" % (name, kiv.hypervolume(P, ref), kiv.igd(P, R))


fig, ax = plt.subplots(figsize=(6.4, 5.2))
ax.scatter(F[:, 0], F[:, 1], s=3, c="0.8", label="5000 random points")
ax.plot(R[:, 0], R[:, 1], c="k", lw=1, label=label("true front", R))
ax.scatter(front[:, 0], front[:, 1], s=14, c="tab:blue", label=label("non-dominated of them", front))
ax.scatter(run[:, 0], run[:, 1], s=14, c="tab:red", marker="^", label=label("TARKU2, 20000 evaluations", run))
ax.set_xlabel("$f_1$")
ax.set_ylabel("$f_2$")
ax.set_title("WFG4, two objectives (reference point (3, 5))")
ax.legend(loc="lower left", fontsize=8)
fig.tight_layout()
fig.savefig(out, dpi=120)
print("wrote", out)
