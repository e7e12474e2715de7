#!/usr/bin/env bash
# Whole process: XWD to PPM of large 32-bit files (depth 24 TrueColor,
# LSBFirst, as an X server on x86 writes them) against the decode alone
# (`xwdtool bench-decode`) and cat of the same PPM, in one run: every output
# as a new file and over an existing one, on every output directory given.
#
# usage: bench/ppm-vs-decode.sh [--runs N] [--side N]... [--screen] [--xwdtool PATH]
#                               [--old-xwdtool PATH] [--out DIR]... [--new-only] [--dir DIR]
#   --runs N        timed runs of every command on every file (default 7)
#   --side N        width and height of a file; repeat for several (default 8192 and 4096,
#                   none when --screen is given alone)
#   --screen        the 4096 x 4096 X server dumps of bench/make-screens.sh (24 and 8 bits)
#   --xwdtool       the tool to time (default: build/bench/bin/xwdtool, else build/default/bin/xwdtool)
#   --old-xwdtool   another build's xwdtool, whose convert is timed beside
#   --out DIR       where the PPM files go, such as a memory file system; repeat for
#                   several (default: beside the XWD files)
#   --new-only      only new outputs, none over an existing file
#   --dir DIR       write the XWD files there and keep them (default: a temporary directory, removed)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=7
sides=()
screen=0
xwdtool=""
old=""
outs=()
new_only=0
dir=""
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift ;;
    --side) sides+=("$2"); shift ;;
    --screen) screen=1 ;;
    --new-only) new_only=1 ;;
    --xwdtool) xwdtool=$2; shift ;;
    --old-xwdtool) old=$2; shift ;;
    --out) outs+=("$2"); shift ;;
    --dir) dir=$2; shift ;;
    -h | --help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "ppm-vs-decode.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
((${#sides[@]} || screen)) || sides=(8192 4096)

. "$repo/bench/find-xwdtool.sh"
find_xwdtool ppm-vs-decode.sh

if [ -z "$dir" ]; then
  dir=$(mktemp -d -t xwd-ppm-XXXXXX)
  trap 'rm -rf "$dir"' EXIT
else
  mkdir -p "$dir"
fi
((${#outs[@]})) || outs=("$dir")
out_args=()
((new_only)) && out_args+=(--new-only)
for out in "${outs[@]}"; do
  mkdir -p "$out"
  out_args+=(--out "$out")
done

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(free -g | awk '/^Mem:/ {print $2}') GiB memory"
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$runs runs of every command, medians"
files=()
for side in "${sides[@]}"; do
  mkdir -p "$dir/$side"
  python3 "$repo/bench/make_dumps.py" "$dir/$side" "$side" z32.xwd
  files+=("ZPixmap 32 bits, $side x $side=$dir/$side/z32.xwd")
done
if ((screen)); then
  # Its X programs talk a lot; shown only when it fails.
  if ! "$repo/bench/make-screens.sh" "$dir/screens" 4096 > "$dir/screens.log" 2>&1; then
    cat "$dir/screens.log" >&2
    exit 1
  fi
  files+=("24-bit X server screen, 4096 x 4096=$dir/screens/screen24.xwd"
    "8-bit PseudoColor X server screen, 4096 x 4096=$dir/screens/screen8.xwd")
fi
python3 "$repo/bench/ppm_vs_decode.py" --runs "$runs" --xwdtool "$xwdtool" \
  ${old:+--old-xwdtool "$old"} "${out_args[@]}" "${files[@]}"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
