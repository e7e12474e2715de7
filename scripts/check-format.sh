#!/usr/bin/env bash
# Fails when any tracked C or C++ file differs from what the project's
# .clang-format makes of it. Usage: scripts/check-format.sh
# (clang-format -i on the files it names fixes them).
set -euo pipefail
cd "$(dirname "$0")/.."
# Version 14 is the one the style file is written for; others format differently.
bash scripts/ensure-packages.sh clang-format
format="$(command -v clang-format-14 || command -v clang-format)"
git ls-files -z '*.c' '*.h' '*.cc' '*.cpp' '*.hpp' | xargs -0 "$format" --dry-run -Werror
