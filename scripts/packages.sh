# Debian packages the project needs, by purpose. Sourced by the scripts.
build_packages=(cmake ninja-build g++ gcc make pkg-config libpng-dev zlib1g-dev binutils ca-certificates)
# src/gdkpixbuf: the gdk-pixbuf loader
build_packages+=(libgdk-pixbuf-2.0-dev shared-mime-info)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb x11-apps x11-xserver-utils netpbm)
# tests/tool: every PNG the tool writes is checked by pngcheck
test_packages+=(pngcheck)
# The Python package and its tests, for Debian's interpreter: Pillow, NumPy,
# pytest, and pip building offline in a virtual environment
test_packages+=(python3-pil python3-numpy python3-pytest python3-setuptools python3-wheel
  python3-pip python3-venv)
# fuzz/smoke.sh (clang with libFuzzer) and scripts/valgrind.sh
test_packages+=(clang libclang-rt-14-dev valgrind)
# tests/pixbuf: the loader in real programs (gdk-pixbuf-thumbnailer, eog under
# Xvfb in a D-Bus session, its window found and dumped) on files of the peers
test_packages+=(libgdk-pixbuf2.0-bin eog dbus xvfb x11-apps x11-utils imagemagick graphicsmagick ffmpeg)
# tests/interop: the independent XWD programs run as peers (X server and
# clients, ImageMagick, GraphicsMagick, netpbm, FFmpeg, GIMP)
interop_packages=(xvfb x11-apps x11-utils x11-xserver-utils imagemagick graphicsmagick netpbm ffmpeg gimp)
