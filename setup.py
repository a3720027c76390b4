# Builds the compiled part of the Python module with the project's own CMake
# (`pip install --no-build-isolation .` needs no package index): the extension
# kiv._core and the optirun program that kiv.run() drives, both placed inside
# the package.
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = os.path.abspath(self.get_ext_fullpath(ext.name))
        jobs = os.environ.get("JOBS", str(os.cpu_count() or 2))
        # KIV_CMAKE_BUILD_DIR: an existing build tree of the project (configured
        # for this interpreter) to take the module from instead of a fresh one.
        build = os.environ.get("KIV_CMAKE_BUILD_DIR")
        if not build:
            build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
            os.makedirs(build, exist_ok=True)
            subprocess.check_call(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                                   "-DKIV_TESTS=OFF", "-DKIV_BENCH=OFF", "-DKIV_PYTHON=ON",
                                   "-DPython3_EXECUTABLE=" + sys.executable])
        subprocess.check_call(["cmake", "--build", build, "-j" + jobs, "--target", "_core", "optirun"])
        built = os.path.join(build, "python", "kiv")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        so = [n for n in os.listdir(built) if n.startswith("_core") and n.endswith(".so")]
        shutil.copyfile(os.path.join(built, so[0]), target)
        bindir = os.path.join(os.path.dirname(target), "bin")
        os.makedirs(bindir, exist_ok=True)
        shutil.copy2(os.path.join(build, "bin", "optirun"), os.path.join(bindir, "optirun"))


def version():
    with open(os.path.join(ROOT, "VERSION")) as f:
        return f.readline().strip()


setup(
    version=version(),
    packages=["kiv"],
    package_dir={"kiv": "python/kiv"},
    ext_modules=[Extension("kiv._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Not build/, the CMake build tree the README uses.
    options={"build": {"build_base": "build-pip"}},
    zip_safe=False,
)
