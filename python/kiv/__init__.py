"""kiv: exact many-objective indicators, the toolkit's benchmark problems and
reproducible runs of its algorithms, on numpy arrays.

    >>> import numpy as np, kiv
    >>> p = kiv.Problem("WFG4", nobj=3, nvar=24, npos=4)
    >>> F = p.evaluate(np.random.default_rng(1).random((1000, p.nvar)))
    >>> front = F[kiv.nondominated(F)]
    >>> kiv.hypervolume(front, [2.2, 4.4, 6.6]), kiv.igd(front, kiv.reference_front("WFG4", 3, 500, nvar=24, npos=4))

kiv.minimize runs an algorithm in-process on a registry problem or on your
own function (Problem.from_function):

    >>> def f(X):
    ...     return np.column_stack([X[:, 0], 1 - np.sqrt(X[:, 0]) + X[:, 1:].sum(axis=1)])
    >>> r = kiv.minimize(kiv.Problem.from_function(f, 2, [0] * 5, [1] * 5), "NSGA2", seed=1,
    ...                  feval=4000, psize=40, pc=0.9, pm=-1, nc=20, nm=20)
    >>> r.F.shape, r.evaluations

Arrays are (n, m) float64 in C order; such arrays are used in place, other
real arrays (integers, float32) are converted once; long double, complex and
object arrays are refused rather than rounded. Errors of the toolkit raise
ValueError (OSError for files); optirun's warnings in run() become
OptirunWarning; nothing is printed unless set_verbose(True).
"""

# The standard modules under private names: the package's namespace is its API.
import collections as _collections
import csv as _csv
import hashlib as _hashlib
import operator as _operator
import os as _os
import re as _re
import shutil as _shutil
import subprocess as _subprocess
import tempfile as _tempfile
import warnings as _warnings

import numpy as _np

from ._core import (  # noqa: F401
    _indicators,
    _minimize,
    _real_array,
    Problem,
    __version__,
    delta_p,
    epsilon_additive,
    epsilon_multiplicative,
    gd,
    hv_contributions,
    hypervolume,
    igd,
    igd_plus,
    nondominated,
    nondominated_ranks,
    r2,
    read_matrix,
    reference_front,
    set_verbose,
    spacing,
    weights,
)

__all__ = [
    "Checkpoint", "FunctionProblem", "MinimizeResult", "OptirunWarning", "Problem", "delta_p", "epsilon_additive",
    "epsilon_multiplicative", "gd", "hv_contributions", "hypervolume", "igd", "igd_plus", "minimize", "nondominated",
    "nondominated_ranks", "optirun_path", "r2", "read_matrix", "read_result", "read_run", "read_study", "read_summary",
    "read_trace", "reference_front", "run", "set_verbose", "spacing", "weights", "write_matrix",
]

_HERE = _os.path.dirname(_os.path.abspath(__file__))


class OptirunWarning(UserWarning):
    """A warning optirun printed during run() (e.g. "Warning, unknown key fevals in params.txt.")."""


def _count(value, what, least):
    """A whole-number argument: an int or numpy integer (not a bool, which is
    an int to Python but a mistake as a count), at least `least`."""
    if isinstance(value, (bool, _np.bool_)):
        raise ValueError("%s must be a whole number, not %r" % (what, value))
    try:
        value = _operator.index(value)
    except TypeError:
        raise TypeError("%s must be a whole number, not %s" % (what, type(value).__name__)) from None
    if value < least:
        raise ValueError("%s must be at least %d, not %d" % (what, least, value))
    return value


def optirun_path():
    """The optirun program that run() uses: the one shipped beside this module."""
    path = _os.path.join(_HERE, "bin", "optirun")
    if not _os.access(path, _os.X_OK):
        raise OSError("optirun is not installed beside the kiv module (expected %s)" % path)
    return path


def write_matrix(path, matrix, fmt="%.17g"):
    """Writes a matrix text file ("# rows cols" and the rows) that reads back exactly."""
    a = _real_array(matrix, "matrix", 2)
    with open(path, "w") as f:
        f.write("# %d %d\n" % a.shape)
        for row in a:
            f.write(" ".join(fmt % v for v in row) + "\n")


def read_run(prefix, run, constraints=False):
    """(X, F): the decision and objective matrices of run `run` of an experiment,
    read from PREFIX_RNN.pos and PREFIX_RNN.pof as optirun names them. With
    constraints=True, (X, F, G) with G the constraint values of PREFIX_RNN.pcv
    (one row per member, in the same order), of no columns when the run wrote
    no .pcv (an unconstrained problem)."""
    base = "%s_R%02d" % (prefix, _count(run, "run", 1))
    X, F = read_matrix(base + ".pos"), read_matrix(base + ".pof")
    if not constraints:
        return X, F
    G = read_matrix(base + ".pcv") if _os.path.exists(base + ".pcv") else _np.empty((F.shape[0], 0))
    if G.shape[0] != F.shape[0]:
        raise ValueError("%s.pcv has %d rows, %s.pof %d" % (base, G.shape[0], base, F.shape[0]))
    return X, F, G


# qualind's indicator names (upper case) and the suffixes of its result files.
_RESULT_SUFFIX = {name.upper(): suffix for name, suffix, _ in _indicators()}


def read_result(prefix, indicator):
    """The values of a series, one per run, from the result file PREFIX.<suffix>
    that qualind (or volcalc, for HV) writes: indicator is qualind's name
    (HV, GD, IGD, IGD+, DELTAP, SP, R2; any case). Returns a 1-D float64 array."""
    suffix = _RESULT_SUFFIX.get(str(indicator).upper())
    if suffix is None:
        raise ValueError("unknown indicator %r (one of %s)" % (indicator, ", ".join(_RESULT_SUFFIX)))
    path = "%s.%s" % (prefix, suffix)
    values = read_matrix(path)
    if values.shape[1] != 1:
        raise ValueError("%s has %d columns; a result file has one" % (path, values.shape[1]))
    return values[:, 0].copy()


SUMMARY_DTYPE = _np.dtype([("run", _np.int64), ("feval", _np.int64), ("fitness", _np.float64),
                           ("time", _np.float64)])


def read_summary(prefix):
    """The summary file PREFIX.sum of an experiment (PREFIX as in read_run; a
    path ending in .sum is taken as it is) (optirun's "#Run|Feval|Fitness|Time (s)"
    and one line per finished run) as a structured array with the fields run,
    feval, fitness and time (seconds). An experiment still running or
    interrupted gives the runs finished so far."""
    path = prefix if str(prefix).endswith(".sum") else "%s.sum" % prefix
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#"):
                continue
            if not line.endswith("\n"):
                break  # the line of a run still being written
            fields = line.split()
            if not fields:
                continue
            try:
                if len(fields) != 4:
                    raise ValueError
                rows.append((int(fields[0]), int(fields[1]), float(fields[2]), float(fields[3])))
            except ValueError:
                raise ValueError("%s, line %d: not a summary line (run feval fitness seconds): %r"
                                 % (path, number, line.rstrip("\n"))) from None
    return _np.array(rows, dtype=SUMMARY_DTYPE)


def read_trace(path, constraints=False):
    """The trace file optirun writes with `trace = K` (ALG_PROB_NND_RMM.trace):
    (evaluations, F), evaluations a (k,) int64 array of the blocks' evaluation
    counts and F a list of k (n, nobj) objective arrays, the population at each
    checkpoint. With constraints=True, (evaluations, F, G) with G the
    constraint values (n, ncon), of no columns for an unconstrained problem."""
    with open(path) as f:
        lines = f.read().split("\n")
    def bad(number, what):
        raise ValueError("%s, line %d: %s" % (path, number, what))
    head = _re.fullmatch(r"# trace objectives (\d+) constraints (\d+)", lines[0])
    if head is None:
        bad(1, "not a trace file (expected '# trace objectives M constraints C')")
    nobj, ncon = int(head.group(1)), int(head.group(2))
    evaluations, F, G = [], [], []
    i = 1
    while i < len(lines) and lines[i] != "":
        block = _re.fullmatch(r"# evaluations (\d+)", lines[i])
        shape = _re.fullmatch(r"# (\d+) (\d+)", lines[i + 1]) if i + 1 < len(lines) else None
        if block is None or shape is None:
            bad(i + 1, "expected a block ('# evaluations N', then '# rows cols')")
        rows, cols = int(shape.group(1)), int(shape.group(2))
        if cols != nobj + ncon:
            bad(i + 2, "%d columns, not objectives and constraints (%d)" % (cols, nobj + ncon))
        body = lines[i + 2: i + 2 + rows]
        if len(body) < rows or (i + 2 + rows == len(lines) and rows > 0):
            bad(len(lines), "the file ends inside a block")
        values = _np.empty((rows, cols), dtype=_np.float64)
        for r, line in enumerate(body):
            fields = line.split()
            if len(fields) != cols:
                bad(i + 3 + r, "a row of %d numbers, not %d" % (len(fields), cols))
            try:
                values[r] = [float(v) for v in fields]
            except ValueError:
                bad(i + 3 + r, "a row that is not numbers")
        evaluations.append(int(block.group(1)))
        F.append(values[:, :nobj].copy())
        G.append(values[:, nobj:].copy())
        i += 2 + rows
    if i != len(lines) - 1:
        bad(i + 1, "the file does not end after its last block")
    evaluations = _np.array(evaluations, dtype=_np.int64)
    return (evaluations, F, G) if constraints else (evaluations, F)


def _sha256(path):
    digest = _hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def _experiment_state(directory, names, prefix):
    """(state, reason) of an experiment as its files show it: "finished" when
    manifest.txt is whole and lists the run files there with their digests and
    no other run file lies beside them; "changed" when one of its input files
    (parameter, seed, weight file) differs from what it recorded; "pending"
    otherwise (not run, running, failed or cut short)."""
    path = _os.path.join(directory, "manifest.txt")
    if not _os.path.isfile(path):
        return "pending", "no manifest"
    with open(path) as f:
        lines = [line.rstrip("\n").split("\t") for line in f]
    if ["end"] not in lines:
        return "pending", "its manifest is damaged"
    changed = []
    for fields in lines:
        if fields[0] == "input" and len(fields) == 4 and fields[2]:
            file = _os.path.join(directory, fields[2])
            if _os.path.isfile(file) and _sha256(file) != fields[3]:
                changed.append(fields[1])
    if changed:
        return "changed", ", ".join(changed) + " changed since it finished"
    listed = {fields[1]: fields[2] for fields in lines if fields[0] == "output" and len(fields) == 3}
    for name, digest in sorted(listed.items()):
        file = _os.path.join(directory, name)
        if not _os.path.isfile(file):
            return "pending", "its run file %s is missing" % name
        if _sha256(file) != digest:
            return "pending", "its run file %s differs from the manifest" % name
    for name in names:
        if prefix and name.startswith(prefix) and name.endswith((".pof", ".pos", ".pcv")) and name not in listed:
            return "pending", "a run file %s that it did not make is in its directory" % name
    return "finished", ""


def _read_table(path, names):
    """A study's CSV table as a dict of numpy arrays (objectives, run and
    evaluations int64, value float64, the others str); empty arrays when the
    file is not there."""
    columns = {name: [] for name in names}
    if _os.path.isfile(path):
        with open(path, newline="") as f:
            reader = _csv.reader(f)
            header = next(reader, None)
            if header != list(names):
                raise ValueError("%s: not a study table (expected the header %s)" % (path, ",".join(names)))
            for number, row in enumerate(reader, 2):
                if len(row) != len(names):
                    raise ValueError("%s, line %d: %d fields, not %d" % (path, number, len(row), len(names)))
                for name, value in zip(names, row):
                    columns[name].append(value)
    table = {}
    for name, values in columns.items():
        kind = _np.int64 if name in ("objectives", "run", "evaluations") else _np.float64 if name == "value" else str
        try:
            table[name] = _np.array(values, dtype=kind) if values or kind is not str else _np.array([], dtype=str)
        except ValueError:
            raise ValueError("%s: a %s that is not a number" % (path, name)) from None
    return table


def read_study(directory):
    """A study's output directory (optistudy's OUTPUT) as a dict:

    - "table": study.csv, the tidy table, as a dict of numpy arrays: entry,
      problem, indicator (str), objectives, run (int64) and value (float64);
      empty arrays before any experiment has finished;
    - "frame": the same table as a pandas DataFrame, or None without pandas;
    - "trace_table", "trace_frame": trace.csv (a study with `trace`: each
      indicator at each checkpoint, with an int64 column evaluations) alike;
    - "experiments": one dict per experiment directory (experiments/LABEL/
      PROBLEM_MMD/), in label, problem and objective order: label, problem,
      objectives, directory, algorithm, runs (a list of (pos, pof) paths per
      run, in run order), traces (the .trace paths, in run order), state
      ("finished", "changed" or "pending", as its manifest and files show) and
      reason (why it is not finished; "" when it is)."""
    table = _read_table(_os.path.join(directory, "study.csv"),
                        ("entry", "problem", "objectives", "run", "indicator", "value"))
    trace_table = _read_table(_os.path.join(directory, "trace.csv"),
                              ("entry", "problem", "objectives", "run", "indicator", "evaluations", "value"))
    try:
        import pandas
        frame, trace_frame = pandas.DataFrame(table), pandas.DataFrame(trace_table)
    except ImportError:
        frame = trace_frame = None

    experiments = []
    root = _os.path.join(directory, "experiments")
    labels = sorted(_os.listdir(root)) if _os.path.isdir(root) else []
    for label in labels:
        if not _os.path.isdir(_os.path.join(root, label)):
            continue
        found = []
        for sub in _os.listdir(_os.path.join(root, label)):
            where = _re.fullmatch(r"(.+)_(\d+)D", sub)
            if where is not None and _os.path.isdir(_os.path.join(root, label, sub)):
                found.append((where.group(1), int(where.group(2)), sub))
        for problem, nobj, sub in sorted(found):
            here = _os.path.join(root, label, sub)
            names = sorted(_os.listdir(here))
            runs, traces, prefix = {}, {}, ""
            for name in names:
                m = _re.fullmatch(r"(.+_)R(\d{2,})\.(pof|pos|trace)", name)
                if m is None or not m.group(1).upper().endswith("_%s_%02dD_" % (problem.upper(), nobj)):
                    continue
                prefix = m.group(1)
                if m.group(3) == "trace":
                    traces[int(m.group(2))] = _os.path.join(here, name)
                else:
                    runs.setdefault(int(m.group(2)), {})[m.group(3)] = _os.path.join(here, name)
            state, reason = _experiment_state(here, names, prefix)
            algorithm = prefix[: -len("_%s_%02dD_" % (problem, nobj))] if prefix else ""
            experiments.append({
                "label": label, "problem": problem, "objectives": nobj, "directory": here, "algorithm": algorithm,
                "runs": [(files.get("pos"), files.get("pof")) for _, files in sorted(runs.items())],
                "traces": [traces[r] for r in sorted(traces)], "state": state, "reason": reason,
            })
    return {"table": table, "frame": frame, "trace_table": trace_table, "trace_frame": trace_frame,
            "experiments": experiments}


def _value_text(key, value):
    text = str(value)
    if not isinstance(key, str) or not key or any(c in key for c in "=#\n\r \t"):
        raise ValueError("invalid parameter name %r" % (key,))
    if any(c in text for c in "#\n\r"):
        raise ValueError("invalid value %r for %s" % (text, key))
    return text


# The keys every optirun experiment must give that do not change its run
# files: the problem's own sizes (0 is the problem's default) and the driver's
# plot, terminal and log level. run() supplies them; the caller's values win.
_RUN_DEFAULTS = {"nvar": 0, "nobj": 0, "npos": 0, "plot": 0, "term": "dumb", "debug": 0}


def _run_optirun(argv, cwd):
    """Runs optirun and returns (the completed process, the category of its
    error: "file", "value", "memory", or "" when it named none). The category
    comes through a pipe that the library's run_main writes to when
    KIV_ERROR_FD names it."""
    read_end, write_end = _os.pipe()
    try:
        env = dict(_os.environ, KIV_ERROR_FD=str(write_end))
        done = _subprocess.run(argv, cwd=cwd, env=env, pass_fds=(write_end,), stdin=_subprocess.DEVNULL,
                               stdout=_subprocess.PIPE, stderr=_subprocess.PIPE)
        _os.close(write_end)
        write_end = -1
        # optirun has ended, so what it wrote is in the pipe; a child of its
        # that still holds the write end must not make this wait.
        _os.set_blocking(read_end, False)
        try:
            category = _os.read(read_end, 64).decode(errors="replace").strip()
        except BlockingIOError:
            category = ""
        return done, category
    finally:
        for fd in (read_end, write_end):
            if fd >= 0:
                _os.close(fd)


def run(algorithm, problem, params, seeds, runs, optirun=None):
    """Runs an experiment of `runs` runs of `algorithm` on `problem` with optirun,
    in a fresh temporary directory, and returns a list of (X, F) per run: the
    final decision and objective arrays, exactly what optirun writes to its run
    files for the same parameters and seeds. For a constrained problem each
    run is (X, F, G), G the final population's constraint values (n, ncon),
    row by row with F, each <= 0 when satisfied.

    params: the parameter-file keys (feval, psize, nobj, ...), as a dict; `output`
    and `seed` are set by run(), and nvar, nobj, npos (0: the problem's
    default), plot (0), term (dumb) and debug (0) default as shown, so a
    minimal call gives the stopping condition, psize and the algorithm's own
    keys. seeds: one whole-number seed per run (or more). File keys (wfile,
    ...) may name files by absolute path.

    optirun's errors raise OSError for a file that cannot be opened or created
    and ValueError otherwise; its warnings (an unknown key, ...) are issued as
    OptirunWarning, before the error when it fails.
    """
    runs = _count(runs, "runs", 1)
    seeds = [_count(s, "a seed", -2**63) for s in seeds]
    if any(s >= 2**63 for s in seeds):
        raise ValueError("a seed must be less than 2**63")
    if len(seeds) < runs:
        raise ValueError("%d seeds for %d runs" % (len(seeds), runs))
    for key in ("output", "seed"):
        if key in params:
            raise ValueError("run() sets %s itself" % key)
    for name, what in ((algorithm, "algorithm"), (problem, "problem")):
        if not isinstance(name, str) or not name or name.startswith("-") or any(c in name for c in "/\0\n"):
            raise ValueError("invalid %s name %r" % (what, name))
    exe = optirun or optirun_path()
    work = _tempfile.mkdtemp(prefix="kiv-run-")
    try:
        lines = ["output = res", "seed = seeds.txt"]
        given = dict(_RUN_DEFAULTS)
        given.update(params)
        lines += ["%s = %s" % (k, _value_text(k, v)) for k, v in given.items()]
        with open(_os.path.join(work, "params.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(_os.path.join(work, "seeds.txt"), "w") as f:
            f.write("".join("%d\n" % s for s in seeds))
        _os.mkdir(_os.path.join(work, "res"))
        done, category = _run_optirun([exe, algorithm, "params.txt", problem, str(runs)], work)
        for line in done.stderr.decode(errors="replace").splitlines():
            if line.strip():
                _warnings.warn(line.strip(), OptirunWarning, stacklevel=2)
        if done.returncode != 0:
            out = done.stdout.decode(errors="replace").strip().splitlines()
            message = out[-1] if out else "optirun failed with status %d" % done.returncode
            raise (OSError if category == "file" else ValueError)(message)
        names = [n for n in _os.listdir(_os.path.join(work, "res")) if n.endswith("_R01.pof")]
        if len(names) != 1:
            raise ValueError("optirun wrote no run files")
        prefix = _os.path.join(work, "res", names[0][: -len("_R01.pof")])
        constrained = _os.path.exists(prefix + "_R01.pcv")
        return [read_run(prefix, r, constraints=constrained) for r in range(1, runs + 1)]
    finally:
        _shutil.rmtree(work, ignore_errors=True)


class FunctionProblem:
    """A minimization problem made of a Python function (see Problem.from_function).

    evaluate(X) takes an (n, nvar) float64 array and returns F (n, nobj), or
    (F, G) with G (n, ncon) the constraint values, each <= 0 when satisfied."""

    def __init__(self, function, nobj, lower, upper, ncon=0, vectorized=True, thread_safe=False):
        if not callable(function):
            raise TypeError("the function must be callable, not %s" % type(function).__name__)
        self.function = function
        self.nobj = _count(nobj, "nobj", 1)
        self.ncon = _count(ncon, "ncon", 0)
        lower = _np.array(_real_array(lower, "lower", 1), dtype=_np.float64)
        upper = _np.array(_real_array(upper, "upper", 1), dtype=_np.float64)
        if lower.shape != upper.shape or lower.size == 0:
            raise ValueError("lower and upper must have one value per variable each (got %d and %d)"
                             % (lower.size, upper.size))
        bad = _np.flatnonzero(~(_np.isfinite(lower) & _np.isfinite(upper) & (lower <= upper)))
        if bad.size:
            j = bad[0]
            raise ValueError("bound %d is not a finite interval [%g, %g]" % (j, lower[j], upper[j]))
        self.nvar = lower.size
        self._lower, self._upper = lower, upper
        self.vectorized = bool(vectorized)
        self.thread_safe = bool(thread_safe)

    @property
    def bounds(self):
        """(lower, upper) bounds of the variables."""
        return self._lower.copy(), self._upper.copy()

    def evaluate(self, X):
        """F, or (F, G) for a constrained problem, of the rows of X (n, nvar)."""
        X = _np.ascontiguousarray(_real_array(X, "X", 2), dtype=_np.float64)
        if X.shape[1] != self.nvar:
            raise ValueError("X must have %d columns (the number of variables), not %d" % (self.nvar, X.shape[1]))
        if self.vectorized:
            return self.function(X)
        return self._rows(X)

    def _rows(self, X):
        # One call per row: f(x) gives the nobj objectives, or (f, g) with the
        # ncon constraint values.
        n = X.shape[0]
        F = _np.empty((n, self.nobj))
        G = _np.empty((n, self.ncon))
        for i in range(n):
            out = self.function(X[i].copy())
            if self.ncon > 0:
                if not (isinstance(out, tuple) and len(out) == 2):
                    raise ValueError("the function must return (f, g) per row, f of shape (%d,) and g of shape (%d,)"
                                     % (self.nobj, self.ncon))
                F[i] = _row(out[0], "f", self.nobj)
                G[i] = _row(out[1], "g", self.ncon)
            else:
                F[i] = _row(out, "f", self.nobj)
        return (F, G) if self.ncon > 0 else F


def _row(value, what, size):
    a = _np.asarray(value)
    if a.dtype.kind not in "fiub" or a.shape != (size,):
        raise ValueError("%s returned by the function for a row must be a real array of shape (%d,), not %s of dtype %s"
                         % (what, size, a.shape, a.dtype))
    return a


def _from_function(function, nobj, lower, upper, ncon=0, vectorized=True, thread_safe=False):
    """A problem made of a Python function, for kiv.minimize.

    vectorized=True: function(X) gets an (n, nvar) float64 array and returns F
    (n, nobj), or (F, G) with G (n, ncon) the constraint values (<= 0 when
    satisfied); it is called once per batch the algorithm evaluates (a
    generation's offspring). vectorized=False: function(x) gets one row (nvar,)
    and returns f (nobj,), or (f, g). thread_safe=True declares that the
    function releases the GIL itself (numpy on large arrays, a compiled
    extension), which kiv.minimize requires for threads > 1."""
    return FunctionProblem(function, nobj, lower, upper, ncon=ncon, vectorized=vectorized, thread_safe=thread_safe)


Problem.from_function = staticmethod(_from_function)

# A run's history without a bound would hold every generation's population
# (a long SMSEMOA run has one per offspring): history=True keeps this many
# checkpoints, as optirun's trace = K does.
HISTORY_CHECKPOINTS = 50

Checkpoint = _collections.namedtuple("Checkpoint", "generation evaluations F G")
Checkpoint.__doc__ = """The population at one checkpoint of a run: F (n, nobj) and G (n, ncon)."""


class MinimizeResult:
    """The final population of a kiv.minimize run: X (n, nvar), F (n, nobj),
    G (n, ncon; no columns when unconstrained), evaluations, generations, seed,
    and history (a list of Checkpoint with history=..., else None)."""

    def __init__(self, X, F, G, evaluations, generations, seed, history):
        self.X, self.F, self.G = X, F, G
        self.evaluations, self.generations, self.seed = evaluations, generations, seed
        self.history = history

    def __repr__(self):
        return "MinimizeResult(%d rows, %d evaluations, %d generations)" % (self.F.shape[0], self.evaluations,
                                                                            self.generations)


def _checkpoints(history):
    if history is None or history is False:
        return 0
    if history is True:
        return HISTORY_CHECKPOINTS
    return _count(history, "history", 1)


def minimize(problem, algorithm="NSGA3", seed=1, callback=None, history=False, **params):
    """One run of `algorithm` (TARKU2, NSGA2, NSGA3, MOEAD, SMSEMOA) on `problem`,
    in-process (no optirun, no files), and its final population as a
    MinimizeResult.

    problem: a registry kiv.Problem (evaluated in C++ with the GIL released),
    a Problem.from_function, or any object with evaluate(X), nobj, bounds and
    optionally ncon and thread_safe. params: optirun's parameter-file keys
    (feval, psize, the algorithm's keys, threads, ...); plot, term and debug
    default to 0, dumb and 0, and the problem's sizes come from the problem.
    seed: a whole number in [-2**63, 2**63), used as a line of optirun's seed
    file holding it is used: taken modulo 2**64, it seeds the 64-bit Mersenne
    Twister, so a registry problem's result equals run 1 of optirun with a
    seed file of that line. callback(generation, evaluations, X, F) is called
    after every generation with copies of the population; a truthy return
    value ends the run there. history=True keeps the population's F (and G)
    at up to HISTORY_CHECKPOINTS generations spaced evenly in log(evaluations)
    (history=K: K of them), the final population last.
    """
    for key in ("nobj", "nvar", "npos", "nvar_wfg"):
        if key in params:
            raise ValueError("minimize() takes %s from the problem, not as a parameter" % key)
    text = {k: _value_text(k, v) for k, v in params.items()}
    seed = _count(seed, "seed", -2**63)
    if seed >= 2**63:
        raise ValueError("seed must be less than 2**63")
    if not isinstance(algorithm, str):
        raise TypeError("algorithm must be a str, not %s" % type(algorithm).__name__)
    if callback is not None and not callable(callback):
        raise TypeError("callback must be callable, not %s" % type(callback).__name__)
    checkpoints = _checkpoints(history)
    if isinstance(problem, Problem):
        X, F, G, evaluations, generations, hist = _minimize(
            algorithm, problem, None, 0, 0, 0, None, None, False, text, seed % 2**64, callback, checkpoints)
    else:
        if not callable(getattr(problem, "evaluate", None)):
            raise TypeError("problem must be a kiv.Problem or have an evaluate(X) method, not %s"
                            % type(problem).__name__)
        for attribute in ("nobj", "bounds"):
            if not hasattr(problem, attribute):
                raise TypeError("a problem with evaluate(X) needs the attribute %s" % attribute)
        lower, upper = problem.bounds
        lower = _np.ascontiguousarray(_real_array(lower, "lower", 1), dtype=_np.float64)
        upper = _np.ascontiguousarray(_real_array(upper, "upper", 1), dtype=_np.float64)
        ncon = _count(getattr(problem, "ncon", 0), "ncon", 0)
        nobj = _count(problem.nobj, "nobj", 1)
        thread_safe = bool(getattr(problem, "thread_safe", False))
        if not thread_safe and _count_text(text.get("threads", "1")) > 1:
            raise ValueError("threads = %s needs a problem whose function releases the GIL itself: declare it with "
                             "Problem.from_function(..., thread_safe=True)" % text["threads"])
        if isinstance(problem, FunctionProblem) and problem.vectorized:
            evaluate = problem.function  # the batch goes to the function as it is
        else:
            evaluate = problem.evaluate
        X, F, G, evaluations, generations, hist = _minimize(
            algorithm, None, evaluate, lower.size, nobj, ncon, lower, upper, thread_safe, text, seed % 2**64,
            callback, checkpoints)
    if hist is not None:
        hist = [Checkpoint(*entry) for entry in hist]
    return MinimizeResult(X, F, G, evaluations, generations, seed, hist)


def _count_text(text):
    # A threads value as optirun would read it; anything else is left to its
    # own refusal.
    try:
        return int(text.strip())
    except ValueError:
        return 1
