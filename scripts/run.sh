#!/usr/bin/env bash
# The main job: builds the module and its host, xwdtool, then prints the info
# of each sample file and converts it to PNG under build/default/samples/.
# It shares build/default with scripts/test.sh: whichever runs second reuses
# what the first compiled.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${build_packages[@]}"

build=build/default
log="$build/run-build.log"
mkdir -p "$build"
# The preset builds the tests too, which need GoogleTest: without it (before
# scripts/test.sh has installed it) the same folder is configured without them.
configure=(cmake --preset default)
if ! dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "ok installed"; then
  configure+=(-DXWD_BUILD_TESTS=OFF)
fi
if ! { "${configure[@]}" && cmake --build --preset default --target xwdtool; } >"$log" 2>&1; then
  cat "$log"
  echo
  echo "run.sh: the build failed; its output is above and in $log" >&2
  exit 1
fi

tool="$build/bin/xwdtool"
echo "xwdtool is built at $tool (the filter module beside it, in $build/lib/)."
echo "Run it as:  $tool --help"
echo "            $tool info FILE.xwd"
echo "            $tool convert FILE.xwd FILE.png"
echo

out="$build/samples"
mkdir -p "$out"
shopt -s nullglob
samples=(samples/*.xwd)
if ((${#samples[@]} == 0)); then
  echo "no sample files in samples/"
  exit 0
fi
"$tool" info "${samples[@]}"
"$tool" convert -o "$out" "${samples[@]}"
echo "PNG files in $out:"
ls "$out"
