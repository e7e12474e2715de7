#!/usr/bin/env python3
"""Times whole conversions by xwdtool and by the independent programs that do
the same (ImageMagick, GraphicsMagick, FFmpeg, netpbm), round by round so that
every program sees the same machine state, and prints for each the median
wall time, the median CPU time (user + system), the peak resident memory, the
output's size and, for reductions to a palette, its PSNR against the input.
Called by compare-peers.sh, which makes the input files."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def tools():
    convert = shutil.which("convert-im6.q16") or shutil.which("convert")
    return {
        "im": convert,
        "gm": shutil.which("gm"),
        "ffmpeg": shutil.which("ffmpeg"),
        "xwdtopnm": shutil.which("xwdtopnm"),
        "pnmtopng": shutil.which("pnmtopng"),
        "pngtopnm": shutil.which("pngtopnm"),
        "pnmtoxwd": shutil.which("pnmtoxwd"),
        "taskset": shutil.which("taskset"),
        "pnmquant": shutil.which("pnmquant"),
        "cat": shutil.which("cat"),
        "compare": shutil.which("compare-im6.q16") or shutil.which("compare"),
    }


def cases(xwdtool, screens, t, one_core):
    """(title, input, output extension, [(name, argv with {in} {out})], psnr?)."""
    im, gm, ff = t["im"], t["gm"], t["ffmpeg"]
    sh = shutil.which("sh")

    def netpbm(*stages):
        if not all(t.get(s) for s in [stage.split()[0] for stage in stages]):
            return None
        return [sh, "-c", " | ".join(stages) + " > {out}"]

    table = []
    for label, xwd in (("24-bit screen", screens["xwd24"]), ("8-bit PseudoColor screen",
                                                              screens["xwd8"])):
        png = [("xwdtool", [xwdtool, "convert", "{in}", "{out}"])]
        if not one_core:
            png += [("xwdtool fast", [xwdtool, "convert", "--compression", "fast", "{in}",
                                      "{out}"]),
                    ("xwdtool best", [xwdtool, "convert", "--compression", "best", "{in}",
                                      "{out}"])]
        png += [("ImageMagick", [im, "{in}", "{out}"] if im else None),
                ("GraphicsMagick", [gm, "convert", "{in}", "{out}"] if gm else None),
                ("FFmpeg", [ff, "-v", "error", "-y", "-i", "{in}", "{out}"] if ff else None),
                ("netpbm", netpbm("xwdtopnm {in} 2>/dev/null", "pnmtopng"))]
        table.append(("XWD to PNG, " + label, xwd, "png", png, False))
        if one_core:
            continue
        ppm = [("xwdtool", [xwdtool, "convert", "{in}", "{out}"]),
               ("xwdtool decode only", [xwdtool, "bench-decode", "{in}"]),
               ("ImageMagick", [im, "{in}", "{out}"] if im else None),
               ("GraphicsMagick", [gm, "convert", "{in}", "{out}"] if gm else None),
               ("FFmpeg", [ff, "-v", "error", "-y", "-i", "{in}", "{out}"] if ff else None),
               ("netpbm", netpbm("xwdtopnm {in} 2>/dev/null"))]
        # The floor: the same bytes written to a new file, by cat.
        same = screens["ppm24"] if xwd == screens["xwd24"] else screens["ppm8"]
        ppm.append(("cat of the PPM", [sh, "-c", "cat '%s' > {out}" % same]))
        table.append(("XWD to PPM, " + label, xwd, "ppm", ppm, False))
    if one_core:
        return table
    for label, source in (("PNG", screens["png24"]), ("PPM", screens["ppm24"])):
        reader = "pngtopnm {in}" if label == "PNG" else "cat {in}"
        # ImageMagick and GraphicsMagick write 24 bits per pixel, netpbm 32.
        rows24 = [("xwdtool --bits 24", [xwdtool, "convert", "--bits", "24", "{in}", "{out}"]),
                  ("ImageMagick", [im, "{in}", "{out}"] if im else None),
                  ("GraphicsMagick", [gm, "convert", "{in}", "{out}"] if gm else None),
                  ("FFmpeg rgb24", [ff, "-v", "error", "-y", "-i", "{in}", "-pix_fmt", "rgb24",
                                    "{out}"] if ff else None)]
        rows32 = [("xwdtool", [xwdtool, "convert", "{in}", "{out}"]),
                  ("FFmpeg bgr0", [ff, "-v", "error", "-y", "-i", "{in}", "-pix_fmt", "bgr0",
                                   "{out}"] if ff else None),
                  ("netpbm", netpbm(reader, "pnmtoxwd 2>/dev/null"))]
        for bits, rows in ((24, rows24), (32, rows32)):
            table.append(("%s to XWD at %d bits a pixel, 24-bit screen" % (label, bits), source,
                          "xwd", rows, False))
    quantise = [("xwdtool", [xwdtool, "convert", "--bits", "8", "{in}", "{out}"]),
                ("xwdtool --dither", [xwdtool, "convert", "--bits", "8", "--dither", "{in}",
                                      "{out}"]),
                ("ImageMagick", [im, "{in}", "-colors", "256", "{out}"] if im else None),
                ("ImageMagick +dither", [im, "{in}", "+dither", "-colors", "256", "{out}"]
                 if im else None),
                ("GraphicsMagick", [gm, "convert", "{in}", "-colors", "256", "{out}"]
                 if gm else None)]
    # netpbm's pnmquant takes about a minute on a 4096 x 4096 screen: left out.
    table.append(("PNG to XWD at 8 bits (a palette made), 24-bit screen", screens["png24"],
                  "xwd", quantise, True))
    palette = [("xwdtool", [xwdtool, "convert", "{in}", "{out}"]),
               ("ImageMagick", [im, "{in}", "{out}"] if im else None),
               ("GraphicsMagick", [gm, "convert", "{in}", "{out}"] if gm else None),
               ("FFmpeg", [ff, "-v", "error", "-y", "-i", "{in}", "{out}"] if ff else None),
               ("netpbm", netpbm("pngtopnm {in}", "pnmtoxwd"))]
    table.append(("PNG (8-bit palette) to XWD, 8-bit screen", screens["png8"], "xwd", palette,
                  False))
    return table


def run_once(argv, time_program, report):
    wrapped = [time_program, "-f", "%U %S %M", "-o", report] + argv
    start = time.perf_counter()
    done = subprocess.run(wrapped, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    cpu, peak = None, None
    try:
        with open(report) as text:
            fields = text.read().split()
        numbers = [f for f in fields if re.fullmatch(r"[0-9.]+", f)]
        if len(numbers) >= 3:
            cpu = float(numbers[-3]) + float(numbers[-2])
            peak = int(numbers[-1])
    except OSError:
        pass
    if done.returncode != 0:
        message = done.stderr.decode(errors="replace").strip().splitlines()
        return wall, cpu, peak, message[0] if message else "exit status %d" % done.returncode
    return wall, cpu, peak, None


def psnr(compare, reference, output):
    if not compare:
        return None
    done = subprocess.run([compare, "-metric", "PSNR", reference, output, "null:"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    text = done.stderr.decode(errors="replace").split()
    return text[0] if text else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--xwdtool", required=True)
    parser.add_argument("--one-core", action="store_true",
                        help="every program pinned to CPU 0 (taskset -c 0), PNG output only")
    parser.add_argument("--dir", required=True, help="holds the screens; outputs go there too")
    options = parser.parse_args()
    t = tools()
    time_program = shutil.which("time")
    if not time_program:
        sys.exit("compare_conversions.py: needs GNU time (package time)")
    if options.one_core and not t["taskset"]:
        sys.exit("compare_conversions.py: --one-core needs taskset")
    d = options.dir
    screens = {"xwd24": os.path.join(d, "screen24.xwd"), "xwd8": os.path.join(d, "screen8.xwd"),
               "png24": os.path.join(d, "screen24.png"), "png8": os.path.join(d, "screen8.png"),
               "ppm24": os.path.join(d, "screen24.ppm"), "ppm8": os.path.join(d, "screen8.ppm")}
    report = tempfile.NamedTemporaryFile(prefix="xwd-time-", delete=False).name
    try:
        for title, source, extension, programs, measure_psnr in cases(
                options.xwdtool, screens, t, options.one_core):
            print("\n%s%s: %s, %.1f MiB" % (title, " (one core)" if options.one_core else "",
                                            os.path.basename(source),
                                            os.path.getsize(source) / 2**20))
            subprocess.run(["cat", source], stdout=subprocess.DEVNULL, check=False)
            present = [(n, a) for n, a in programs if a]
            missing = [n for n, a in programs if not a]
            walls = {n: [] for n, _ in present}
            cpus = {n: [] for n, _ in present}
            peaks = {n: [] for n, _ in present}
            sizes, failures = {}, {}
            outputs = {n: os.path.join(d, "out-%d.%s" % (k, extension))
                       for k, (n, _) in enumerate(present)}
            for _ in range(options.runs):
                for name, argv in present:
                    if name in failures:
                        continue
                    command = [a.replace("{in}", source).replace("{out}", outputs[name])
                               for a in argv]
                    if options.one_core:
                        command = [t["taskset"], "-c", "0"] + command
                    wall, cpu, peak, failure = run_once(command, time_program, report)
                    if failure:
                        failures[name] = failure.replace(d + "/", "")
                        continue
                    walls[name].append(wall)
                    if cpu is not None:
                        cpus[name].append(cpu)
                    if peak is not None:
                        peaks[name].append(peak)
            print("  %-20s %9s %9s %9s %10s %12s%s" % ("program", "wall s", "CPU s", "vs ours",
                                                         "peak MiB", "output MB",
                                                         "   PSNR dB" if measure_psnr else ""))
            ours = present[0][0]  # every table starts with xwdtool
            base = statistics.median(walls[ours]) if walls.get(ours) else None
            for name, argv in present:
                if name in failures:
                    print("  %-20s fails: %s" % (name, failures[name][:90]))
                    continue
                wall = statistics.median(walls[name])
                cpu = "%.3f" % statistics.median(cpus[name]) if cpus[name] else "-"
                peak = "%.1f" % (max(peaks[name]) / 1024) if peaks[name] else "-"
                out = outputs[name]
                size = "%.3f" % (os.path.getsize(out) / 1e6) if os.path.exists(out) else "-"
                extra = ""
                if measure_psnr and os.path.exists(out):
                    extra = "   %s" % (psnr(t["compare"], source, out) or "-")
                print("  %-20s %9.3f %9s %9s %10s %12s%s" % (
                    name, wall, cpu, "%.2fx" % (wall / base) if base else "-", peak, size, extra))
            for name in missing:
                print("  %-20s not installed" % name)
            peers = [(statistics.median(walls[n]), n) for n in walls
                     if not n.startswith("xwdtool") and not n.startswith("cat")
                     and walls[n] and n not in failures]
            if base and peers:
                fastest = min(peers)
                print("  fastest peer: %s, %.2fx xwdtool's wall time" % (fastest[1],
                                                                         fastest[0] / base))
            if extension == "png" and "xwdtool" in outputs and "ImageMagick" in outputs and all(
                    os.path.exists(outputs[n]) for n in ("xwdtool", "ImageMagick")):
                print("  xwdtool's PNG is %.3fx the size of ImageMagick's" % (
                    os.path.getsize(outputs["xwdtool"]) / os.path.getsize(outputs["ImageMagick"])))
            for out in outputs.values():
                if os.path.exists(out):
                    os.unlink(out)
    finally:
        os.unlink(report)
    return 0


if __name__ == "__main__":
    sys.exit(main())
