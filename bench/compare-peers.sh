#!/usr/bin/env bash
# Whole-process comparison with the independent XWD programs (ImageMagick,
# GraphicsMagick, netpbm, FFmpeg) on the same files in one run: first
# xwdtool decoding large XWD files without writing any output, beside the
# peers reading them and cat as the floor; then whole conversions of real X
# server dumps (bench/make-screens.sh): XWD to PNG (also every program on one
# core) and to PPM, PNG and PPM to XWD, a 24-bit screen reduced to 8 bits.
#
# usage: bench/compare-peers.sh [--install] [--runs N] [--side N] [--screen-side N]
#                               [--only decode|convert] [--xwdtool PATH] [--dir DIR]
#   --install   install the peers, GNU time and the X programs first (scripts/ensure-packages.sh)
#   --runs N    timed runs of every program on every file (default 5)
#   --side N    width and height of the decoding files (default 8192)
#   --screen-side N  width and height of the screens to convert (default 4096)
#   --only      just the decoding or just the conversions
#   --xwdtool   the tool to time (default: build/bench/bin/xwdtool, else build/default/bin/xwdtool)
#   --dir DIR   write the files there and keep them (default: a temporary directory, removed)
# Peers that are not installed are reported as missing. Nothing is installed
# unless --install is given.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
side=8192
screen_side=4096
only=""
install=0
xwdtool=""
dir=""
while (($#)); do
  case "$1" in
    --install) install=1 ;;
    --runs) runs=$2; shift ;;
    --side) side=$2; shift ;;
    --screen-side) screen_side=$2; shift ;;
    --only) only=$2; shift ;;
    --xwdtool) xwdtool=$2; shift ;;
    --dir) dir=$2; shift ;;
    -h | --help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "compare-peers.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

if ((install)); then
  "$repo/scripts/ensure-packages.sh" imagemagick graphicsmagick netpbm ffmpeg time \
    xvfb xterm x11-apps x11-utils x11-xserver-utils
fi

. "$repo/bench/find-xwdtool.sh"
find_xwdtool compare-peers.sh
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
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$only" != convert ]; then
  echo "decoding files: ${side} x ${side} (and one at half the side), $runs runs of every program, medians"
  python3 "$repo/bench/make_dumps.py" "$dir" "$side"
  python3 "$repo/bench/compare_peers.py" --runs "$runs" --xwdtool "$xwdtool" bench-decode "{file}" -- \
    "ZPixmap 32 bits=$dir/z32.xwd" \
    "ZPixmap 8 bits, 256 colours=$dir/z8.xwd" \
    "ZPixmap 1 bit=$dir/z1.xwd" \
    "XYPixmap 8 planes=$dir/xy8.xwd" \
    "XYPixmap 8 planes, half side=$dir/xy8-half.xwd"
  rm -f "$dir"/z32.xwd "$dir"/z8.xwd "$dir"/z1.xwd "$dir"/xy8.xwd "$dir"/xy8-half.xwd
fi

if [ "$only" != decode ]; then
  echo
  echo "conversions: X server dumps of ${screen_side} x ${screen_side}, $runs runs of every program, medians"
  bash "$repo/bench/make-screens.sh" "$dir" "$screen_side" >/dev/null 2>&1
  # The other inputs made by ImageMagick, so that no input is our own output.
  convert=$(command -v convert-im6.q16 || command -v convert)
  "$convert" "$dir/screen24.xwd" "$dir/screen24.png"
  "$convert" "$dir/screen24.xwd" "$dir/screen24.ppm"
  "$convert" "$dir/screen8.xwd" "$dir/screen8.png"
  "$convert" "$dir/screen8.xwd" "$dir/screen8.ppm"
  python3 "$repo/bench/compare_conversions.py" --runs "$runs" --xwdtool "$xwdtool" --dir "$dir"
  python3 "$repo/bench/compare_conversions.py" --runs "$runs" --xwdtool "$xwdtool" --dir "$dir" \
    --one-core
fi
