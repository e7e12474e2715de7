#!/usr/bin/env bash
# The whole test suite once under valgrind's memcheck: every test process, the
# dlopen'd module and the reference host kernel included. Any memory error or
# leak makes valgrind exit with an error code, which fails that test.
# Usage: scripts/valgrind.sh [ctest arguments, e.g. -L module]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${build_packages[@]}" "${test_packages[@]}"
build=build/valgrind
jobs="$(nproc)"
# An optimised build with debug information, without sanitizers, which
# would not run under valgrind.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXWD_BUILD_TESTS=ON \
  -DXWD_SANITIZE=OFF -DXWD_THREAD_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$jobs"
options="--error-exitcode=97 --leak-check=full --show-leak-kinds=definite,indirect"
options+=" --errors-for-leak-kinds=definite,indirect --num-callers=30 --keep-debuginfo=yes"
# The project has no CTest dashboard script; the memory checker is named here.
ctest --test-dir "$build" -T memcheck -j "$jobs" --timeout 900 --output-on-failure \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite MemoryCheckCommandOptions="$options" "$@"
