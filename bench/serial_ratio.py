#!/usr/bin/env python3
"""100 "DRS??" exchanges at 9600 baud through the real programs over paced_line.py: how
close each comes to the line's limit, counting the command and answer bytes, and the
share of one core the program used meanwhile (its own CPU time, from the kernel's
accounting of the process, over the run's wall time).

usage: serial_ratio.py BUILD_DIR cli|window [EXCHANGES]
Prints one line: exchanges=N ratio=R seconds=S cpu_share=C
"""
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
BAUD = 9600


def exchanges(log):
    out = []
    for line in Path(log).read_text().splitlines():
        text, start, end, sent, answer = line.split("\t")
        out.append((text, float(start), float(end), int(sent), int(answer)))
    return out


def ratio(log, wanted):
    """Over the first `wanted` DRS?? exchanges: bytes on the line (both frames of every
    exchange in that time) over what the line carries in that time."""
    all_ = exchanges(log)
    drs = [i for i, e in enumerate(all_) if e[0] == "DRS??"]
    if len(drs) < wanted:
        raise SystemExit(f"only {len(drs)} DRS?? exchanges (wanted {wanted})")
    first, last = drs[0], drs[wanted - 1]
    span = all_[first : last + 1]
    seconds = span[-1][2] - span[0][1]
    carried = sum(e[3] + e[4] for e in span)
    return carried / (BAUD / 10.0) / seconds, seconds


def run(build, kind, wanted):
    build = Path(build)
    with tempfile.TemporaryDirectory() as tmp:
        log = Path(tmp) / "line.log"
        line = subprocess.Popen(["/usr/bin/python3", str(HERE / "paced_line.py"), "--sim",
                                 str(build / "sim" / "rovozo-sim"), "--baud", str(BAUD), "--log", str(log)],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            pty = line.stdout.readline().strip()
            if kind == "cli":
                cmd = [str(build / "src" / "rovozo-cli"), "--serial", pty, "--baud", str(BAUD), "waveform",
                       "--count", str(wanted), "--out", str(Path(tmp) / "w.csv")]
                env = dict(os.environ)
            else:
                folder = Path(tmp) / "program"
                folder.mkdir()
                # The first start finds the instrument on port 1; the demo links and samples
                # at the shortest sampling time, so exchanges follow each other at once.
                cmd = [str(build / "src" / "rovozo"), "--folder", str(folder), "--port", f"1={pty}", "--demo",
                       "--sampling-time", "0.001", "--demo-records", str(wanted + 1), "--quit-after", "600000",
                       "--load-report"]
                env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            t0 = time.monotonic()
            proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            printed = proc.stdout.read()
            _, status, usage = os.wait4(proc.pid, 0)
            wall = time.monotonic() - t0
            if os.waitstatus_to_exitcode(status) != 0:
                raise SystemExit(f"{kind} ended with status {os.waitstatus_to_exitcode(status)}")
        finally:
            line.stdin.close()
            line.terminate()
            line.wait()
        r, seconds = ratio(log, wanted)
        if os.environ.get("KEEP_LINE_LOG"):
            Path(os.environ["KEEP_LINE_LOG"]).write_text(log.read_text())
        share = (usage.ru_utime + usage.ru_stime) / wall
        # The window reports its own figures from the start of sampling on.
        load = dict(f.split("=") for f in printed.split() if "=" in f)
        if "cpu_seconds" in load:
            share = float(load["cpu_seconds"]) / float(load["seconds"])
        print(f"exchanges={wanted} ratio={r:.4f} seconds={seconds:.3f} cpu_share={share:.4f}")


if __name__ == "__main__":
    run(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 100)
