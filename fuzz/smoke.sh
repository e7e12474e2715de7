#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz", clang) and runs each one for a bounded
# time from its seed corpus and regression cases, all targets side by side.
# Usage: fuzz/smoke.sh [seconds per target, default 60] [workers per target, default 1]
# New inputs and any crash go to a scratch folder that is printed at the end;
# a crash fails the run. Copy a crash into fuzz/regressions/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${build_packages[@]}" "${test_packages[@]}"
seconds="${1:-60}"
workers="${2:-1}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

root="$(pwd)"
scratch="$(mktemp -d)"
# each target and the seed corpus folders it starts from
targets=(load:load save:save tool:load,tool pixbuf:load,pixbuf picture:picture)
pids=()
for entry in "${targets[@]}"; do
  name="${entry%%:*}"
  corpora=()
  IFS=, read -ra folders <<<"${entry#*:}"
  for folder in "${folders[@]}"; do corpora+=("$root/fuzz/corpus/$folder"); done
  binary="build/fuzz/bin/${name}_fuzzer"
  [ -x "$binary" ] || continue
  run="$scratch/$name"
  mkdir -p "$run/new"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$run/")
  if [ "$workers" -gt 1 ]; then
    options+=(-jobs="$workers" -workers="$workers")
  fi
  # With several workers libFuzzer writes fuzz-N.log into the working folder.
  (cd "$run" && "$root/$binary" "${options[@]}" "$run/new" "${corpora[@]}" \
     "$root/fuzz/regressions/$name" >"$run/main.log" 2>&1) &
  pids+=("$!:$name")
done

failed=0
for entry in "${pids[@]}"; do
  if wait "${entry%%:*}"; then
    runs="$(cat "$scratch/${entry#*:}"/*.log | grep 'stat::number_of_executed_units' |
            awk '{s += $2} END {print s + 0}')"
    echo "fuzz ${entry#*:}: ${runs} executions, no failure"
  else
    echo "fuzz ${entry#*:}: FAILED; log and crash in $scratch" >&2
    tail -n 40 "$scratch/${entry#*:}"/*.log >&2
    failed=1
  fi
done
echo "new inputs in $scratch"
exit "$failed"
