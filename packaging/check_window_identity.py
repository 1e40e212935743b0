#!/usr/bin/env python3
"""Runs the window on a real X server (under xvfb-run) and reads what the desktop reads from
it: the window's class, which must be the desktop entry's StartupWMClass so that the desktop
groups the window with its launcher, and its _NET_WM_ICON, which must hold every PNG size
the package installs.

usage: check_window_identity.py ROVOZO DESKTOP_ENTRY SIZE...
"""
import configparser
import re
import subprocess
import sys
import tempfile
from pathlib import Path


def xprop(window, *atoms):
    # -len: by default xprop reads only the start of a long property such as the icons.
    return subprocess.run(["xprop", "-len", "100000000", "-id", window, *atoms], capture_output=True,
                          text=True, timeout=30).stdout


def main():
    rovozo, entry_path = sys.argv[1], sys.argv[2]
    sizes = [int(s) for s in sys.argv[3:]]
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(entry_path, encoding="utf-8")
    wm_class = entry["Desktop Entry"].get("StartupWMClass", "")
    faults = []
    if not wm_class:
        faults.append(f"{Path(entry_path).name} has no StartupWMClass")

    with tempfile.TemporaryDirectory() as folder:
        shot = Path(folder) / "shot.png"
        # The picture's path on standard output says the window is up; it stays up until killed.
        program = subprocess.Popen(
            [rovozo, "--simulate", "--folder", folder, "--screenshot", str(shot), "--quit-after", "120000"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            if program.stdout.readline().strip() != str(shot):
                program.kill()
                raise SystemExit(f"rovozo did not come up: {program.communicate()[1]}")
            tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                                  timeout=30).stdout
            windows = []
            for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.MULTILINE):
                props = xprop(window, "_NET_WM_PID", "WM_CLASS")
                if re.search(rf"_NET_WM_PID\(CARDINAL\) = {program.pid}\b", props) and "WM_CLASS(STRING) =" in props:
                    windows.append((window, props))
            if not windows:
                faults.append("no window of the program on the X server")
            for window, props in windows:
                classes = re.search(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', props)
                if not classes or classes.group(2) != wm_class:
                    faults.append(f"window {window} has class {classes.groups() if classes else None}, "
                                  f"the desktop entry StartupWMClass={wm_class}")
                icons = {(int(w), int(h)) for w, h in
                         re.findall(r"Icon \((\d+) x (\d+)\)", xprop(window, "_NET_WM_ICON"))}
                missing = [s for s in sizes if (s, s) not in icons]
                if missing:
                    faults.append(f"window {window} lacks icon sizes {missing} (has {sorted(icons)})")
        finally:
            program.kill()
            program.communicate()

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
