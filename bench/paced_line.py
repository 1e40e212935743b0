#!/usr/bin/env python3
"""A serial line of a given baud rate between a program and the virtual instrument, kept
independent of both: the instrument (rovozo-sim, unpaced) answers on its own pseudo-
terminal, and this stand-in passes every byte on, in each direction, only once the line
would have carried it (10 bits per byte, both directions at once). The program opens the
pseudo-terminal whose path is printed as the first line of standard output.

Each exchange is logged as one line of --log: the command, when its first byte reached
the line, when the last byte of its answer was through, and the bytes of both frames.

usage: paced_line.py --sim ROVOZO_SIM [--baud 9600] --log FILE
Ends on SIGTERM, SIGINT or end of standard input.
"""
import argparse
import collections
import os
import select
import signal
import subprocess
import sys
import termios
import time
import tty

STX, ETX = 0x02, 0x03


def raw(fd, baud):
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    speed = getattr(termios, f"B{baud}")
    attrs[4] = attrs[5] = speed
    termios.tcsetattr(fd, termios.TCSANOW, attrs)


class Direction:
    """Bytes waiting for their turn on one direction of the line."""

    def __init__(self, byte_time):
        self.byte_time = byte_time
        self.queue = collections.deque()  # (due, byte)
        self.last_due = 0.0

    def take(self, data, now):
        for b in data:
            self.last_due = max(now, self.last_due) + self.byte_time
            self.queue.append((self.last_due, b))

    def due(self, now):
        out = bytearray()
        while self.queue and self.queue[0][0] <= now:
            out.append(self.queue.popleft()[1])
        return bytes(out), (self.queue[0][0] if self.queue else None)


class Frames:
    """Splits a byte stream into STX..ETX frames."""

    def __init__(self):
        self.current = None

    def feed(self, b):
        if b == STX:
            self.current = bytearray([b])
            return None
        if self.current is None:
            return None
        self.current.append(b)
        if b == ETX:
            frame, self.current = bytes(self.current), None
            return frame
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sim", required=True)
    ap.add_argument("--baud", type=int, default=9600)
    ap.add_argument("--log", required=True)
    args = ap.parse_args()

    sim = subprocess.Popen([args.sim, "--baud", str(args.baud)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    sim_path = sim.stdout.readline().decode().strip()
    inst = os.open(sim_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    raw(inst, args.baud)
    master, slave = os.openpty()
    raw(slave, args.baud)
    os.set_blocking(master, False)
    # Kept open, so that the program's closing and reopening never hangs the line up.
    print(os.ttyname(slave), flush=True)

    byte_time = 10.0 / args.baud
    down, up = Direction(byte_time), Direction(byte_time)
    down_frames, up_frames = Frames(), Frames()
    pending = collections.deque()  # commands on their way: [text, start, bytes]
    command_start = None
    log = open(args.log, "w", buffering=1)

    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    watch = [master, inst, sys.stdin.fileno()]
    timeout = None
    while not stop:
        try:
            ready, _, _ = select.select(watch, [], [], timeout)
        except InterruptedError:
            continue
        now = time.monotonic()
        if sys.stdin.fileno() in ready and not os.read(sys.stdin.fileno(), 4096):
            break
        if master in ready:
            try:
                data = os.read(master, 4096)
            except (BlockingIOError, OSError):
                data = b""
            for b in data:
                if b == STX:
                    command_start = now
                frame = down_frames.feed(b)
                if frame is not None:
                    pending.append([frame[1:-1].decode("latin-1"), command_start, len(frame)])
            down.take(data, now)
        if inst in ready:
            try:
                data = os.read(inst, 4096)
            except (BlockingIOError, OSError):
                data = b""
            up.take(data, now)
        now = time.monotonic()
        out, next_down = down.due(now)
        if out:
            os.write(inst, out)
        out, next_up = up.due(now)
        if out:
            os.write(master, out)
            for b in out:
                frame = up_frames.feed(b)
                if frame is not None and pending:
                    text, start, sent = pending.popleft()
                    log.write(f"{text}\t{start:.6f}\t{now:.6f}\t{sent}\t{len(frame)}\n")
        dues = [t for t in (next_down, next_up) if t is not None]
        timeout = max(0.0, min(dues) - time.monotonic()) if dues else None
    sim.terminate()
    sim.wait()


if __name__ == "__main__":
    main()
