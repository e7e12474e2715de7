#!/usr/bin/env bash
# The main job: builds the module and its host, xwdtool, then prints the info
# line of each sample file and converts it to PNG under build/run/samples/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${build_packages[@]}"
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DXWD_BUILD_TESTS=OFF >/dev/null
cmake --build build/run -j "$(nproc)" >/dev/null

tool=build/run/bin/xwdtool
out=build/run/samples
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
