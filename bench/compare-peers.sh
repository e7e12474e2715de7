#!/usr/bin/env bash
# Whole-process comparison: xwdtool decoding large XWD files, without writing
# any output, beside the independent XWD readers (ImageMagick, GraphicsMagick,
# netpbm, FFmpeg) and cat as the floor, on the same files in one run.
#
# usage: bench/compare-peers.sh [--install] [--runs N] [--side N] [--xwdtool PATH] [--dir DIR]
#   --install   install the peers and GNU time first (scripts/ensure-packages.sh)
#   --runs N    timed runs of every program on every file (default 5)
#   --side N    width and height of the files (default 8192)
#   --xwdtool   the tool to time (default: build/bench/bin/xwdtool, else build/default/bin/xwdtool)
#   --dir DIR   write the files there and keep them (default: a temporary directory, removed)
# Peers that are not installed are reported as missing. Nothing is installed
# unless --install is given.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
side=8192
install=0
xwdtool=""
dir=""
while (($#)); do
  case "$1" in
    --install) install=1 ;;
    --runs) runs=$2; shift ;;
    --side) side=$2; shift ;;
    --xwdtool) xwdtool=$2; shift ;;
    --dir) dir=$2; shift ;;
    -h | --help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "compare-peers.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

if ((install)); then
  "$repo/scripts/ensure-packages.sh" imagemagick graphicsmagick netpbm ffmpeg time
fi

if [ -z "$xwdtool" ]; then
  for candidate in "$repo/build/bench/bin/xwdtool" "$repo/build/default/bin/xwdtool"; do
    if [ -x "$candidate" ]; then
      xwdtool=$candidate
      break
    fi
  done
fi
if [ -z "$xwdtool" ] || [ ! -x "$xwdtool" ]; then
  echo "compare-peers.sh: no xwdtool; build it first (cmake --preset bench && cmake --build build/bench)" >&2
  exit 1
fi
# Decoding into the tool's bitmap and nothing else.
if ! "$xwdtool" --help 2>&1 | grep -q "bench-decode"; then
  echo "compare-peers.sh: $xwdtool has no bench-decode command" >&2
  exit 1
fi

if [ -z "$dir" ]; then
  dir=$(mktemp -d -t xwd-peers-XXXXXX)
  trap 'rm -rf "$dir"' EXIT
else
  mkdir -p "$dir"
fi

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(free -g | awk '/^Mem:/ {print $2}') GiB memory"
echo "files: ${side} x ${side} (and one at half the side), $runs runs of every program, medians"
python3 "$repo/bench/make_dumps.py" "$dir" "$side"

python3 "$repo/bench/compare_peers.py" --runs "$runs" --xwdtool "$xwdtool" bench-decode "{file}" -- \
  "ZPixmap 32 bits=$dir/z32.xwd" \
  "ZPixmap 8 bits, 256 colours=$dir/z8.xwd" \
  "ZPixmap 1 bit=$dir/z1.xwd" \
  "XYPixmap 8 planes=$dir/xy8.xwd" \
  "XYPixmap 8 planes, half side=$dir/xy8-half.xwd"
