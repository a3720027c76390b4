"""True Pareto fronts of DTLZ1-4 and WFG1-9 as point sets, and the reference
points of the hypervolume (1.1 times the front's nadir), for the comparison."""
import itertools
import math

import numpy as np


def lattice(m, h):
    """Every vector of m components i/h summing to 1."""
    pts = []
    for c in itertools.combinations(range(h + m - 1), m - 1):
        parts = np.diff((-1,) + c + (h + m - 1,)) - 1
        pts.append(parts / h)
    return np.array(pts, dtype=float)


def default_divisions(m):
    # At least m divisions: with fewer, every lattice point has a zero objective,
    # so the sample holds only faces of the front and none of its inside (5
    # divisions at 10 objectives reach no point with more than 5 non-zero
    # objectives, and an IGD on them rewards sets pulled towards the edges).
    return max({2: 200, 3: 30, 4: 14, 5: 10, 6: 8, 7: 7}.get(m, 4), m)


def nondominated(F):
    keep = np.ones(len(F), dtype=bool)
    for i in range(len(F)):
        if not keep[i]:
            continue
        dom = np.all(F <= F[i], axis=1) & np.any(F < F[i], axis=1)
        if dom.any():
            keep[i] = False
    return F[keep]


def wfg_shape(kind, x, M):
    """The WFG shape functions h_1..h_M for position vectors x (rows, M-1 columns)."""
    n = len(x)
    h = np.ones((n, M))
    hp = x * math.pi / 2
    for m in range(1, M + 1):
        if kind in ("convex", "concave", "linear"):
            v = np.ones(n)
            for i in range(1, M - m + 1):
                xi = x[:, i - 1]
                v = v * {"convex": 1 - np.cos(xi * math.pi / 2), "concave": np.sin(xi * math.pi / 2), "linear": xi}[kind]
            if m > 1:
                xi = x[:, M - m]
                v = v * {"convex": 1 - np.sin(xi * math.pi / 2), "concave": np.cos(xi * math.pi / 2), "linear": 1 - xi}[kind]
            h[:, m - 1] = v
    del hp
    return h


def wfg_front(p, M):
    S = 2.0 * np.arange(1, M + 1)
    if p in ("WFG4", "WFG5", "WFG6", "WFG7", "WFG8", "WFG9"):
        d = lattice(M, default_divisions(M))
        return d / np.linalg.norm(d, axis=1)[:, None] * S
    g = 60 if M == 3 else 8
    axes = [np.linspace(0, 1, g + 1)] * (M - 1)
    x = np.array(list(itertools.product(*axes)), dtype=float)
    if p == "WFG3":
        x = np.column_stack([np.linspace(0, 1, 1001)] + [np.full(1001, 0.5)] * (M - 2))
        h = wfg_shape("linear", x, M)
    elif p == "WFG1":
        h = wfg_shape("convex", x, M)
        x1 = x[:, 0]
        h[:, M - 1] = 1 - x1 - np.cos(10 * math.pi * x1 + math.pi / 2) / (10 * math.pi)
    elif p == "WFG2":
        h = wfg_shape("convex", x, M)
        x1 = x[:, 0]
        h[:, M - 1] = 1 - x1 * np.cos(5 * x1 * math.pi) ** 2
    else:
        raise ValueError(p)
    return nondominated(S * h)


def true_front(p, M):
    p = p.upper()
    if p == "DTLZ1":
        return 0.5 * lattice(M, default_divisions(M))
    if p in ("DTLZ2", "DTLZ3", "DTLZ4"):
        d = lattice(M, default_divisions(M))
        return d / np.linalg.norm(d, axis=1)[:, None]
    if p.startswith("WFG"):
        return wfg_front(p, M)
    raise ValueError("no true front for " + p)


def nadir(p, M):
    p = p.upper()
    if p == "DTLZ1":
        return np.full(M, 0.5)
    if p.startswith("DTLZ"):
        return np.ones(M)
    return 2.0 * np.arange(1, M + 1)


def igd(F, R):
    """Mean distance of the reference points R to their nearest point of F."""
    d = np.full(len(R), np.inf)
    # Blocks of F of some 4 million differences each: 92 378 true-front points
    # at 10 objectives would take 470 MB at once per 64 rows.
    step = max(1, 4000000 // max(1, R.size))
    for i in range(0, len(F), step):
        block = F[i:i + step]
        dist = np.sqrt(((R[:, None, :] - block[None, :, :]) ** 2).sum(axis=2))
        d = np.minimum(d, dist.min(axis=1))
    return float(d.mean())
