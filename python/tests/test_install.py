"""The package as users install it: `cmake --install` of the build named by
XWD_BUILD_DIR, and pip in a virtual environment from Debian's packages,
each then used by a fresh interpreter outside this source tree."""
import os
import shutil
import site
import subprocess
import sys

import pytest

from conftest import REPOSITORY, SAMPLES

SAMPLE = os.path.join(SAMPLES, "truecolor-v7.xwd")

# Reads the sample through read() and Pillow, and prints where the package
# and its host library came from.
USE_PACKAGE = f"""
import numpy, xwdfilter
from PIL import Image
from xwdfilter import native
array = xwdfilter.read({SAMPLE!r})
assert array.shape == (8, 8, 3) and array[0, 0].tolist() == [0, 0, 255], array[0, 0]
assert numpy.array_equal(numpy.asarray(Image.open({SAMPLE!r})), array)
print(xwdfilter.__file__)
print(native.load_libraries().picture_path)
print(native.load_libraries().module_path)
"""

LIBRARY_VARIABLES = ("XWDPICTURE_LIBRARY", "XWDFILTER_MODULE")


def clean_environment(**extra):
    """The environment without the build's library variables."""
    environ = {k: v for k, v in os.environ.items()
               if k not in LIBRARY_VARIABLES + ("PYTHONPATH",)}
    environ.update(extra)
    return environ


def run_checked(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    assert result.returncode == 0, f"{command}:\n{result.stdout}\n{result.stderr}"
    return result.stdout


@pytest.fixture(scope="module")
def build_dir():
    build = os.environ.get("XWD_BUILD_DIR", "")
    if not build or not os.path.isdir(build):
        pytest.skip("XWD_BUILD_DIR does not name the build to install")
    return build


def installed_package(root):
    found = [folder for folder, _, files in os.walk(root)
             if os.path.basename(folder) == "xwdfilter" and "__init__.py" in files]
    assert len(found) == 1, found
    return found[0]


@pytest.mark.parametrize("staged", [False, True], ids=["prefix", "destdir"])
def test_cmake_install(staged, build_dir, tmp_path):
    if staged:
        # Staged for /usr/local and used where it lies: the package's way to
        # its libraries is relative.
        prefix, root = "/usr/local", tmp_path / "stage"
        run_checked(["cmake", "--install", build_dir, "--prefix", prefix],
                    env=clean_environment(DESTDIR=str(root)))
    else:
        prefix = root = tmp_path / "prefix"
        run_checked(["cmake", "--install", build_dir, "--prefix", str(prefix)])
    package = installed_package(root)
    site_dir = os.path.dirname(package)
    if staged and sys.prefix == "/usr":
        # Debian's interpreter searches the site folder of /usr/local itself.
        unstaged = "/" + os.path.relpath(site_dir, root)
        assert unstaged in site.getsitepackages()
    lines = run_checked([sys.executable, "-c", USE_PACKAGE], cwd=tmp_path,
                        env=clean_environment(PYTHONPATH=site_dir)).splitlines()
    assert lines[0] == os.path.join(package, "__init__.py")
    # Both libraries from the installed tree, none from the build.
    for library, name in zip(lines[1:], ("libxwdpicture.so", "libxwdfilter.so")):
        assert library.startswith(str(root)) and os.path.basename(library) == name
        assert os.path.isfile(library)


def test_pip_install_without_an_index(tmp_path):
    """The README's commands: a virtual environment that sees Debian's
    packages, and pip from it with no index and no build isolation."""
    if sys.prefix != "/usr":
        pytest.skip("the README's pip commands are for Debian's interpreter")
    source = tmp_path / "python"
    # pip builds inside the folder it is given; a copy keeps the source tree clean.
    shutil.copytree(os.path.join(REPOSITORY, "python"), source,
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    environment = tmp_path / "env"
    run_checked([sys.executable, "-m", "venv", "--system-site-packages", str(environment)])
    pip = str(environment / "bin" / "pip")
    run_checked([pip, "install", "--no-index", "--no-build-isolation", str(source)],
                cwd=tmp_path, env=clean_environment())
    # Outside an installed tree the libraries come from the variables.
    libraries = {k: os.environ[k] for k in LIBRARY_VARIABLES if k in os.environ}
    if len(libraries) < 2:
        pytest.skip("XWDPICTURE_LIBRARY and XWDFILTER_MODULE do not name the build's libraries")
    lines = run_checked([str(environment / "bin" / "python"), "-c", USE_PACKAGE], cwd=tmp_path,
                        env=clean_environment(**libraries)).splitlines()
    assert lines[0].startswith(str(environment))
    assert lines[1:] == [libraries["XWDPICTURE_LIBRARY"], libraries["XWDFILTER_MODULE"]]
