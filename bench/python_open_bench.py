#!/usr/bin/python3
"""Opening a large 32-bit XWD file through Pillow, beside xwdtool's decode
of the same file.

usage: /usr/bin/python3 bench/python_open_bench.py [--side N] [--runs N] [--build DIR]
                                                   [--file F]
  --side N    width and height of the file written (default 4096)
  --runs N    rounds (default 21)
  --build DIR the build whose xwdtool and libraries are used (default
              build/bench, else build/default); XWDPICTURE_LIBRARY and
              XWDFILTER_MODULE, when set, name the libraries instead
  --file F    time F instead of writing a file

The file is a ZPixmap of depth 24 in 32-bit pixels, TrueColor, LSBFirst, as
an X server on x86 writes it (bench/make_dumps.py), of random pixels, in a
temporary directory. Round by round, so that both see the same machine
state: `xwdtool bench-decode F` as a whole process (fltInfo, then fltLoad
into a bitmap, no conversion); in this process Image.open(F).load() (RGB,
what a Pillow user gets) and xwdfilter.read(F). Prints the medians and the
ratio of Pillow's open to the tool's decode, both of the medians and the
median of each round's own ratio, which the machine's drift between rounds
does not move.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(HERE)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--build")
    parser.add_argument("--file")
    return parser.parse_args()


def build_dir(chosen):
    if chosen:
        return chosen
    for name in ("bench", "default"):
        candidate = os.path.join(REPOSITORY, "build", name)
        if os.path.isfile(os.path.join(candidate, "bin", "xwdtool")):
            return candidate
    sys.exit("python_open_bench.py: no build with bin/xwdtool; give --build")


def write_dump(path, side):
    sys.path.insert(0, HERE)
    import make_dumps
    masks = (0xFF0000, 0xFF00, 0xFF)
    make_dumps.write(path, make_dumps.header(2, 24, side, side, 32, side * 4, 4, masks, 0),
                     side * side * 4)


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def main():
    options = arguments()
    build = build_dir(options.build)
    os.environ.setdefault("XWDPICTURE_LIBRARY", os.path.join(build, "lib", "libxwdpicture.so"))
    os.environ.setdefault("XWDFILTER_MODULE", os.path.join(build, "lib", "libxwdfilter.so"))
    sys.path.insert(0, os.path.join(REPOSITORY, "python"))
    import xwdfilter
    from PIL import Image

    xwdtool = os.path.join(build, "bin", "xwdtool")
    with tempfile.TemporaryDirectory() as scratch:
        path = options.file
        if path is None:
            path = os.path.join(scratch, "z32.xwd")
            write_dump(path, options.side)
        described = xwdfilter.info(path)

        def tool_decode():
            subprocess.run([xwdtool, "bench-decode", path], check=True)

        def pillow_open():
            with Image.open(path) as image:
                image.load()

        cases = {"xwdtool bench-decode (process)": tool_decode,
                 "Image.open + load (in process)": pillow_open,
                 "xwdfilter.read (in process)": lambda: xwdfilter.read(path)}
        times = {name: [] for name in cases}
        for function in cases.values():
            function()  # the file into the page cache, the libraries loaded
        for _ in range(options.runs):
            for name, function in cases.items():
                times[name].append(timed(function))

    print(f"file: {described['width']} x {described['height']}, depth {described['depth']}, "
          f"{described['bitsPerPixel']} bits per pixel, {os.cpu_count()} CPUs, "
          f"{options.runs} rounds")
    print(f"  {'case':34} {'median s':>9} {'min s':>9}")
    for name, values in times.items():
        print(f"  {name:34} {statistics.median(values):9.4f} {min(values):9.4f}")
    tool = times["xwdtool bench-decode (process)"]
    pillow = times["Image.open + load (in process)"]
    rounds = statistics.median(p / t for p, t in zip(pillow, tool))
    print(f"Pillow's open takes {statistics.median(pillow) / statistics.median(tool):.2f}x "
          f"the tool's decode (medians), {rounds:.2f}x (median of the rounds' ratios)")


if __name__ == "__main__":
    main()
