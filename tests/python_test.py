"""The Python module against the C++ programs on the same files, DEAP's
hypervolume, the error cases, zero-copy input and kiv.run against optirun."""

import os
import re
import subprocess
import sys
import threading
import time
import tracemalloc
import warnings

import numpy as np
import pytest

import kiv

BIN = os.environ["KIV_BIN_DIR"]
SRC = os.environ["KIV_SOURCE_DIR"]


def prog(name, *args, cwd):
    done = subprocess.run([os.path.join(BIN, name), *map(str, args)], cwd=cwd, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


def sphere(n, m, seed):
    x = np.abs(np.random.default_rng(seed).normal(size=(n, m)))
    return x / np.linalg.norm(x, axis=1, keepdims=True)


# Problems: bit for bit the values mopeval writes (it prints %.17g).
@pytest.mark.parametrize("name,nobj,nvar,npos", [
    ("ZDT1", 2, 30, 0), ("ZDT4", 2, 10, 0), ("DTLZ1", 3, 0, 0), ("DTLZ7", 5, 0, 0), ("WFG1", 3, 24, 4),
    ("WFG9", 10, 24, 18), ("UF9", 3, 30, 0), ("KUR", 2, 3, 0), ("OKA2", 2, 3, 0),
])
def test_problem_values_equal_mopeval(tmp_path, name, nobj, nvar, npos):
    p = kiv.Problem(name, nobj=nobj, nvar=nvar, npos=npos)
    lo, hi = p.bounds
    X = lo + (hi - lo) * np.random.default_rng(7).random((50, p.nvar))
    kiv.write_matrix(tmp_path / "x.txt", X)
    (tmp_path / "p.txt").write_text("nvar = %d\nnvar_wfg = %d\nnobj = %d\nnpos = %d\n" % (nvar, nvar, nobj, npos))
    prog("mopeval", "p.txt", name, "x.txt", "f.txt", cwd=tmp_path)
    F = p.evaluate(X)
    assert F.shape == (50, p.nobj)
    assert np.array_equal(F, kiv.read_matrix(str(tmp_path / "f.txt")))
    assert p.evaluations == 50


# Constraint values: with constraints=True the pair (F, G), bit for bit mopeval's
# rows (objectives, then constraints); F alone otherwise, for every problem.
@pytest.mark.parametrize("name,nobj,ncon", [("CF6", 2, 2), ("C3-DTLZ1", 4, 4), ("CRE24", 2, 11), ("ZDT1", 2, 0)])
def test_constraint_values_equal_mopeval(tmp_path, name, nobj, ncon):
    p = kiv.Problem(name, nobj=nobj)
    assert p.ncon == ncon
    lo, hi = p.bounds
    X = lo + (hi - lo) * np.random.default_rng(5).random((20, p.nvar))
    kiv.write_matrix(tmp_path / "x.txt", X)
    (tmp_path / "p.txt").write_text("nvar = 0\nnobj = %d\nnpos = 0\n" % nobj)
    prog("mopeval", "p.txt", name, "x.txt", "f.txt", cwd=tmp_path)
    FG = kiv.read_matrix(str(tmp_path / "f.txt"))
    F, G = p.evaluate(X, constraints=True)
    assert F.shape == (20, nobj) and G.shape == (20, ncon)
    assert np.array_equal(np.hstack([F, G]), FG)
    assert np.array_equal(p.evaluate(X), F)
    assert p.evaluations == 40


# Indicators: the digits qualind prints ("%f") for the same run files.
def test_indicators_equal_qualind(tmp_path):
    runs = [sphere(60, 3, s) * 1.05 for s in range(3)]
    for r, F in enumerate(runs, 1):
        kiv.write_matrix(tmp_path / ("S_R%02d.pof" % r), F)
    R = sphere(200, 3, 99)
    kiv.write_matrix(tmp_path / "ref.txt", R)
    cases = [("HV", ["1.1", "1.1", "1.1"], lambda F: kiv.hypervolume(F, [1.1, 1.1, 1.1])),
             ("GD", ["2", "ref.txt"], lambda F: kiv.gd(F, R, p=2)),
             ("IGD", ["1", "ref.txt"], lambda F: kiv.igd(F, R)),
             ("IGD+", ["ref.txt"], lambda F: kiv.igd_plus(F, R)),
             ("DELTAP", ["2", "ref.txt"], lambda F: kiv.delta_p(F, R, p=2)),
             ("EPS+", ["ref.txt"], lambda F: kiv.epsilon_additive(F, R)),
             ("EPS*", ["ref.txt"], lambda F: kiv.epsilon_multiplicative(F, R))]
    for name, options, ours in cases:
        out = prog("qualind", name, "S", 3, *options, cwd=tmp_path).splitlines()
        lines = [l for l in out if l[:1].isdigit()]
        assert [l.split()[-1] for l in lines] == ["%f" % ours(F) for F in runs], name


# Epsilon: numpy's max-min-max over the same sets, and the refusal of values
# that are not positive by the multiplicative one.
def test_epsilon_indicators():
    rng = np.random.default_rng(5)
    A, R = rng.uniform(0.5, 2, size=(40, 4)), rng.uniform(0.5, 2, size=(25, 4))
    additive = (A[None, :, :] - R[:, None, :]).max(axis=2).min(axis=1).max()
    multiplicative = (A[None, :, :] / R[:, None, :]).max(axis=2).min(axis=1).max()
    assert kiv.epsilon_additive(A, R) == additive
    assert kiv.epsilon_multiplicative(A, R) == multiplicative
    assert kiv.epsilon_additive([[1, 3], [3, 1]], [[2, 2]]) == 1.0
    with pytest.raises(ValueError, match="takes positive values only; the reference set holds 0 in row 0, col 1"):
        kiv.epsilon_multiplicative(A[:, :2], [[1, 0]])


# SP and R2 as qualind prints them, and its result files as read_result reads them.
@pytest.mark.parametrize("indicator", ["SP", "R2"])
def test_spacing_and_r2_equal_qualind(tmp_path, indicator):
    runs = [sphere(40, 3, s) * 1.05 for s in range(2)]
    for r, F in enumerate(runs, 1):
        kiv.write_matrix(tmp_path / ("S_R%02d.pof" % r), F)
    W = kiv.weights(3, 6)
    kiv.write_matrix(tmp_path / "w.txt", W)
    options = ["w.txt"] if indicator == "R2" else []
    out = prog("qualind", indicator, "S", 2, *options, cwd=tmp_path).splitlines()
    ours = [kiv.r2(F, W) if indicator == "R2" else kiv.spacing(F) for F in runs]
    assert [l.split()[-1] for l in out if l[:1].isdigit()] == ["%f" % v for v in ours]
    assert np.allclose(kiv.read_result(str(tmp_path / "S"), indicator), ours, rtol=1e-6, atol=0)


def test_spacing_and_r2_by_hand():
    P = np.array([[1, 2], [2, 1]], dtype=float)
    W = np.array([[1, 0], [0, 1], [0.5, 0.5]])
    # Tchebycheff max_j w_j |a_j - z_j|, a zero weight counting as 1e-6.
    assert kiv.r2(P, W) == 1.0
    assert kiv.r2(P, W, ideal=[1, 1]) == pytest.approx((2e-6 + 0.5) / 3, rel=1e-15)
    assert kiv.r2(P, W, utility="weighted_sum") == pytest.approx((1 + 1 + 1.5) / 3)
    # Nearest Manhattan distances 1, 1, 2: standard deviation sqrt(1/3).
    assert kiv.spacing([[0, 0], [1, 0], [3, 0]]) == pytest.approx(np.sqrt(1 / 3), rel=1e-15)
    assert kiv.spacing([[0, 0], [1, 1], [2, 2]]) == 0.0
    assert kiv.spacing([[5, 5]]) == 0.0 and kiv.spacing(np.zeros((0, 2))) == 0.0


def test_r2_equals_its_formula_on_random_sets():
    rng = np.random.default_rng(8)
    A, W, z = rng.random((70, 4)), kiv.weights(4, 5), rng.random(4) - 0.5
    Ws = np.where(W == 0, 1e-6, W)
    u = (np.abs(A[None, :, :] - z) * Ws[:, None, :]).max(axis=2)
    assert kiv.r2(A, W, ideal=z) == pytest.approx(u.min(axis=1).mean(), rel=1e-13)


def test_result_and_summary_readers(tmp_path):
    runs = [sphere(30, 2, s) for s in range(4)]
    for r, F in enumerate(runs, 1):
        kiv.write_matrix(tmp_path / ("S_R%02d.pof" % r), F)
    prog("qualind", "hv", "S", 4, 1.1, 1.1, cwd=tmp_path)
    hv = kiv.read_result(str(tmp_path / "S"), "HV")
    assert hv.shape == (4,) and hv.dtype == np.float64
    assert np.allclose(hv, [kiv.hypervolume(F, [1.1, 1.1]) for F in runs], rtol=1e-6, atol=0)  # written with %e
    # An interrupted experiment's summary: finished runs, then a partial line.
    (tmp_path / "E.sum").write_text("#Run|Feval|Fitness|Time (s)\n1 3000 0.000000e+00 1.250000\n"
                                    "2 3000 0.000000e+00 0.750000\n3 30")
    s = kiv.read_summary(str(tmp_path / "E"))
    assert s["run"].tolist() == [1, 2] and s["feval"].tolist() == [3000, 3000] and s["time"].tolist() == [1.25, 0.75]
    assert len(kiv.read_summary(str(tmp_path / "E.sum"))) == 2
    (tmp_path / "B.sum").write_text("#Run|Feval|Fitness|Time (s)\n1 3000 x 1.0\n")
    with pytest.raises(ValueError, match="line 2: not a summary line"):
        kiv.read_summary(str(tmp_path / "B"))
    with pytest.raises(ValueError, match="unknown indicator"):
        kiv.read_result(str(tmp_path / "S"), "HVX")
    with pytest.raises(OSError, match="Error to open file"):
        kiv.read_result(str(tmp_path / "S"), "igd")


def test_hypervolume_equals_deap():
    hv = pytest.importorskip("deap.tools._hypervolume.hv")
    rng = np.random.default_rng(3)
    for m, n in [(2, 50), (3, 200), (4, 100), (5, 60), (6, 30)]:
        P = rng.random((n, m))
        ref = np.full(m, 1.1)
        ours, theirs = kiv.hypervolume(P, ref), hv.hypervolume(P.copy(), ref)
        assert ours == pytest.approx(theirs, rel=1e-12, abs=0), (m, n)


def test_sorting_and_contributions_by_hand():
    P = np.array([[1, 3], [2, 2], [3, 1], [2, 3], [3, 3], [2, 2]], dtype=float)
    assert kiv.nondominated_ranks(P).tolist() == [0, 0, 0, 1, 2, 0]
    assert kiv.nondominated(P).tolist() == [True, True, True, False, False, True]
    c = kiv.hv_contributions(P[:3], [4, 4])
    assert c.tolist() == [1.0, 1.0, 1.0]
    assert kiv.hypervolume(P[:3], [4, 4]) == 6.0


# Extra keys as keyword arguments or as keys={...}, reaching the problem as a
# parameter file's keys reach mopeval.
def test_keys_as_keyword_arguments(tmp_path):
    p = kiv.Problem("KNAPSACK", knapsack_seed=3)
    X = (np.random.default_rng(2).random((20, p.nvar)) < 0.3).astype(float)
    F = p.evaluate(X)
    del p
    assert np.array_equal(F, kiv.Problem("KNAPSACK", keys={"knapsack_seed": 3}).evaluate(X))
    kiv.write_matrix(tmp_path / "x.txt", X)
    (tmp_path / "p.txt").write_text("nobj = 0\nnvar = 0\nnpos = 0\nknapsack_seed = 3\n")
    prog("mopeval", "p.txt", "KNAPSACK", "x.txt", "f.txt", cwd=tmp_path)
    assert np.array_equal(F, kiv.read_matrix(str(tmp_path / "f.txt")))
    front = kiv.reference_front("WFG4", 3, 40, nvar=24, npos=4)
    assert np.array_equal(front, kiv.reference_front("WFG4", 3, 40, npos=4, nvar_wfg=24))
    assert np.array_equal(front, kiv.reference_front("WFG4", 3, 40, npos=4, keys={"nvar_wfg": 24}))


# Each KNAPSACK problem holds its own instance: two live side by side, and
# deleting one leaves the other's values as they were.
def test_knapsack_problems_live_side_by_side():
    X = (np.random.default_rng(4).random((10, 250)) < 0.4).astype(float)
    alone3 = kiv.Problem("KNAPSACK", knapsack_seed=3).evaluate(X)
    alone4 = kiv.Problem("KNAPSACK", knapsack_seed=4).evaluate(X)
    assert not np.array_equal(alone3, alone4)
    p = kiv.Problem("KNAPSACK", knapsack_seed=3)
    q = kiv.Problem("knapsack", knapsack_seed=4)
    assert np.array_equal(p.evaluate(X), alone3)
    assert np.array_equal(q.evaluate(X), alone4)
    del p
    assert np.array_equal(q.evaluate(X), alone4)


def test_weights_and_reference_fronts_equal_the_programs(tmp_path):
    prog("weightgen", 10, 3, 2, "w.txt", cwd=tmp_path)
    assert np.array_equal(kiv.weights(10, 3, inner=2), kiv.read_matrix(str(tmp_path / "w.txt")))
    prog("refront", "DTLZ2", 3, 120, "r.txt", cwd=tmp_path)
    R = kiv.reference_front("DTLZ2", 3, 120)
    assert np.array_equal(R, kiv.read_matrix(str(tmp_path / "r.txt")))
    assert np.allclose(np.linalg.norm(R, axis=1), 1)


def test_inputs_are_used_in_place_or_converted_once():
    big = np.random.default_rng(5).random((1_000_000, 3))  # 24 MB
    tracemalloc.start()
    kiv.nondominated(big[:1000])
    tracemalloc.reset_peak()
    kiv.hypervolume(big, [2, 2, 2])
    _, peak = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    assert peak < big.nbytes / 10  # no copy of the points
    # Other layouts and real dtypes give the same values.
    P = sphere(100, 3, 1)
    v = kiv.hypervolume(P, [1.1] * 3)
    assert kiv.hypervolume(np.asfortranarray(P), [1.1] * 3) == v
    assert kiv.hypervolume(P.astype(np.float32), [1.1] * 3) == kiv.hypervolume(P.astype(np.float32).astype(float), [1.1] * 3)
    assert kiv.hypervolume([[1, 2], [2, 1]], (3, 3)) == 3.0
    # Integers a double holds exactly are taken, at the edge too.
    big = np.array([[-2**53, 1], [2**53, 0]])
    assert kiv.nondominated(big).tolist() == kiv.nondominated(big.astype(float)).tolist()
    # NaN rows of a set are left out; only the reference point must be finite.
    assert kiv.hypervolume([[1, 2], [np.nan, 0], [2, 1]], [3, 3]) == 3.0


@pytest.mark.parametrize("call,error,text", [
    (lambda: kiv.hypervolume(np.zeros((2, 3)), [1, 1]), ValueError, "ref must have 3 values"),
    (lambda: kiv.hypervolume(np.zeros(3), [1, 1, 1]), ValueError, "2 dimensions"),
    (lambda: kiv.hypervolume(np.zeros((2, 2), complex), [1, 1]), ValueError, "would lose information"),
    (lambda: kiv.hypervolume(np.array([[2**60, 1]]), [1, 1]), ValueError, "cannot represent exactly"),
    (lambda: kiv.hypervolume([["a", "b"]], [1, 1]), ValueError, "real numbers"),
    (lambda: kiv.igd(np.zeros((2, 3)), np.zeros((4, 2))), ValueError, "reference_set must have 3 columns"),
    (lambda: kiv.gd(np.zeros((2, 2)), np.zeros((4, 2)), p=0), ValueError, "p must be a positive"),
    (lambda: kiv.Problem("WFG4", nobj=3, nvar=24, npos=4).evaluate(np.zeros((2, 5))), ValueError,
     "X must have 24 columns"),
    (lambda: kiv.Problem("NOPROBLEM", nobj=3), ValueError, "Error, unknown function NOPROBLEM."),
    (lambda: kiv.Problem("WFG4", nobj=3, nvar=24, npos=5), ValueError, "npos"),
    (lambda: kiv.Problem("ZDT1", nobj=2, keys={"a=b": 1}), ValueError, "unknown key a=b for ZDT1"),
    (lambda: kiv.Problem("KNAPSACK", keys={"knapsack_seed": "1\nnobj = 3"}), ValueError, "invalid key or value"),
    (lambda: kiv.reference_front("DTLZ5", 5, 100), ValueError, "Error"),
    (lambda: kiv.weights(1, 3), ValueError, "nobj must be at least 2"),
    (lambda: kiv.read_matrix("/nonexistent/file"), OSError, "Error to open file /nonexistent/file"),
    (lambda: kiv.run("TARKU2", "DTLZ2", {"output": "x"}, [1], 1), ValueError, "sets output itself"),
    (lambda: kiv.run("TARKU2", "DTLZ2", {"feval": "1\nseed = /etc/passwd"}, [1], 1), ValueError, "invalid value"),
    (lambda: kiv.run("-h", "DTLZ2", {}, [1], 1), ValueError, "invalid algorithm"),
    (lambda: kiv.hypervolume(np.zeros((3, 0)), []), ValueError, "at least one column"),
    (lambda: kiv.hypervolume(np.broadcast_to(np.zeros(1000), (10**6, 1000)), np.ones(1000)), ValueError,
     "more than this machine's memory"),
    (lambda: kiv.hypervolume(None, [1]), ValueError, "real numbers"),
    (lambda: kiv.igd(np.zeros((0, 2)), np.zeros((4, 2))), ValueError, "points must have at least one row"),
    (lambda: kiv.r2(np.zeros((2, 3)), np.ones((4, 2))), ValueError, "weights must have 3 columns"),
    (lambda: kiv.r2(np.zeros((2, 2)), np.ones((4, 2)), ideal=[0]), ValueError, "ideal must have 2 values"),
    (lambda: kiv.r2(np.zeros((2, 2)), np.ones((0, 2))), ValueError, "weights must have at least one row"),
    (lambda: kiv.r2(np.zeros((2, 2)), np.ones((1, 2)), utility="nope"), ValueError, "Error, unknown function nope."),
    (lambda: kiv.Problem("ZDT1", nobj=2, nvar=2**31 - 1), ValueError, "nvar must be at most 1000000"),
    (lambda: kiv.Problem("ZDT1", nobj=2, keys={"nvar": "2 147483647"}), ValueError, "nvar must be at most"),
    (lambda: kiv.Problem("DTLZ2", nobj=2**40), ValueError, "nobj is out of range"),
    (lambda: kiv.Problem("ZDT1\0x", nobj=2), ValueError, "NUL"),
    (lambda: kiv.Problem("ZDT1", nobj=2).evaluate(np.zeros(30)), ValueError, "2 dimensions"),
    (lambda: kiv.reference_front("DTLZ2", 3, 10**6), ValueError, "npoints must be between 1 and"),
    (lambda: kiv.weights(10**5, 1), ValueError, "too many weight vectors"),
    (lambda: kiv.weights(3, 2**40), ValueError, "divisions is out of range"),
    (lambda: kiv.read_matrix("a\0b"), ValueError, "NUL"),
    (lambda: kiv.read_matrix("/"), ValueError, "Error, missing head /."),
    # Point arguments must be finite (point sets may hold NaN rows).
    (lambda: kiv.hypervolume(np.ones((2, 2)), [np.inf, 3]), ValueError,
     "invalid ref value inf at index 0 (a finite number is expected)"),
    (lambda: kiv.hypervolume(np.ones((2, 2)), [3, -np.inf]), ValueError, "invalid ref value -inf at index 1"),
    (lambda: kiv.hypervolume(np.ones((2, 2)), [3, np.nan]), ValueError, "invalid ref value nan at index 1"),
    (lambda: kiv.hv_contributions(np.ones((2, 2)), [np.nan, 3]), ValueError, "invalid ref value nan"),
    (lambda: kiv.r2(np.ones((2, 2)), np.ones((1, 2)), ideal=[0, np.inf]), ValueError, "invalid ideal value inf"),
    # Dtypes a double cannot hold exactly.
    (lambda: kiv.hypervolume(np.ones((2, 2), np.longdouble), [3, 3]), ValueError, "would lose information"),
    (lambda: kiv.igd(np.ones((2, 2)), np.ones((2, 2), np.clongdouble)), ValueError, "would lose information"),
    (lambda: kiv.hypervolume(np.ones((2, 2), object), [3, 3]), ValueError, "would lose information"),
    (lambda: kiv.hypervolume(np.array([[-2**63, 0]]), [1, 1]), ValueError, "cannot represent exactly"),
    (lambda: kiv.hypervolume(np.array([[2**64 - 1, 0]], np.uint64), [1, 1]), ValueError, "cannot represent exactly"),
    (lambda: kiv.hypervolume(np.ones((2, 2)), np.ones(2, np.longdouble)), ValueError, "would lose information"),
    (lambda: kiv.Problem("ZDT1", nobj=2).evaluate(np.ones((1, 30), np.longdouble)), ValueError, "would lose"),
    (lambda: kiv.write_matrix(os.devnull, np.ones((2, 2), complex)), ValueError, "would lose information"),
    (lambda: kiv.write_matrix(os.devnull, np.ones(2)), ValueError, "matrix must have 2 dimensions"),
    # Counts: a bool is no count, nor is a negative or fractional number.
    (lambda: kiv.Problem("DTLZ2", nobj=True), ValueError, "nobj must be a whole number, not True"),
    (lambda: kiv.Problem("DTLZ2", nvar=-1), ValueError, "nvar must be at least 0, not -1"),
    (lambda: kiv.Problem("DTLZ2", nobj=3.0), TypeError, "nobj must be a whole number, not float"),
    (lambda: kiv.Problem("DTLZ2", nobj=2**70), ValueError, "nobj is out of range"),
    (lambda: kiv.reference_front("DTLZ2", 3, True), ValueError, "n must be a whole number, not True"),
    (lambda: kiv.reference_front("DTLZ2", 3, 0), ValueError, "n must be at least 1"),
    (lambda: kiv.weights(3, False), ValueError, "divisions must be a whole number, not False"),
    (lambda: kiv.weights(3, np.True_), ValueError, "divisions must be a whole number, not True"),
    (lambda: kiv.weights(3, 2, inner=True), ValueError, "inner must be a whole number"),
    (lambda: kiv.run("TARKU2", "DTLZ2", {}, [1], True), ValueError, "runs must be a whole number, not True"),
    (lambda: kiv.run("TARKU2", "DTLZ2", {}, [np.True_], 1), ValueError, "a seed must be a whole number, not True"),
    (lambda: kiv.run("TARKU2", "DTLZ2", {}, [1], 0), ValueError, "runs must be at least 1"),
    (lambda: kiv.run("TARKU2", "DTLZ2", {}, [1.5], 1), TypeError, "a seed must be a whole number, not float"),
    (lambda: kiv.run("TARKU2", "DTLZ2", {}, [2**63], 1), ValueError, "a seed must be less than 2**63"),
    (lambda: kiv.read_run("x", True), ValueError, "run must be a whole number"),
    # Keys: only those the problem (or its front) reads, each once.
    (lambda: kiv.Problem("KNAPSACK", knapsack_seeds=3), ValueError,
     "unknown key knapsack_seeds for KNAPSACK (its keys: nvar, nvar_wfg, nobj, npos, knapsack_weights"),
    (lambda: kiv.Problem("ZDT1", keys={"feval": 100}), ValueError, "unknown key feval for ZDT1"),
    (lambda: kiv.Problem("KNAPSACK", keys={"knapsack_seed": 3}, knapsack_seed=4), ValueError, "given twice"),
    (lambda: kiv.Problem("ZDT1", keys={1: 2}), TypeError, "a key must be a str"),
    (lambda: kiv.reference_front("WFG4", 3, 10, npos=4, knapsack_seed=1), ValueError,
     "unknown key knapsack_seed for the reference front of WFG4 (its keys: nvar, nvar_wfg, npos)"),
    (lambda: kiv.reference_front("WFG4", 3, 10, keys={"nobj": 3}), ValueError, "unknown key nobj"),
    (lambda: kiv.Problem("KNAPSACK", knapsack_weights="/nonexistent/w"), OSError, "Error to open file /nonexistent/w"),
])
def test_bad_input_raises_with_the_toolkits_message(call, error, text):
    with pytest.raises(error) as e:
        call()
    assert text in str(e.value)


def tarku2_params():
    return dict(nvar=0, nobj=3, npos=0, feval=3000, psize=92, plot=0, term="dumb", debug=1, pc=0.9, pm=-1, nc=20,
                nm=20, wfile=os.path.join(SRC, "examples/weights/W03D_91.txt"), max_hist=5, epsilon=0.001, alpha=0.05)


def test_run_equals_optirun(tmp_path):
    params = tarku2_params()
    seeds = [12345, 678, 9]
    got = kiv.run("TARKU2", "DTLZ2", params, seeds, 3)
    (tmp_path / "res").mkdir()
    lines = ["output = res", "seed = seeds.txt"] + ["%s = %s" % kv for kv in params.items()]
    (tmp_path / "params.txt").write_text("\n".join(lines) + "\n")
    (tmp_path / "seeds.txt").write_text("".join("%d\n" % s for s in seeds))
    prog("optirun", "TARKU2", "params.txt", "DTLZ2", 3, cwd=tmp_path)
    for r, (X, F) in enumerate(got, 1):
        base = tmp_path / "res" / ("TARKU2_DTLZ2_03D_R%02d" % r)
        assert np.array_equal(X, kiv.read_matrix(str(base) + ".pos"))
        assert np.array_equal(F, kiv.read_matrix(str(base) + ".pof"))
    with pytest.raises(ValueError, match="Error"):
        kiv.run("TARKU2", "DTLZ2", dict(params, psize=7), seeds, 1)


# A minimal run gives only the stopping condition, psize and the algorithm's
# own keys: the problem sizes and the driver keys default, to the run files
# of the explicit keys; a value the caller gives wins over its default.
def test_run_defaults_the_driver_keys(tmp_path):
    own = dict(feval=400, psize=20, pc=0.9, pm=-1, nc=20, nm=20)
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # and no key is unknown
        (X, F), = kiv.run("NSGA2", "ZDT1", own, [7], 1)
    explicit = dict(own, nvar=0, nobj=0, npos=0, plot=0, term="dumb", debug=0)
    (X2, F2), = kiv.run("NSGA2", "ZDT1", explicit, [7], 1)
    assert np.array_equal(X, X2) and np.array_equal(F, F2) and X.shape == (20, 30)
    (X3, F3), = kiv.run("NSGA2", "DTLZ2", dict(own, nobj=4), [7], 1)
    assert F3.shape == (20, 4)


# optirun's refusals as the README sorts them, and its warnings passed on.
def test_run_errors_and_warnings():
    params = dict(tarku2_params(), feval=200)
    with pytest.raises(OSError, match="Error to open file /nonexistent/w.txt"):
        kiv.run("TARKU2", "DTLZ2", dict(params, wfile="/nonexistent/w.txt"), [1], 1)
    with pytest.warns(kiv.OptirunWarning, match=r"^Warning, unknown key psizes in params.txt.$"):
        (X, F), = kiv.run("TARKU2", "DTLZ2", dict(params, psizes=3), [1], 1)
    assert F.shape == (92, 3)
    # A misspelled stop key fails the run; its warning says why.
    misspelled = {("fevals" if k == "feval" else k): v for k, v in params.items()}
    with pytest.warns(kiv.OptirunWarning, match="unknown key fevals"), pytest.raises(ValueError):
        kiv.run("TARKU2", "DTLZ2", misspelled, [1], 1)


# The package's namespace is its API: no standard module under its own name,
# and every public name is one __all__ lists (or the summary dtype).
def test_namespace_is_the_api():
    for name in ("np", "os", "subprocess", "shutil", "tempfile", "warnings", "operator", "collections"):
        assert not hasattr(kiv, name), name
    public = {n for n in dir(kiv) if not n.startswith("_")}
    assert public - set(kiv.__all__) == {"SUMMARY_DTYPE", "HISTORY_CHECKPOINTS"}


# run() takes the kind of optirun's error from its category, not its text: a
# file optirun cannot create is an OSError whatever the message says, a value
# it refuses a ValueError.
def test_run_sorts_errors_by_category(tmp_path):
    params = dict(tarku2_params(), feval=200)
    (tmp_path / "file").write_text("")
    with pytest.raises(OSError, match="Error"):
        kiv.run("TARKU2", "DTLZ2", dict(params, wfile=str(tmp_path / "file" / "w.txt")), [1], 1)
    with pytest.raises(ValueError, match="Error"):
        kiv.run("TARKU2", "DTLZ2", dict(params, wfile=str(tmp_path / "file")), [1], 1)


def test_nothing_is_printed_unless_asked(capfd):
    kiv.Problem("ZDT4", nobj=2, nvar=10)
    kiv.Problem("WFG3", nobj=3, nvar=24, npos=4)
    kiv.reference_front("WFG4", 3, 20, nvar=24, npos=4)
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def registry_names():
    with open(os.path.join(SRC, "benchmark", "benchmark.cpp")) as f:
        return re.findall(r'^\s*\{"([A-Z][A-Z0-9_]*)", ', f.read(), re.M)


# Any decision vector, in the bounds or not, finite or not, gives objective
# values (NaN where the formula meets one), never a crash.
def test_every_problem_takes_any_row():
    names = registry_names()
    assert len(names) > 40
    for name in names:
        for args in (dict(nobj=3), dict(nobj=2), dict(nobj=3, nvar=24, npos=4)):
            try:
                p = kiv.Problem(name, **args)
                break
            except ValueError:
                continue
        else:
            pytest.fail("no configuration of " + name)
        lo, hi = p.bounds
        X = np.vstack([np.full(p.nvar, np.nan), np.full(p.nvar, np.inf), np.full(p.nvar, -np.inf), lo - 1e6, hi + 1e6,
                       (lo + hi) / 2])
        F = p.evaluate(X)
        assert F.shape == (6, p.nobj), name
        assert np.isfinite(F[-1]).all(), name


# The module is used from threads: each thread's results are the serial ones.
def test_threads_get_the_serial_results():
    p = kiv.Problem("WFG4", nobj=3, nvar=24, npos=4)
    lo, hi = p.bounds
    Xs = [lo + (hi - lo) * np.random.default_rng(s).random((3000, p.nvar)) for s in range(6)]
    Ps = [sphere(400 + 50 * s, 3 + s % 3, s) for s in range(6)]
    want = [(p.evaluate(X), kiv.hypervolume(P, np.full(P.shape[1], 1.1))) for X, P in zip(Xs, Ps)]
    got = [None] * 6

    def work(i):
        got[i] = (p.evaluate(Xs[i]), kiv.hypervolume(Ps[i], np.full(Ps[i].shape[1], 1.1)))

    threads = [threading.Thread(target=work, args=(i,)) for i in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (F, hv), (G, hv2) in zip(want, got):
        assert np.array_equal(F, G) and hv == hv2


# read_trace: optirun's blocks, the last the .pof's rows; constraint columns
# split off by hand; a damaged file refused with its line.
def test_read_trace(tmp_path):
    params = dict(nvar=0, nobj=2, npos=0, output="res", seed="seeds.txt", feval=1000, psize=20, plot=0, term="dumb",
                  debug=0, pc=0.9, pm=-1, nc=20, nm=20, trace=6)
    (tmp_path / "res").mkdir()
    (tmp_path / "p.txt").write_text("".join("%s = %s\n" % kv for kv in params.items()))
    (tmp_path / "seeds.txt").write_text("5\n")
    prog("optirun", "NSGA2", "p.txt", "ZDT1", 1, cwd=tmp_path)
    path = str(tmp_path / "res" / "NSGA2_ZDT1_02D_R01.trace")
    evaluations, F = kiv.read_trace(path)
    assert evaluations.dtype == np.int64 and evaluations[0] == 20 and evaluations[-1] == 1000 and len(F) == 6
    assert np.all(np.diff(evaluations) > 0) and all(f.shape == (20, 2) for f in F)
    assert np.array_equal(F[-1], kiv.read_matrix(str(tmp_path / "res" / "NSGA2_ZDT1_02D_R01.pof")))
    _, _, G = kiv.read_trace(path, constraints=True)
    assert all(g.shape == (20, 0) for g in G)

    text = ("# trace objectives 2 constraints 1\n# evaluations 4\n# 2 3\n1 2 -0.5 \n3 4 0.25 \n"
            "# evaluations 8\n# 1 3\n5 6 0 \n")
    (tmp_path / "c.trace").write_text(text)
    evaluations, F, G = kiv.read_trace(str(tmp_path / "c.trace"), constraints=True)
    assert evaluations.tolist() == [4, 8]
    assert [f.tolist() for f in F] == [[[1, 2], [3, 4]], [[5, 6]]]
    assert [g.tolist() for g in G] == [[[-0.5], [0.25]], [[0]]]
    for bad, message in [
        ("# 2 3\n1 2 3\n", "line 1: not a trace file"),
        (text[: text.index("3 4")], "ends inside a block"),
        (text.replace("# 2 3", "# 2 2", 1), "line 3: 2 columns"),
        (text.replace("3 4 0.25", "3 4"), "line 5: a row of 2 numbers, not 3"),
        (text.replace("5 6 0", "5 six 0"), "line 8: a row that is not numbers"),
        (text.replace("# evaluations 8", "evaluations 8"), "line 6: expected a block"),
        (text + "\n", "does not end after its last block"),
    ]:
        (tmp_path / "bad.trace").write_text(bad)
        with pytest.raises(ValueError, match=message):
            kiv.read_trace(str(tmp_path / "bad.trace"))


# read_study: study.csv as arrays (and a DataFrame with pandas), each
# experiment's run and trace files and its state as its manifest shows it.
def test_read_study(tmp_path):
    (tmp_path / "seeds.txt").write_text("3\n4\n")
    (tmp_path / "n2.txt").write_text("nvar = 0\nnobj = 2\nnpos = 0\npsize = 20\nplot = 0\nterm = dumb\ndebug = 0\n"
                                     "pc = 0.9\npm = -1\nnc = 20\nnm = 20\n")
    (tmp_path / "s.txt").write_text("output = out\nruns = 2\nseed = seeds.txt\nentry = a NSGA2 n2.txt\n"
                                    "entry = b SMSEMOA n2.txt\nproblems = ZDT1\nobjectives = 2\nfeval.2 = 400\n"
                                    "indicators = IGD\nreference = refront\nrefront_points = 100\ntrace = 3\n")
    subprocess.run([os.path.join(BIN, "optistudy"), "s.txt"], cwd=tmp_path, capture_output=True, check=True)
    study = kiv.read_study(str(tmp_path / "out"))
    table = study["table"]
    with open(tmp_path / "out" / "study.csv") as f:
        rows = [line.rstrip("\n").split(",") for line in f][1:]
    assert table["entry"].tolist() == [r[0] for r in rows] == ["a", "a", "b", "b"]
    assert table["objectives"].dtype == np.int64 and table["run"].tolist() == [1, 2, 1, 2]
    assert table["indicator"].tolist() == ["IGD"] * 4
    assert table["value"].tolist() == [float(r[5]) for r in rows]
    ref = kiv.reference_front("ZDT1", 2, 100)
    pof = str(tmp_path / "out" / "experiments" / "a" / "ZDT1_02D" / "NSGA2_ZDT1_02D_R01.pof")
    assert table["value"][0] == pytest.approx(kiv.igd(kiv.read_matrix(pof), ref), rel=1e-12)
    try:
        import pandas  # noqa: F401
        assert study["frame"]["value"].tolist() == table["value"].tolist()
        assert list(study["frame"].columns) == ["entry", "problem", "objectives", "run", "indicator", "value"]
        assert study["trace_frame"]["evaluations"].tolist() == study["trace_table"]["evaluations"].tolist()
    except ImportError:
        assert study["frame"] is None and study["trace_frame"] is None
    # Each indicator at each checkpoint, the last the final value.
    traced = study["trace_table"]
    assert traced["evaluations"].dtype == np.int64 and len(traced["value"]) == 4 * 3
    assert traced["evaluations"][:3].tolist() == [20, 100, 400]  # 20 sqrt(400 / 20) = 89.4, then a generation
    assert traced["value"][2::3].tolist() == table["value"].tolist()

    a, b = study["experiments"]
    assert (a["label"], a["problem"], a["objectives"], a["algorithm"]) == ("a", "ZDT1", 2, "NSGA2")
    assert (b["label"], b["algorithm"], b["state"], b["reason"]) == ("b", "SMSEMOA", "finished", "")
    assert a["runs"] == [(os.path.join(a["directory"], "NSGA2_ZDT1_02D_R%02d.%s" % (r, "pos")), p)
                         for r, p in ((1, pof), (2, pof.replace("R01", "R02")))]
    here = a["directory"]
    assert a["traces"] == [os.path.join(here, "NSGA2_ZDT1_02D_R%02d.trace" % r) for r in (1, 2)]
    assert a["state"] == "finished"
    E, F = kiv.read_trace(a["traces"][1])
    assert np.array_equal(F[-1], kiv.read_matrix(a["runs"][1][1]))

    def state():
        e = kiv.read_study(str(tmp_path / "out"))["experiments"][0]
        return e["state"], e["reason"]
    trace = open(a["traces"][0]).read()
    os.remove(a["traces"][0])
    assert state() == ("pending", "its run file NSGA2_ZDT1_02D_R01.trace is missing")
    with open(a["traces"][0], "w") as f:
        f.write(trace)
    assert state() == ("finished", "")
    # A constraint file beside the runs is one it did not make, as optistudy judges it.
    stray = os.path.join(here, "NSGA2_ZDT1_02D_R01.pcv")
    with open(stray, "w") as f:
        f.write("# 1 1\n0\n")
    assert state() == ("pending", "a run file NSGA2_ZDT1_02D_R01.pcv that it did not make is in its directory")
    os.remove(stray)
    with open(a["runs"][1][1], "a") as f:
        f.write(" ")
    assert state() == ("pending", "its run file NSGA2_ZDT1_02D_R02.pof differs from the manifest")
    with open(os.path.join(here, "params.txt"), "a") as f:
        f.write("# edited\n")
    assert state() == ("changed", "parameter file changed since it finished")
    os.remove(os.path.join(here, "manifest.txt"))
    assert state() == ("pending", "no manifest")
    # A study that has not run yet: empty columns, no experiment.
    empty = kiv.read_study(str(tmp_path / "nothing"))
    assert empty["experiments"] == [] and all(len(v) == 0 for v in empty["table"].values())
    assert empty["table"]["value"].dtype == np.float64
# --- kiv.minimize: in-process runs on registry problems and Python functions ---

W3 = os.path.join(SRC, "examples/weights/W03D_91.txt")
NSGA3_KEYS = dict(feval=1840, psize=92, pc=1.0, pm=-1, nc=30, nm=20, wfile=W3)


def matrix_text(a):
    # A run file as optirun writes it: "# rows cols", then each value with %e.
    return "# %d %d\n" % a.shape + "".join("".join("%e " % v for v in row) + "\n" for row in a)


# The result is optirun's run 1 for a seed file of the seed's line, to the
# byte; a negative seed is that line too (the generator takes it modulo 2^64).
@pytest.mark.parametrize("algorithm,problem,nobj,keys,seed", [
    ("NSGA3", "DTLZ2", 3, NSGA3_KEYS, 12345),
    ("TARKU2", "DTLZ2", 3, {k: v for k, v in tarku2_params().items() if k not in ("nvar", "nobj", "npos", "plot",
                                                                                 "term", "debug")}, -1),
    ("NSGA2", "ZDT1", 2, dict(feval=800, psize=20, pc=0.9, pm=-1, nc=20, nm=20), 7),
    ("NSGA2", "CF6", 2, dict(feval=800, psize=20, pc=0.9, pm=-1, nc=20, nm=20), 11),
])
def test_minimize_equals_optirun_run_files(tmp_path, algorithm, problem, nobj, keys, seed):
    r = kiv.minimize(kiv.Problem(problem, nobj=nobj), algorithm, seed=seed, **keys)
    (tmp_path / "res").mkdir()
    lines = ["output = res", "seed = seeds.txt", "nobj = %d" % nobj, "nvar = 0", "npos = 0", "plot = 0",
             "term = dumb", "debug = 0"] + ["%s = %s" % kv for kv in keys.items()]
    (tmp_path / "params.txt").write_text("\n".join(lines) + "\n")
    (tmp_path / "seeds.txt").write_text("%d\n" % seed)
    prog("optirun", algorithm, "params.txt", problem, 1, cwd=tmp_path)
    base = tmp_path / "res" / ("%s_%s_%02dD_R01" % (algorithm, problem, nobj))
    assert (tmp_path / (str(base) + ".pos")).read_text() == matrix_text(r.X)
    assert (tmp_path / (str(base) + ".pof")).read_text() == matrix_text(r.F)
    pcv = tmp_path / (str(base) + ".pcv")
    if r.G.shape[1] > 0:
        assert pcv.read_text() == matrix_text(r.G)
    else:
        assert not pcv.exists()
    assert r.evaluations == kiv.read_summary(str(base)[:-4])["feval"][0]
    assert r.G.shape == (keys["psize"], kiv.Problem(problem, nobj=nobj).ncon) and r.seed == seed


class CountingCalls:
    """A problem object with evaluate(X) only, counting its calls and rows."""

    def __init__(self, p):
        self.p, self.nobj, self.ncon, self.bounds, self.calls = p, p.nobj, p.ncon, p.bounds, []

    def evaluate(self, X):
        self.calls.append(X.shape)
        return self.p.evaluate(X, constraints=True) if self.ncon else self.p.evaluate(X)


# A Python problem evaluating the registry's own values gives the registry
# problem's run, in every form it may take, with or without constraints; a
# vectorised one is called once per generation's batch.
@pytest.mark.parametrize("name,nobj,algorithm,keys", [
    ("DTLZ2", 3, "NSGA3", NSGA3_KEYS),
    ("ZDT1", 2, "NSGA2", dict(feval=400, psize=20, pc=0.9, pm=-1, nc=20, nm=20)),
    ("CF6", 2, "NSGA2", dict(feval=400, psize=20, pc=0.9, pm=-1, nc=20, nm=20)),
])
def test_python_problems_give_the_registry_run(name, nobj, algorithm, keys):
    p = kiv.Problem(name, nobj=nobj)
    want = kiv.minimize(p, algorithm, seed=3, **keys)
    lo, hi = p.bounds
    counting = CountingCalls(p)
    if p.ncon:
        forms = [kiv.Problem.from_function(lambda X: p.evaluate(X, constraints=True), nobj, lo, hi, ncon=p.ncon),
                 kiv.Problem.from_function(lambda x: tuple(a[0] for a in p.evaluate(x[None], constraints=True)),
                                           nobj, lo, hi, ncon=p.ncon, vectorized=False)]
    else:
        forms = [kiv.Problem.from_function(p.evaluate, nobj, lo, hi),
                 kiv.Problem.from_function(lambda X: (p.evaluate(X), None), nobj, lo, hi),
                 kiv.Problem.from_function(lambda x: p.evaluate(x[None])[0], nobj, lo, hi, vectorized=False)]
    forms.append(counting)
    for q in forms:
        got = kiv.minimize(q, algorithm, seed=3, **keys)
        for a, b in ((got.X, want.X), (got.F, want.F), (got.G, want.G)):
            assert np.array_equal(a, b)
        assert (got.evaluations, got.generations) == (want.evaluations, want.generations)
    assert counting.calls == [(keys["psize"], p.nvar)] * (want.generations + 1)


# A per-row function's (f, g) pairs make the (F, G) of the rows, and a
# constrained run returns the final population's constraint values with it.
def test_per_row_constraints_and_a_constrained_run():
    p = kiv.Problem("CF6", nobj=2)
    lo, hi = p.bounds
    X = lo + (hi - lo) * np.random.default_rng(2).random((30, p.nvar))
    q = kiv.Problem.from_function(lambda x: tuple(a[0] for a in p.evaluate(x[None], constraints=True)), 2, lo, hi,
                                  ncon=p.ncon, vectorized=False)
    for got, want in zip(q.evaluate(X), p.evaluate(X, constraints=True)):
        assert np.array_equal(got, want)
    r = kiv.minimize(q, "NSGA2", feval=400, psize=20, pc=0.9, pm=-1, nc=20, nm=20)
    assert r.G.shape == (20, p.ncon)
    for x, f, g in zip(r.X, r.F, r.G):
        want_f, want_g = p.evaluate(x[None], constraints=True)
        assert np.array_equal(f, want_f[0]) and np.array_equal(g, want_g[0])


# kiv.run gives (X, F, G) per run for a constrained problem, G the .pcv that
# optirun writes for the same seeds; read_run reads it with constraints=True.
def test_run_returns_the_constraint_values(tmp_path):
    params = dict(feval=600, psize=20, pc=0.9, pm=-1, nc=20, nm=20)
    got = kiv.run("NSGA2", "C1-DTLZ1", dict(params, nobj=3), [4, 5], 2)
    (tmp_path / "res").mkdir()
    lines = ["output = res", "seed = seeds.txt", "nvar = 0", "nobj = 3", "npos = 0", "plot = 0", "term = dumb",
             "debug = 0"] + ["%s = %s" % kv for kv in params.items()]
    (tmp_path / "params.txt").write_text("\n".join(lines) + "\n")
    (tmp_path / "seeds.txt").write_text("4\n5\n")
    prog("optirun", "NSGA2", "params.txt", "C1-DTLZ1", 2, cwd=tmp_path)
    for r, run in enumerate(got, 1):
        X, F, G = run
        base = str(tmp_path / "res" / ("NSGA2_C1-DTLZ1_03D_R%02d" % r))
        assert np.array_equal(G, kiv.read_matrix(base + ".pcv"))
        assert G.shape == (20, 1)
        for got_part, want in zip((X, F, G), kiv.read_run(base[: -len("_R01")], r, constraints=True)):
            assert np.array_equal(got_part, want)
    assert len(kiv.run("NSGA2", "DTLZ2", dict(params, nobj=3), [4], 1)[0]) == 2


# The callback sees every generation (copies of the population) and a truthy
# value ends the run there; the history keeps at most K checkpoints in
# increasing evaluations, the final population last.
def test_callback_stops_and_history_is_bounded():
    p = kiv.Problem("DTLZ2", nobj=3)
    seen = []

    def stop_at_five(generation, evaluations, X, F):
        seen.append((generation, evaluations, X.shape, F.copy()))
        X[:] = -1  # a copy: the run does not see it
        return "stop" if generation == 5 else None

    r = kiv.minimize(p, "NSGA3", seed=1, callback=stop_at_five, history=True, **dict(NSGA3_KEYS, feval=10 ** 6))
    assert [s[:3] for s in seen] == [(g, 92 * (g + 1), (92, 12)) for g in range(1, 6)]
    assert r.generations == 5 and r.evaluations == 552 and np.array_equal(r.F, seen[-1][3])
    assert np.all(r.X >= 0) and np.array_equal(r.F, p.evaluate(r.X))
    for K in (1, 3, kiv.HISTORY_CHECKPOINTS):
        h = kiv.minimize(p, "NSGA3", seed=1, history=K, **dict(NSGA3_KEYS, feval=92 * 200)).history
        evaluations = [c.evaluations for c in h]
        assert len(h) == K
        assert evaluations == sorted(set(evaluations)) and evaluations[-1] == 92 * 200
        assert all(c.F.shape == (92, 3) and c.G.shape == (92, 0) for c in h)
    assert evaluations[0] == 184 and h[-1].generation == 199
    # A time stop spaces them by seconds: still K, the final population last.
    timed = kiv.minimize(p, "NSGA3", seed=1, history=4, **dict(NSGA3_KEYS, feval=-1, time=1))
    assert len(timed.history) == 4 and timed.history[-1].evaluations == timed.evaluations
    assert [c.generation for c in timed.history] == sorted({c.generation for c in timed.history})
    assert kiv.minimize(p, "NSGA3", seed=1, **NSGA3_KEYS).history is None


class Failure(Exception):
    pass


def three_columns(n, bad):
    return lambda X: bad if len(X) == n else np.zeros((len(X), 3))


# What the user's code raises comes back as it was raised; what it returns
# in the wrong shape or type is a ValueError naming the shape expected; the
# run stops cleanly (the next one is the same as a fresh one).
@pytest.mark.parametrize("function,ncon,vectorized,callback,error,text", [
    (lambda X: (_ for _ in ()).throw(Failure("from f")), 0, True, None, Failure, "from f"),
    (lambda X: np.zeros((len(X), 3)), 0, True, lambda g, e, X, F: 1 / 0, ZeroDivisionError, "division"),
    (lambda X: np.zeros((len(X), 2)), 0, True, None, ValueError, "shape (92, 3), not (92, 2)"),
    (lambda X: np.zeros(len(X) * 3), 0, True, None, ValueError, "shape (92, 3), not (276,)"),
    (lambda X: np.zeros((len(X), 3), complex), 0, True, None, ValueError, "not of dtype complex128"),
    (lambda X: None, 0, True, None, ValueError, "shape (92, 3), not of dtype object"),
    (lambda X: np.full((len(X), 3), 2 ** 60), 0, True, None, ValueError, "F holds integers that a double cannot"),
    (lambda X: (np.zeros((len(X), 3)), np.zeros((len(X), 2))), 0, True, None, ValueError,
     "G returned by the problem must be a real array of shape (92, 0), not (92, 2)"),
    (lambda X: np.zeros((len(X), 3)), 1, True, None, ValueError, "must return (F, G)"),
    (lambda X: (np.zeros((len(X), 3)), np.zeros((len(X), 2))), 1, True, None, ValueError,
     "G returned by the problem must be a real array of shape (92, 1), not (92, 2)"),
    (lambda x: (np.zeros(3), np.zeros(2)), 1, False, None, ValueError, "g returned by the function for a row"),
    (lambda x: np.zeros(2), 0, False, None, ValueError, "shape (3,), not (2,)"),
])
def test_errors_of_the_users_code(function, ncon, vectorized, callback, error, text):
    q = kiv.Problem.from_function(function, 3, np.zeros(12), np.ones(12), ncon=ncon, vectorized=vectorized)
    with pytest.raises(error) as e:
        kiv.minimize(q, "NSGA3", seed=1, callback=callback, **NSGA3_KEYS)
    assert text in str(e.value)
    p = kiv.Problem("DTLZ2", nobj=3)
    fresh = kiv.minimize(p, "NSGA3", seed=1, **NSGA3_KEYS)
    assert np.array_equal(kiv.minimize(kiv.Problem.from_function(p.evaluate, 3, *p.bounds), "NSGA3", seed=1,
                                       **NSGA3_KEYS).F, fresh.F)


def test_the_same_exception_object_propagates_and_nothing_is_kept():
    raised = Failure("mine")

    def f(X):
        if len(X) < 92:
            return np.zeros((len(X), 3))
        raise raised

    q = kiv.Problem.from_function(f, 3, np.zeros(12), np.ones(12))
    with pytest.raises(Failure) as e:
        kiv.minimize(q, "NSGA3", seed=1, **NSGA3_KEYS)
    assert e.value is raised
    # The run's arrays and references go with it: repeated failures hold nothing.
    del e
    raised.__traceback__ = None
    before = sys.getrefcount(f), sys.getrefcount(raised)
    tracemalloc.start()
    for _ in range(50):
        try:
            kiv.minimize(q, "NSGA3", seed=1, **NSGA3_KEYS)
        except Failure:
            pass
        raised.__traceback__ = None
    size, _ = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    assert (sys.getrefcount(f), sys.getrefcount(raised)) == before and size < 100000


@pytest.mark.parametrize("call,error,text", [
    (lambda q: kiv.minimize(q, "NSGA3", threads=2, **NSGA3_KEYS), ValueError, "thread_safe=True"),
    (lambda q: kiv.minimize(q, "NSGA3", nobj=3, **NSGA3_KEYS), ValueError, "takes nobj from the problem"),
    (lambda q: kiv.minimize(q, "NSGA9", **NSGA3_KEYS), ValueError, "unknown MOEA NSGA9"),
    (lambda q: kiv.minimize(q, "NSGA3", fevals=10, **NSGA3_KEYS), ValueError, "unknown key fevals"),
    (lambda q: kiv.minimize(q, "NSGA3", seed=2 ** 63, **NSGA3_KEYS), ValueError, "less than 2**63"),
    (lambda q: kiv.minimize(q, "NSGA3", history=0, **NSGA3_KEYS), ValueError, "history must be at least 1"),
    (lambda q: kiv.minimize(object(), "NSGA3", **NSGA3_KEYS), TypeError, "evaluate(X) method"),
    (lambda q: kiv.Problem.from_function(len, 3, [0, 1], [1]), ValueError, "one value per variable"),
    (lambda q: kiv.Problem.from_function(len, 3, [0, 1], [1, 0]), ValueError, "bound 1 is not a finite interval"),
])
def test_minimize_refusals(call, error, text):
    q = kiv.Problem.from_function(lambda X: np.zeros((len(X), 3)), 3, np.zeros(12), np.ones(12))
    with pytest.raises(error) as e:
        call(q)
    assert text in str(e.value)


# threads = N gives the serial run: built-in problems always, Python ones
# declared thread-safe (each share of the batch is one call).
def test_minimize_threads_give_the_serial_run():
    p = kiv.Problem("WFG4", nobj=3, nvar=24, npos=4)
    serial = kiv.minimize(p, "NSGA3", seed=5, **NSGA3_KEYS)
    assert np.array_equal(kiv.minimize(p, "NSGA3", seed=5, threads=4, **NSGA3_KEYS).F, serial.F)
    q = CountingCalls(p)
    q.thread_safe = True
    assert np.array_equal(kiv.minimize(q, "NSGA3", seed=5, threads=2, **NSGA3_KEYS).F, serial.F)
    assert sorted(set(q.calls)) == [(46, 24)]


# A built-in problem runs with the GIL released: another thread keeps running
# Python code during the run, never waiting for long (it would wait for the
# whole run otherwise).
def test_builtin_runs_release_the_gil():
    p = kiv.Problem("DTLZ2", nobj=3)
    started, done = threading.Event(), threading.Event()
    times = []

    def work():
        times.append(time.perf_counter())
        started.set()
        kiv.minimize(p, "NSGA3", seed=1, **dict(NSGA3_KEYS, feval=92 * 5000))
        times.append(time.perf_counter())
        done.set()

    t = threading.Thread(target=work)
    t.start()
    started.wait()
    longest, last = 0.0, times[0]
    while not done.is_set():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    t.join()
    assert longest < (times[1] - times[0]) / 2


# NaN objectives reach the algorithm as they are, and its own rule applies:
# SMSEMOA removes a member with a NaN objective before any other, so the
# population's NaN rows only go (the children that are NaN go at once).
def test_nan_objectives_follow_the_algorithms_rule():
    zdt1 = kiv.Problem("ZDT1")

    def f(X):
        F = zdt1.evaluate(X)
        F[X[:, 1] > 0.5, 1] = np.nan
        return F

    nan_rows = []
    q = kiv.Problem.from_function(f, 2, *zdt1.bounds)
    r = kiv.minimize(q, "SMSEMOA", seed=4, feval=400, psize=20, pc=0.9, pm=-1, nc=20, nm=20,
                     callback=lambda g, e, X, F: nan_rows.append(np.isnan(F).any(axis=1).sum()))
    assert nan_rows[0] > 0 and nan_rows == sorted(nan_rows, reverse=True) and nan_rows[-1] == 0
    assert not np.isnan(r.F).any()
