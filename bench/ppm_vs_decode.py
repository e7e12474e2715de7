#!/usr/bin/env python3
"""Times `xwdtool convert F out.ppm` beside `xwdtool bench-decode F` (the
same file read into a bitmap of the delivered rows, nothing converted or
written) and cat of the same PPM, round by round so that every command sees
the same machine state, and optionally an older xwdtool's convert of the
same file. Every output is timed into each --out directory twice: as a new
file, and over an existing output (a copy of the PPM put there and flushed
before the run, outside the timing), which the file system must free when
the new one replaces it. Every output is flushed after its run, outside the
timing, so that no run's writeback lands in the next one. Prints medians,
minima, maxima, the ratio of each median to the decode's and peak memory.
Called by ppm-vs-decode.sh, which writes the files and finds the programs."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from compare_peers import run_once


def file_system(directory):
    """The device and type of the file system that holds directory."""
    done = subprocess.run(["df", "-PT", directory], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=False)
    lines = done.stdout.decode(errors="replace").splitlines()
    fields = lines[-1].split() if len(lines) > 1 else []
    return "%s (%s)" % (fields[0], fields[1]) if len(fields) > 1 else directory


def flush(path):
    if os.path.exists(path):
        fd = os.open(path, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)


def prepare(path, existing, reference):
    """No file at path, or a flushed copy of reference."""
    if os.path.exists(path):
        os.unlink(path)
    if existing:
        shutil.copyfile(reference, path)
        flush(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--xwdtool", required=True)
    parser.add_argument("--old-xwdtool", help="an older build's xwdtool, for its convert")
    parser.add_argument("--out", action="append", required=True,
                        help="a directory the PPM files are written to; repeat for several")
    parser.add_argument("--new-only", action="store_true",
                        help="only new files, no output over an existing one")
    parser.add_argument("files", nargs="+", help="LABEL=PATH of every file to read")
    options = parser.parse_args()

    time_program = shutil.which("time")
    if not time_program:
        print("missing: GNU time (package time); peak memory is not reported")
    memory_file = tempfile.NamedTemporaryFile(prefix="xwd-peak-", delete=False).name
    tools = [("convert", options.xwdtool)]
    if options.old_xwdtool:
        tools.append(("old convert", options.old_xwdtool))
    states = [("new file", False)] + ([] if options.new_only else [("over old", True)])
    try:
        for item in options.files:
            label, path = item.split("=", 1)
            size = os.path.getsize(path)
            reference = os.path.join(os.path.dirname(path), "xwd-ppm-reference.ppm")
            run_once([options.xwdtool, "convert", path, reference], None, memory_file)
            print("\n%s: %s, %.1f MiB, PPM %.1f MiB" %
                  (label, os.path.basename(path), size / 2**20,
                   os.path.getsize(reference) / 2**20))
            # (group, name, command, output, existing)
            commands = [("", "bench-decode", [options.xwdtool, "bench-decode", path], None, False)]
            for out in options.out:
                ppm = os.path.join(out, "xwd-ppm-vs-decode.ppm")
                group = "PPM on %s" % file_system(out)
                for state, existing in states:
                    for name, tool in tools:
                        commands.append((group, "%s, %s" % (name, state),
                                         [tool, "convert", path, ppm], ppm, existing))
                    commands.append((group, "cat, %s" % state,
                                     ["sh", "-c", 'cat "$1" > "$2"', "sh", reference, ppm], ppm,
                                     existing))
            run_once(["cat", path], None, memory_file)  # into the page cache
            run_once(["cat", reference], None, memory_file)
            times = {(g, n): [] for g, n, _, _, _ in commands}
            peaks = {(g, n): [] for g, n, _, _, _ in commands}
            for _ in range(options.runs):
                for group, name, command, ppm, existing in commands:
                    if ppm:
                        prepare(ppm, existing, reference)
                    seconds, peak, failure = run_once(command, time_program, memory_file)
                    if ppm:
                        flush(ppm)
                    if failure:
                        print("  %s failed: %s" % (name, failure))
                        return 1
                    times[(group, name)].append(seconds)
                    if peak is not None:
                        peaks[(group, name)].append(peak)
            for _, _, _, ppm, _ in commands:
                if ppm and os.path.exists(ppm):
                    os.unlink(ppm)
            os.unlink(reference)
            base = statistics.median(times[("", "bench-decode")])
            print("  %-24s %10s %10s %10s %12s %10s" %
                  ("command", "median s", "min s", "max s", "vs decode", "peak MiB"))
            shown = None
            for group, name, _, _, _ in commands:
                if group != shown:
                    if group:
                        print("  %s" % group)
                    shown = group
                key = (group, name)
                median = statistics.median(times[key])
                peak = "%.1f" % (max(peaks[key]) / 1024) if peaks[key] else "-"
                print("  %-24s %10.4f %10.4f %10.4f %11.2fx %10s" %
                      (("  " if group else "") + name, median, min(times[key]), max(times[key]),
                       median / base, peak))
    finally:
        os.unlink(memory_file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
