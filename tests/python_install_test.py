"""The Python module installed two ways, each used from outside the source and
build trees: `cmake --install --prefix` of the python component and `pip install --no-build-isolation --no-index`
into a virtual environment with the system's site packages. ctest runs it as
its own test, python_install (about ten seconds: a venv and pip).

pip takes the compiled module from the test's own build tree
(KIV_CMAKE_BUILD_DIR), so only the packaging is tested, not a second build;
setup.py's own CMake build is the same commands as the README's build."""

import os
import shutil
import subprocess
import sys

import pytest

BUILD = os.environ["KIV_BUILD_DIR"]
SRC = os.environ["KIV_SOURCE_DIR"]
SITE = os.environ["KIV_PYTHON_SITE"]

# Imported from the installed copy: a hypervolume and a short run through the
# optirun installed beside the module.
USE = r"""
import os, sys, kiv
assert kiv.__file__.startswith(sys.argv[1]), kiv.__file__
assert kiv.hypervolume([[1, 3], [2, 2], [3, 1]], [4, 4]) == 6.0
assert kiv.optirun_path().startswith(sys.argv[1])
params = dict(nvar=0, nobj=3, npos=0, feval=400, psize=92, plot=0, term="dumb", debug=1, pc=0.9, pm=-1, nc=20, nm=20,
              wfile=os.path.join(sys.argv[2], "examples/weights/W03D_91.txt"), max_hist=5, epsilon=0.001, alpha=0.05)
(X, F), = kiv.run("TARKU2", "DTLZ2", params, [5], 1)
assert F.shape == (92, 3) and X.shape[0] == 92
print("ok", kiv.__version__)
"""


def use_installed(python, where, tmp_path, env=None):
    done = subprocess.run([python, "-c", USE, where, SRC], cwd=tmp_path, capture_output=True, text=True,
                          env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.startswith("ok ")


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    env.update(extra)
    return env


# Into a fresh prefix: everything lands inside it (the default place is
# relative to the prefix), and the interpreter imports it from there.
def test_cmake_install(tmp_path):
    prefix = tmp_path / "prefix"
    done = subprocess.run(["cmake", "--install", BUILD, "--component", "python", "--prefix", str(prefix)],
                          capture_output=True, text=True, env=clean_env())
    assert done.returncode == 0, done.stdout + done.stderr
    site = SITE if os.path.isabs(SITE) else os.path.join(str(prefix), SITE)
    assert os.access(os.path.join(site, "kiv", "bin", "optirun"), os.X_OK)
    if not os.path.isabs(SITE):
        installed = [line.split(": ", 1)[1] for line in done.stdout.splitlines()
                     if line.startswith(("-- Installing: ", "-- Up-to-date: "))]
        assert installed and all(path.startswith(str(prefix)) for path in installed), installed
    use_installed(sys.executable, site, tmp_path, env=clean_env(PYTHONPATH=site))


def test_pip_install_into_a_venv(tmp_path):
    venv = tmp_path / "venv"
    made = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], capture_output=True,
                          text=True)
    python = venv / "bin" / "python"
    if made.returncode != 0 or not python.exists():
        pytest.skip("no venv with pip here (python3-venv): " + made.stderr.strip()[-200:])
    # The files pip needs, outside the source tree, which pip would build in.
    src = tmp_path / "src"
    src.mkdir()
    for name in ("setup.py", "pyproject.toml", "VERSION", "README.md"):
        shutil.copy(os.path.join(SRC, name), src / name)
    shutil.copytree(os.path.join(SRC, "python", "kiv"), src / "python" / "kiv")
    done = subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", str(src)],
                          cwd=tmp_path, capture_output=True, text=True,
                          env=clean_env(KIV_CMAKE_BUILD_DIR=BUILD, PIP_DISABLE_PIP_VERSION_CHECK="1"))
    assert done.returncode == 0, done.stdout + done.stderr
    site = subprocess.run([str(python), "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"],
                          capture_output=True, text=True, check=True).stdout.strip()
    use_installed(str(python), site, tmp_path, env=clean_env())
