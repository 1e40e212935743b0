#!/usr/bin/env python3
"""Runs every benchmark of the project once and prints each figure beside its target.

Usage: bench/report.py BUILD_DIR   (a Release build with the bench_* targets built)

Besides the benchmark executables it measures the real programs: the window (rovozo) in a
live demo run of fixed length against the built-in virtual instrument, its widgets painting
on the offscreen platform, CPU from the program's own accounting (--load-report); the same
under Xvfb with the accessibility bus on; and 100 "DRS??" exchanges at 9600 baud through
rovozo-cli and through the window over an independent paced line (serial_ratio.py).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent

# (benchmark executable, name pattern, figure, how to read it, target text, check)
TARGETS = [
    ("serial_link", r"BM_PacedWaveformExchanges", "9600 baud pty, 100 DRS?? exchanges: link ratio",
     lambda b: b["link_ratio"], ">= 0.95", lambda v: v >= 0.95),
    ("serial_link", r"BM_PacedWaveformExchanges", "  CPU share of one core while exchanging",
     lambda b: b["cpu_share"], "< 0.02", lambda v: v < 0.02),
    ("serial_link", r"BM_PacedWaveformExchanges", "  CPU per exchange (us)",
     lambda b: b["cpu_us_per_exchange"], "-", None),
    ("usb_exchange", r"UsbExchange/Canned$", "USB DRS?? exchange, program's own cost (us)",
     lambda b: us(b), "< 100", lambda v: v < 100),
    ("replies", r"BM_TabSwitchFrame", "tab-switch frame of 9 tokens, per token (us)",
     lambda b: us(b) / 9, "< 2", lambda v: v < 2),
    ("replies", r"BM_TrendPoint", "trend point token (us)", lambda b: us(b), "< 2", lambda v: v < 2),
    ("replies", r"BM_LogRow", "log row token (us)", lambda b: us(b), "< 2", lambda v: v < 2),
    ("scope", r"BM_RecordChangedHeader", "waveform record into the display list (us)",
     lambda b: us(b), "< 1000 with paint", None),
    ("ui_paint", r"BM_PaintScope96dpi", "paint of the scope screen offscreen (us)",
     lambda b: us(b), "< 1000 with record", None),
    ("ui_paint", r"BM_RecordAndPaint", "record + paint together (us)", lambda b: us(b), "< 1000",
     lambda v: v < 1000),
    ("logger", r"BM_RecallIntoGrid", "recall of 17 000 records: CPU (ms)",
     lambda b: b["all_blocks_cpu_ms"], "< 1000", lambda v: v < 1000),
    ("logger", r"BM_RecallIntoGrid", "  per block (us)", lambda b: b["mean_us_per_block"], "flat", None),
    ("logger", r"BM_RecallIntoGrid", "  last 50 blocks / first 50 blocks",
     lambda b: b["last_over_first"], "~1 (flat)", lambda v: v < 2),
    ("logger", r"BM_RecallIntoGrid", "  heap held with the grid (MB)",
     lambda b: b["heap_MB_with_grid"], "< 30", lambda v: v < 30),
    ("files", r"BM_SaveTxt17000", "save 17 000-row .txt (ms)", lambda b: ms(b), "< 200", lambda v: v < 200),
    ("files", r"BM_LoadTxt17000", "load 17 000-row .txt (ms)", lambda b: ms(b), "< 200", lambda v: v < 200),
    ("files", r"BM_SaveXls17000", "save 17 000-row .xls (ms)", lambda b: ms(b), "< 200", lambda v: v < 200),
    ("files", r"BM_LoadXls17000", "load 17 000-row .xls (ms)", lambda b: ms(b), "< 200", lambda v: v < 200),
    ("files", r"BM_SaveWfm", "save .wfm (ms)", lambda b: ms(b), "< 200", lambda v: v < 200),
    ("files", r"BM_LoadWfm", "load .wfm (ms)", lambda b: ms(b), "< 200", lambda v: v < 200),
]

# Programs that print their own figures; each line is shown as it is.
PLAIN = [
    ("live_sampling", [], "live sampling at 0.001 s (target: under a tenth of a core)"),
    ("cli", [], "rovozo-cli"),
    ("soak", [], "soak (target: growth <= 1 MB after warm-up)"),
]

UNIT = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def us(b):
    return b["real_time"] * UNIT[b["time_unit"]]


def ms(b):
    return us(b) / 1000.0


def run_json(exe):
    out = subprocess.run([str(exe), "--benchmark_format=json"], capture_output=True, text=True,
                         env={"QT_QPA_PLATFORM": "offscreen", "PATH": "/usr/bin:/bin"})
    if out.returncode != 0:
        raise RuntimeError(f"{exe.name} failed: {out.stderr[-500:]}")
    return json.loads(out.stdout)["benchmarks"]


def demo_load(build, sampling, seconds, accessible=False):
    """One live demo run of the window; its --load-report figures as a dict."""
    with tempfile.TemporaryDirectory() as folder:
        cmd = [str(build / "src" / "rovozo"), "--simulate", "--demo", "--folder", folder, "--sampling-time",
               str(sampling), "--quit-after", str(int(seconds * 1000) + 200), "--load-report"]
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "QT_QPA_PLATFORM": "offscreen"}
        if accessible:
            # Qt's accessibility bridge needs a real platform: Xvfb, a session bus and the
            # accessibility bus on it, as a desktop has them.
            env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            inner = "/usr/libexec/at-spi-bus-launcher --launch-immediately & sleep 1; exec " + " ".join(cmd)
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "dbus-run-session", "--", "sh", "-c", inner]
        out = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=seconds + 120)
        line = next((l for l in out.stdout.splitlines() if l.startswith("records=")), None)
        if line is None:
            raise RuntimeError(f"no load report (rc {out.returncode}): {out.stderr[-300:]}")
        return {k: float(v) for k, v in (f.split("=") for f in line.split())}


def idle_share(build, frames=False):
    """The share of one core of bench_idle_loop on this machine now: the wake-ups alone, or
    with frames, what the window shows at 100 records/s with nothing behind it."""
    out = subprocess.run([str(build / "bench" / "bench_idle_loop"), "8"] + (["--frames"] if frames else []),
                         capture_output=True, text=True,
                         timeout=120, env={"PATH": "/usr/bin:/bin", "QT_QPA_PLATFORM": "offscreen"})
    line = next((l for l in out.stdout.splitlines() if l.startswith("ticks=")), None)
    if line is None:
        raise RuntimeError(f"bench_idle_loop gave no figures (rc {out.returncode}): {out.stderr[-300:]}")
    fig = {k: float(v) for k, v in (f.split("=") for f in line.split())}
    return fig["cpu_seconds"] / fig["seconds"]


def program_figures(build):
    """(figure, value or exception, target, check) rows measured through the programs."""
    rows = []

    def add(figure, compute, target, check):
        try:
            rows.append((figure, compute(), target, check))
        except (RuntimeError, subprocess.SubprocessError, OSError, KeyError, ValueError, ZeroDivisionError) as e:
            rows.append((figure, e, target, check))

    for accessible in (False, True):
        if accessible and not (shutil.which("xvfb-run") and shutil.which("dbus-run-session")):
            continue
        where = "Xvfb + accessibility bus" if accessible else "offscreen"
        fast = slow = None
        try:
            fast = demo_load(build, 0.001, 8, accessible)
            slow = demo_load(build, 0.01, 8, accessible)
        except (RuntimeError, subprocess.SubprocessError, OSError) as e:
            rows.append((f"window ({where}): live demo", e, "-", None))
            continue
        strict = None if accessible else (lambda v: v <= 0.2)
        add(f"window ({where}), sampling 0.001 s: CPU per record (ms)",
            lambda: fast["cpu_seconds"] / fast["records"] * 1e3, "<= 0.2", strict)
        add("  records/s", lambda: fast["records"] / fast["seconds"], "-", None)
        add("  scope repaints/s (at most the screen's refresh)", lambda: fast["paints"] / fast["seconds"], "<= 60",
            None if accessible else (lambda v: v <= 61))
        add(f"window ({where}), sampling 0.01 s: share of one core", lambda: slow["cpu_seconds"] / slow["seconds"],
            "<= 0.03", None if accessible else (lambda v: v <= 0.03))
        add("  records/s", lambda: slow["records"] / slow["seconds"], "~100", None)
        if not accessible:
            add("  a bare Qt loop woken as often (a widget, a 10 ms timer): share of one core",
                lambda: idle_share(build), "-", None)
            add("  a bare Qt window painting as much (a screen, five readouts, 50 frames/s): share",
                lambda: idle_share(build, frames=True), "-", None)
    for kind in ("cli", "window"):
        try:
            out = subprocess.run(["/usr/bin/python3", str(HERE / "serial_ratio.py"), str(build), kind],
                                 capture_output=True, text=True, timeout=300)
            fig = {k: float(v) for k, v in (f.split("=") for f in out.stdout.split() if "=" in f)}
            if "ratio" not in fig:
                raise RuntimeError(out.stderr[-300:] or out.stdout[-300:])
        except (RuntimeError, subprocess.SubprocessError, OSError) as e:
            rows.append((f"serial 9600 baud, 100 DRS?? through {kind}: ratio", e, ">= 0.99", None))
            continue
        name = "rovozo-cli" if kind == "cli" else "the window"
        rows.append((f"serial paced line, 100 DRS?? through {name}: wire ratio", fig["ratio"], ">= 0.99",
                     lambda v: v >= 0.99))
        rows.append(("  CPU share of one core while exchanging", fig["cpu_share"], "<= 0.02", lambda v: v <= 0.02))
    return rows


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    results = {}
    missed = 0
    print(f"{'figure':58} {'value':>12}  target")
    for exe_name, pattern, figure, read, target, check in TARGETS:
        if exe_name not in results:
            exe = build / "bench" / f"bench_{exe_name}"
            try:
                results[exe_name] = run_json(exe)
            except (RuntimeError, FileNotFoundError, json.JSONDecodeError) as e:
                results[exe_name] = e
        found = results[exe_name]
        if isinstance(found, Exception):
            print(f"{figure:58} {'error':>12}  {target}   ({found})")
            missed += 1
            continue
        bench = next((b for b in found if re.search(pattern, b["name"])), None)
        if bench is None:
            print(f"{figure:58} {'missing':>12}  {target}")
            missed += 1
            continue
        value = read(bench)
        verdict = "" if check is None else ("  ok" if check(value) else "  MISSED")
        missed += verdict == "  MISSED"
        print(f"{figure:58} {value:12.3f}  {target}{verdict}")
    for figure, value, target, check in program_figures(build):
        if isinstance(value, Exception):
            print(f"{figure:58} {'error':>12}  {target}   ({value})")
            missed += 1
            continue
        verdict = "" if check is None else ("  ok" if check(value) else "  MISSED")
        missed += verdict == "  MISSED"
        print(f"{figure:58} {value:12.3f}  {target}{verdict}")
    for exe_name, args, title in PLAIN:
        exe = build / "bench" / f"bench_{exe_name}"
        out = subprocess.run([str(exe), *args], capture_output=True, text=True,
                             env={"QT_QPA_PLATFORM": "offscreen", "PATH": "/usr/bin:/bin"})
        print(f"\n{title}:")
        for line in out.stdout.strip().splitlines():
            print("  " + line)
        if out.returncode != 0:
            missed += 1
    print(f"\n{'all targets met' if missed == 0 else f'{missed} figure(s) missed or failed'}")
    return 0 if missed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
