#!/usr/bin/env python3
"""Times xwdtool's decoding against the independent XWD readers on the same
files, round by round so that every program sees the same machine state, and
prints the medians, their ratios to xwdtool and the peak memory of each.
Called by compare-peers.sh, which builds the files and finds the programs."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def peers():
    """(name, program, argument list with {file}) of every peer, in table order."""
    convert = shutil.which("convert-im6.q16") or shutil.which("convert")
    table = [
        ("ImageMagick", convert, ["{file}", "null:"]),
        ("GraphicsMagick", shutil.which("gm"), ["convert", "{file}", "null:"]),
        ("netpbm xwdtopnm", shutil.which("xwdtopnm"), ["{file}"]),
        ("FFmpeg", shutil.which("ffmpeg"), ["-v", "error", "-i", "{file}", "-f", "null", "-"]),
        ("cat", shutil.which("cat"), ["{file}"]),
    ]
    return table


def run_once(command, time_program, memory_file):
    """Wall seconds, peak resident KiB (None when unknown), and the first line
    of the error output when the program failed."""
    wrapped = command
    if time_program:
        wrapped = [time_program, "-f", "%M", "-o", memory_file] + command
    start = time.perf_counter()
    done = subprocess.run(wrapped, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    peak = None
    if time_program:
        try:
            with open(memory_file) as report:
                lines = [line for line in report.read().split() if line.isdigit()]
                peak = int(lines[-1]) if lines else None
        except OSError:
            pass
    if done.returncode != 0:
        message = done.stderr.decode(errors="replace").strip().splitlines()
        return seconds, peak, (message[0] if message else "exit status %d" % done.returncode)
    return seconds, peak, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--xwdtool", nargs="+", required=True,
                        help="xwdtool's decoding command, {file} standing for the file")
    parser.add_argument("files", nargs="+", help="LABEL=PATH of every file to read")
    options = parser.parse_args()

    time_program = shutil.which("time")  # GNU time; the shell's keyword is not on PATH
    programs = [("xwdtool", options.xwdtool[0], options.xwdtool[1:])]
    missing = []
    for name, program, arguments in peers():
        if program:
            programs.append((name, program, arguments))
        else:
            missing.append(name)
    if missing:
        print("missing (not installed): " + ", ".join(missing))
    if not time_program:
        print("missing: GNU time (package time); peak memory is not reported")

    memory_file = tempfile.NamedTemporaryFile(prefix="xwd-peak-", delete=False).name
    try:
        for item in options.files:
            label, path = item.split("=", 1)
            size = os.path.getsize(path)
            print("\n%s: %s, %.1f MiB" % (label, os.path.basename(path), size / 2**20))
            # Into the page cache before the first timed run.
            subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=False)
            times = {name: [] for name, _, _ in programs}
            peaks = {name: [] for name, _, _ in programs}
            failures = {}
            for _ in range(options.runs):
                for name, program, arguments in programs:
                    if name in failures:
                        continue
                    command = [program] + [a.replace("{file}", path) for a in arguments]
                    seconds, peak, failure = run_once(command, time_program, memory_file)
                    if failure:
                        failures[name] = failure.replace(path, os.path.basename(path))
                        continue
                    times[name].append(seconds)
                    if peak is not None:
                        peaks[name].append(peak)
            base = statistics.median(times["xwdtool"]) if times["xwdtool"] else None
            print("  %-16s %10s %10s %14s %12s" %
                  ("program", "median s", "min s", "vs xwdtool", "peak MiB"))
            for name, _, _ in programs:
                if name in failures:
                    print("  %-16s does not read it: %s" % (name, failures[name][:90]))
                    continue
                median = statistics.median(times[name])
                ratio = "%.2fx" % (median / base) if base else "-"
                peak = "%.1f" % (max(peaks[name]) / 1024) if peaks[name] else "-"
                print("  %-16s %10.4f %10.4f %14s %12s" %
                      (name, median, min(times[name]), ratio, peak))
            if base:
                readers = [(statistics.median(times[n]), n) for n, _, _ in programs
                           if n not in ("xwdtool", "cat") and n not in failures]
                if readers:
                    fastest = min(readers)
                    print("  fastest peer: %s, %.1fx xwdtool's time" % (fastest[1], fastest[0] / base))
                else:
                    print("  no peer reads this file")
                if times.get("cat"):
                    print("  xwdtool takes %.2fx the time of cat" %
                          (base / statistics.median(times["cat"])))
                if peaks["xwdtool"]:
                    print("  xwdtool peak memory: %.1f MiB for %.1f MiB of image data (%.2fx)" %
                          (max(peaks["xwdtool"]) / 1024, size / 2**20,
                           max(peaks["xwdtool"]) * 1024 / size))
    finally:
        os.unlink(memory_file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
