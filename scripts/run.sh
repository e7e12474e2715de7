#!/usr/bin/env bash
# The main job: builds the module and its host, then reports on the sample files.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${build_packages[@]}"
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DXWD_BUILD_TESTS=OFF >/dev/null
cmake --build build/run -j "$(nproc)" >/dev/null
for sample in samples/*.xwd; do
  build/run/src/hostkernel/xwdinfo "$sample"
done
