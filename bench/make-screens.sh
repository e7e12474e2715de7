#!/usr/bin/env bash
# Real X server dumps for the conversion benchmarks: an Xvfb screen showing
# xterms full of text, clocks and eyes on a flat background, and a photo-like
# picture (ImageMagick's plasma fractal with noise) shown by xwud, dumped with
# `xwd -root`. Made at benchmark time, never kept in the repository.
#
# usage: bench/make-screens.sh DIR [SIDE]   (SIDE: width and height, default 4096)
# writes DIR/screen24.xwd (depth 24 TrueColor) and DIR/screen8.xwd (depth 8
# PseudoColor). Needs Xvfb, xterm, x11-apps, x11-xserver-utils and ImageMagick.
set -euo pipefail

dir=${1:?usage: make-screens.sh DIR [SIDE]}
side=${2:-4096}
mkdir -p "$dir"
work=$(mktemp -d -t xwd-screens-XXXXXX)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

convert=$(command -v convert-im6.q16 || command -v convert)
photo=$((side / 2))
# Smooth fractal clouds with fine noise: neither flat nor random, as a photo.
"$convert" -seed 7 -size "${photo}x${photo}" plasma:fractal -blur 0x2 \
  -attenuate 0.4 +noise Gaussian "$work/photo24.ppm"
"$convert" "$work/photo24.ppm" -depth 8 xwd:"$work/photo24.xwd"
"$convert" "$work/photo24.ppm" -dither FloydSteinberg -colors 160 -type Palette \
  xwd:"$work/photo8.xwd"

# Text for the terminals: long listings, as a desktop shows them.
find /usr/share/doc /usr/include -maxdepth 3 -printf '%M %u %8s %TY-%Tm-%Td %p\n' \
  2>/dev/null | head -n 20000 >"$work/listing.txt"

start_server() {  # depth, output name
  local depth=$1 name=$2 display
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${side}x${side}x${depth}" \
    >"$work/xvfb.log" 2>&1 &
  server=$!
  exec 3>&-
  for _ in $(seq 100); do
    display=$(cat "$work/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || { echo "make-screens.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$display"
  xsetroot -solid '#3a6ea5'
  local clients=()
  xwud -in "$work/photo$([ "$depth" = 8 ] && echo 8 || echo 24).xwd" \
    -geometry "+$((side / 2 - 40))+$((side / 8))" &
  clients+=($!)
  # The picture first, so that its colours are allocated before the others'.
  for _ in $(seq 100); do
    xwininfo -root -children | grep -q '"xwud' && break
    sleep 0.1
  done
  local cols=$((side / 24)) rows=$((side / 32))
  for k in 0 1 2 3; do
    xterm -geometry "${cols}x${rows}+$((40 + k * side / 16))+$((40 + k * side / 6))" \
      -bg white -fg black -e sh -c "tail -n +$((k * 3000 + 1)) '$work/listing.txt' | head -n 2500; sleep 3600" &
    clients+=($!)
  done
  xterm -geometry "${cols}x$((rows / 2))+$((side / 2))+$((side * 5 / 8))" -bg black -fg green \
    -e sh -c "cat '$work/listing.txt' | tail -n 400; sleep 3600" &
  clients+=($!)
  xclock -geometry "300x300+$((side - 360))+40" -update 1 &
  clients+=($!)
  xclock -digital -geometry "+$((side - 700))+400" &
  clients+=($!)
  xeyes -geometry "300x200+$((side - 360))+$((side - 260))" &
  clients+=($!)
  xlogo -geometry "400x400+60+$((side - 460))" &
  clients+=($!)
  sleep 4
  xwd -root -silent -out "$dir/$name"
  for pid in "${clients[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${clients[@]}" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
}

start_server 24 screen24.xwd
start_server 8 screen8.xwd
ls -l "$dir/screen24.xwd" "$dir/screen8.xwd"
