"""How the package finds the host library and the module."""
import os
import shutil
import subprocess
import sys

import pytest

import xwdfilter
from xwdfilter.library_paths import LibraryError, find_libraries


@pytest.fixture
def tree(tmp_path):
    """An installed tree: lib/ with both libraries and the package in a site
    folder, its record pointing at lib/."""
    lib = tmp_path / "lib"
    package = lib / "python3" / "dist-packages" / "xwdfilter"
    package.mkdir(parents=True)
    for name in ("libxwdpicture.so", "libxwdfilter.so"):
        (lib / name).write_bytes(b"")
    (package / "library_dir.txt").write_text("../../..\n")
    return lib, package


def test_installed_tree_is_found_through_its_record(tree):
    lib, package = tree
    assert find_libraries({}, str(package)) == (str(lib / "libxwdpicture.so"),
                                                str(lib / "libxwdfilter.so"))


def test_variables_win_over_the_record(tree, tmp_path):
    lib, package = tree
    host, module = tmp_path / "host.so", tmp_path / "module.so"
    host.write_bytes(b"")
    module.write_bytes(b"")
    environ = {"XWDPICTURE_LIBRARY": str(host), "XWDFILTER_MODULE": str(module)}
    assert find_libraries(environ, str(package)) == (str(host), str(module))
    # The module beside a host library named alone.
    assert find_libraries({"XWDPICTURE_LIBRARY": str(lib / "libxwdpicture.so")}, str(tmp_path)) \
        == (str(lib / "libxwdpicture.so"), str(lib / "libxwdfilter.so"))


def test_without_record_or_variables_the_loader_searches(tmp_path):
    assert find_libraries({}, str(tmp_path)) == ("libxwdpicture.so", "libxwdfilter.so")


@pytest.mark.parametrize("environ, message", [
    ({"XWDPICTURE_LIBRARY": "/nonexistent/libxwdpicture.so"}, "XWDPICTURE_LIBRARY names"),
    ({"XWDFILTER_MODULE": "/nonexistent/libxwdfilter.so"}, "XWDFILTER_MODULE names"),
])
def test_a_variable_naming_no_file_is_an_error(environ, message, tmp_path):
    with pytest.raises(LibraryError, match=message):
        find_libraries(environ, str(tmp_path))


def test_a_recorded_tree_whose_library_is_gone(tree):
    lib, package = tree
    (lib / "libxwdpicture.so").unlink()
    with pytest.raises(LibraryError, match="set XWDPICTURE_LIBRARY"):
        find_libraries({}, str(package))


@pytest.fixture
def unrecorded_package(tmp_path):
    """A copy of the package with no library_dir.txt, as pip puts it."""
    site = tmp_path / "site"
    shutil.copytree(os.path.dirname(xwdfilter.__file__), site / "xwdfilter",
                    ignore=shutil.ignore_patterns("library_dir.txt", "__pycache__"))
    return site


def load_in_fresh_process(site, **variables):
    """The LibraryError an interpreter with only PATH, PYTHONPATH and
    variables in its environment raises on its first read."""
    script = ("import xwdfilter\n"
              "try:\n    xwdfilter.read('picture.xwd')\n"
              "except xwdfilter.LibraryError as error:\n    print(error)\n")
    environ = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "PYTHONPATH": str(site),
               **variables}
    # A sanitizer build's runtime has to come first in any interpreter that
    # loads its libraries; it is the build's, not the package's, to find.
    for kept in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if kept in os.environ:
            environ[kept] = os.environ[kept]
    result = subprocess.run([sys.executable, "-c", script], env=environ, capture_output=True,
                            text=True, cwd=site)
    assert result.returncode == 0, result.stderr
    return result.stdout.strip()


def test_a_library_the_loader_cannot_find_names_its_variable(unrecorded_package):
    message = load_in_fresh_process(unrecorded_package)
    assert message.startswith("cannot load the picture library libxwdpicture.so "
                              "(searched for by the dynamic loader"), message
    assert "cannot open shared object file" in message
    assert "set XWDPICTURE_LIBRARY to the file to load instead (and XWDFILTER_MODULE" \
        in message, message


def test_a_module_that_will_not_load_names_its_variable(unrecorded_package, tmp_path):
    host = os.environ.get("XWDPICTURE_LIBRARY", "")
    if not os.path.isfile(host):
        pytest.skip("XWDPICTURE_LIBRARY does not name the built picture library")
    not_a_library = tmp_path / "libxwdfilter.so"
    not_a_library.write_bytes(b"not a shared object")
    message = load_in_fresh_process(unrecorded_package, XWDPICTURE_LIBRARY=host,
                                    XWDFILTER_MODULE=str(not_a_library))
    assert message.startswith(f"cannot load the filter module {not_a_library} "
                              "(named by XWDFILTER_MODULE): "), message
    assert message.endswith("set XWDFILTER_MODULE to the file to load instead"), message
