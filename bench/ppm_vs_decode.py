#!/usr/bin/env python3
"""Times `xwdtool convert F out.ppm` beside `xwdtool bench-decode F` (the
same file read into a bitmap of the delivered rows, nothing converted or
written) and `cat F`, round by round so that every command sees the same
machine state, and optionally an older xwdtool's convert of the same file.
Each PPM is removed before the next run, outside the timing. Prints medians,
minima, maxima, the ratio of each median to the decode's and peak memory.
Called by ppm-vs-decode.sh, which writes the files and finds the programs."""
import argparse
import os
import statistics
import shutil
import sys
import tempfile

from compare_peers import run_once


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--xwdtool", required=True)
    parser.add_argument("--old-xwdtool", help="an older build's xwdtool, for its convert")
    parser.add_argument("--out", required=True, help="directory the PPM files are written to")
    parser.add_argument("files", nargs="+", help="LABEL=PATH of every file to read")
    options = parser.parse_args()

    time_program = shutil.which("time")
    if not time_program:
        print("missing: GNU time (package time); peak memory is not reported")
    ppm = os.path.join(options.out, "xwd-ppm-vs-decode.ppm")
    memory_file = tempfile.NamedTemporaryFile(prefix="xwd-peak-", delete=False).name
    try:
        for item in options.files:
            label, path = item.split("=", 1)
            size = os.path.getsize(path)
            print("\n%s: %s, %.1f MiB, PPM into %s" %
                  (label, os.path.basename(path), size / 2**20, options.out))
            commands = [
                ("bench-decode", [options.xwdtool, "bench-decode", path]),
                ("convert to PPM", [options.xwdtool, "convert", path, ppm]),
            ]
            if options.old_xwdtool:
                commands.append(("old convert", [options.old_xwdtool, "convert", path, ppm]))
            commands.append(("cat", ["cat", path]))
            run_once(["cat", path], None, memory_file)  # into the page cache
            times = {name: [] for name, _ in commands}
            peaks = {name: [] for name, _ in commands}
            for _ in range(options.runs):
                for name, command in commands:
                    if os.path.exists(ppm):
                        os.unlink(ppm)
                    seconds, peak, failure = run_once(command, time_program, memory_file)
                    if failure:
                        print("  %s failed: %s" % (name, failure))
                        return 1
                    times[name].append(seconds)
                    if peak is not None:
                        peaks[name].append(peak)
            if os.path.exists(ppm):
                os.unlink(ppm)
            base = statistics.median(times["bench-decode"])
            print("  %-16s %10s %10s %10s %12s %10s" %
                  ("command", "median s", "min s", "max s", "vs decode", "peak MiB"))
            for name, _ in commands:
                median = statistics.median(times[name])
                peak = "%.1f" % (max(peaks[name]) / 1024) if peaks[name] else "-"
                print("  %-16s %10.4f %10.4f %10.4f %11.2fx %10s" %
                      (name, median, min(times[name]), max(times[name]), median / base, peak))
    finally:
        os.unlink(memory_file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
