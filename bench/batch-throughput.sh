#!/usr/bin/env bash
# How much faster `xwdtool convert -o DIR` runs its inputs several at once:
# N mid-size screen dumps (1024 x 768, 32-bit XWD, each its own picture)
# converted to PNG with -j 1 on one core (taskset -c 0: one file at a time,
# one deflate thread), with -j 1 on every core (one file at a time, its PNG
# deflated in bands on several threads) and with -j J, round by round so that
# all see the same machine, then the median time of each and the ratios.
# Usage: bench/batch-throughput.sh [--tool PATH] [--files N] [--jobs J] [--runs R]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=build/default/bin/xwdtool
files=200
jobs=$(nproc)
runs=5
while (($#)); do
  case $1 in
    --tool) tool=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--tool PATH] [--files N] [--jobs J] [--runs R]" >&2; exit 2 ;;
  esac
done
[ -x "$tool" ] || { echo "no tool at $tool: build it first (scripts/run.sh)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/xwd-batch-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
# Screens of flat panels, gradients and a band of noise, as desktops look.
python3 - "$work/in" "$files" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
width, height = 1024, 768
shift = [bytes((v + y) & 255 for v in range(256)) for y in range(256)]
for k in range(count):
    rnd = random.Random(k)
    base = bytes((rnd.randrange(256) + (x * (c + 1) >> 3)) & 255
                 for x in range(width) for c in range(3))
    rows = [base.translate(shift[y & 255]) if y % 96 < 80 else rnd.randbytes(width * 3)
            for y in range(height)]
    with open(os.path.join(folder, "screen%03d.ppm" % k), "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows))
PY
"$tool" convert -q --format xwd --bits 32 -o "$work/in" "$work"/in/*.ppm
rm "$work"/in/*.ppm
echo "$files files of $(du -sh "$work/in" | cut -f1), $(nproc) cores, $("$tool" --version)"

time_run() {  # prints the seconds one run takes: time_run JOBS [PREFIX...]
  rm -rf "$work/out" && mkdir "$work/out"
  local start end jobs=$1
  shift
  start=$(date +%s.%N)
  "$@" "$tool" convert -q -j "$jobs" -o "$work/out" "$work"/in/*.xwd
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

core=() one=() many=()
for ((r = 1; r <= runs; ++r)); do
  core+=("$(time_run 1 taskset -c 0)")
  one+=("$(time_run 1)")
  many+=("$(time_run "$jobs")")
  printf 'round %d: -j 1 on one core %.2f s, -j 1 %.2f s, -j %d %.2f s\n' \
    "$r" "${core[-1]}" "${one[-1]}" "$jobs" "${many[-1]}"
done
report() {  # report LABEL SECONDS...
  local label=$1 m
  shift
  m=$(printf '%s\n' "$@" | median)
  printf '%-20s median %.2f s, %.1f files/s\n' "$label" "$m" "$(echo "$files / $m" | bc -l)"
  echo "$m" >>"$work/medians"
}
report "-j 1 on one core:" "${core[@]}"
report "-j 1:" "${one[@]}"
report "-j $jobs:" "${many[@]}"
mapfile -t m <"$work/medians"
printf -- '-j %d is %.2f times -j 1 on one core and %.2f times -j 1\n' "$jobs" \
  "$(echo "${m[0]} / ${m[2]}" | bc -l)" "$(echo "${m[1]} / ${m[2]}" | bc -l)"
