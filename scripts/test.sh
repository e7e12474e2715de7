#!/usr/bin/env bash
# Builds and runs the whole test suite. Usage: scripts/test.sh [preset]
# (default: the optimised build; "sanitize" for ASan and UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${build_packages[@]}" "${test_packages[@]}" "${interop_packages[@]}"
preset="${1:-default}"
jobs="$(nproc)"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
