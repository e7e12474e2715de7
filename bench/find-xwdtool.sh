# Sourced by the benchmark scripts: find_xwdtool SCRIPT sets xwdtool, when
# no --xwdtool was given, to the benchmark build's tool, else the default
# build's, and stops the script when neither is there.
find_xwdtool() {
  local candidate
  if [ -z "$xwdtool" ]; then
    for candidate in "$repo/build/bench/bin/xwdtool" "$repo/build/default/bin/xwdtool"; do
      if [ -x "$candidate" ]; then
        xwdtool=$candidate
        break
      fi
    done
  fi
  if [ -z "$xwdtool" ] || [ ! -x "$xwdtool" ]; then
    echo "$1: no xwdtool; build it first (cmake --preset bench && cmake --build build/bench)" >&2
    exit 1
  fi
}
