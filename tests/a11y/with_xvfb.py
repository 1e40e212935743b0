#!/usr/bin/python3
"""Runs a command on an X server of its own: Xvfb picks a free display itself (-displayfd)
and tells us which, so two test runs started at once never end up on the same display (as
xvfb-run's lock-file search can, when one server goes down while the other looks).

usage: with_xvfb.py COMMAND [ARG...]
"""
import os
import signal
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as told:
        number = told.readline().strip()
    if not number.isdigit():
        server.kill()
        sys.exit("Xvfb did not start (is the xvfb package installed?)")
    env = dict(os.environ, DISPLAY=":" + number.decode())
    try:
        status = subprocess.call(sys.argv[1:], env=env)
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
    sys.exit(status)


if __name__ == "__main__":
    main()
