#!/usr/bin/env bash
# Whole process: XWD to PPM of large 32-bit files (depth 24 TrueColor,
# LSBFirst, as an X server on x86 writes them) against the decode alone
# (`xwdtool bench-decode`) and cat, in one run.
#
# usage: bench/ppm-vs-decode.sh [--runs N] [--side N]... [--xwdtool PATH] [--old-xwdtool PATH]
#                               [--out DIR] [--dir DIR]
#   --runs N        timed runs of every command on every file (default 7)
#   --side N        width and height of a file; repeat for several (default 8192 and 4096)
#   --xwdtool       the tool to time (default: build/bench/bin/xwdtool, else build/default/bin/xwdtool)
#   --old-xwdtool   another build's xwdtool, whose convert is timed beside
#   --out DIR       where the PPM files go (default: beside the XWD files)
#   --dir DIR       write the XWD files there and keep them (default: a temporary directory, removed)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=7
sides=()
xwdtool=""
old=""
out=""
dir=""
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift ;;
    --side) sides+=("$2"); shift ;;
    --xwdtool) xwdtool=$2; shift ;;
    --old-xwdtool) old=$2; shift ;;
    --out) out=$2; shift ;;
    --dir) dir=$2; shift ;;
    -h | --help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "ppm-vs-decode.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
((${#sides[@]})) || sides=(8192 4096)

if [ -z "$xwdtool" ]; then
  for candidate in "$repo/build/bench/bin/xwdtool" "$repo/build/default/bin/xwdtool"; do
    if [ -x "$candidate" ]; then
      xwdtool=$candidate
      break
    fi
  done
fi
if [ -z "$xwdtool" ] || [ ! -x "$xwdtool" ]; then
  echo "ppm-vs-decode.sh: no xwdtool; build it first (cmake --preset bench && cmake --build build/bench)" >&2
  exit 1
fi

if [ -z "$dir" ]; then
  dir=$(mktemp -d -t xwd-ppm-XXXXXX)
  trap 'rm -rf "$dir"' EXIT
else
  mkdir -p "$dir"
fi
[ -n "$out" ] || out=$dir
mkdir -p "$out"

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(free -g | awk '/^Mem:/ {print $2}') GiB memory"
echo "$runs runs of every command, medians; PPM files on $(df -P "$out" | awk 'NR == 2 {print $1}')"
files=()
for side in "${sides[@]}"; do
  mkdir -p "$dir/$side"
  python3 "$repo/bench/make_dumps.py" "$dir/$side" "$side" z32.xwd
  files+=("ZPixmap 32 bits, $side x $side=$dir/$side/z32.xwd")
done
python3 "$repo/bench/ppm_vs_decode.py" --runs "$runs" --xwdtool "$xwdtool" \
  ${old:+--old-xwdtool "$old"} --out "$out" "${files[@]}"
