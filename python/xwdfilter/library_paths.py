"""Where the picture library (libxwdpicture.so, which brings the reference
host kernel libxwdhost.so with it) and the filter module
(libxwdfilter.so) are.

The picture library, in this order:
  1. the file that XWDPICTURE_LIBRARY names;
  2. the library directory of the tree this package was installed into by
     `cmake --install` (recorded, relative to the package, in library_dir.txt);
  3. the dynamic loader's own search (LD_LIBRARY_PATH, the ld.so cache).
The module: the file that XWDFILTER_MODULE names, else libxwdfilter.so beside
the picture library, else the dynamic loader's search.
"""
import os

HOST_VARIABLE = "XWDPICTURE_LIBRARY"
MODULE_VARIABLE = "XWDFILTER_MODULE"
HOST_FILE = "libxwdpicture.so"
MODULE_FILE = "libxwdfilter.so"
RECORD_FILE = "library_dir.txt"


class LibraryError(OSError):
    """The picture library or the module cannot be found or loaded."""


def recorded_library_dir(package_dir):
    """The installed tree's library directory, or None for a package that
    `cmake --install` did not put there."""
    try:
        with open(os.path.join(package_dir, RECORD_FILE), encoding="utf-8") as record:
            recorded = record.read().strip()
    except FileNotFoundError:
        return None
    if not recorded:
        return None
    return os.path.normpath(os.path.join(package_dir, recorded))


_LOADER_SEARCH = "searched for by the dynamic loader in LD_LIBRARY_PATH and the ld.so cache"


def _named_by(variable, environ):
    """The path a variable names; a variable that names no file is an error,
    not something to look past."""
    chosen = environ.get(variable, "")
    if not chosen:
        return None
    if not os.path.isfile(chosen):
        raise LibraryError(f"{variable} names {chosen}, which is not a file")
    return chosen


def locate_libraries(environ=None, package_dir=None):
    """((picture library, how it was chosen), (module, how it was chosen)):
    each a path, or a bare file name that the dynamic loader searches for."""
    environ = os.environ if environ is None else environ
    package_dir = package_dir or os.path.dirname(os.path.abspath(__file__))
    host = _named_by(HOST_VARIABLE, environ)
    host_origin = f"named by {HOST_VARIABLE}"
    if host is None:
        library_dir = recorded_library_dir(package_dir)
        if library_dir is not None:
            host = os.path.join(library_dir, HOST_FILE)
            host_origin = f"recorded in {RECORD_FILE} beside the package"
            if not os.path.isfile(host):
                raise LibraryError(
                    f"{host} was installed with this package and is gone; "
                    f"set {HOST_VARIABLE} to the picture library")
        else:
            host, host_origin = HOST_FILE, _LOADER_SEARCH
    module = _named_by(MODULE_VARIABLE, environ)
    module_origin = f"named by {MODULE_VARIABLE}"
    if module is None:
        beside = os.path.join(os.path.dirname(host), MODULE_FILE)
        if os.path.dirname(host) and os.path.isfile(beside):
            module, module_origin = beside, "beside the picture library"
        else:
            module, module_origin = MODULE_FILE, _LOADER_SEARCH
    return (host, host_origin), (module, module_origin)


def find_libraries(environ=None, package_dir=None):
    """(picture library, module): each a path, or a bare file name that the
    dynamic loader searches for."""
    (host, _), (module, _) = locate_libraries(environ, package_dir)
    return host, module


def load_failure(what, path, origin, reason, variable):
    """The error for a library that was found but would not load: the file,
    how it was chosen, the loader's reason and the variable that names
    another."""
    advice = f"set {variable} to the file to load instead"
    if variable == HOST_VARIABLE:
        advice += f" (and {MODULE_VARIABLE} to the module's, unless it lies beside it)"
    return LibraryError(f"cannot load the {what} {path} ({origin}): {reason}; {advice}")
