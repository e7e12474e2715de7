"""How the package finds the host library and the module."""
import pytest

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
