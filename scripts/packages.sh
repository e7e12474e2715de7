# Debian packages the project needs, by purpose. Sourced by the scripts.
build_packages=(cmake ninja-build g++ gcc make pkg-config libpng-dev zlib1g-dev binutils ca-certificates)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb x11-apps x11-xserver-utils netpbm)
# tests/tool: every PNG the tool writes is checked by pngcheck
test_packages+=(pngcheck)
# fuzz/smoke.sh (clang with libFuzzer) and scripts/valgrind.sh
test_packages+=(clang libclang-rt-14-dev valgrind)
# tests/interop: the independent XWD programs run as peers (X server and
# clients, ImageMagick, GraphicsMagick, netpbm, FFmpeg)
interop_packages=(xvfb x11-apps x11-utils x11-xserver-utils imagemagick graphicsmagick netpbm ffmpeg)
