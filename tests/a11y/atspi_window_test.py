#!/usr/bin/python3
"""The window driven over the accessibility bus, as a screen reader or another assistive tool
drives it. The program runs on a real X server, linked over a pseudo-terminal to the virtual
instrument (rovozo-sim), whose command log shows what the program actually sent: every action
taken through AT-SPI (press, toggle, set a text, set a value, press a tab) must send what the
same mouse click or typing sends, and the window must then show what the program holds. The
status bar must tell the bus its panels' texts and announce their changes.

usage: atspi_window_test.py ROVOZO ROVOZO_SIM
Run it under `with_xvfb.py dbus-run-session --` (or `xvfb-run -a dbus-run-session --`) with Debian's
python3 (python3-pyatspi).
"""
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

try:
    import dbus
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi
except (ImportError, ValueError) as missing:
    sys.exit(f"{missing}: scripts/install-deps.sh installs python3-dbus, python3-pyatspi and gir1.2-atspi-2.0")

WAIT = 30.0  # seconds any one expected thing may take on a loaded machine
POLLS = ("DRS??", "DRM??", "STS??")


class Failure(Exception):
    pass


def pump():
    # Delivers the bus events queued for this process (the name-change listener).
    ctx = GLib.MainContext.default()
    while ctx.iteration(False):
        pass


def wait_for(what, condition, timeout=WAIT):
    """Returns the first true value of condition(), or fails after `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"gave up waiting for {what}")
        time.sleep(0.05)


class CommandLog:
    """The virtual instrument's log: one line per command received (ms, answered, text)."""

    def __init__(self, path):
        self.path = Path(path)

    def entries(self):
        if not self.path.exists():
            return []
        out = []
        for line in self.path.read_text(encoding="ascii", errors="replace").splitlines():
            ms, _, command = line.split("\t", 2)
            out.append((int(ms), command))
        return out

    def mark(self):
        return len(self.entries())

    def since(self, mark, polls=False):
        return [c for _, c in self.entries()[mark:] if polls or not c.startswith(POLLS)]


def find(root, role, name=None, description=None):
    def match(a):
        return (a is not None and a.getRoleName() == role and (name is None or a.name == name)
                and (description is None or a.description == description))
    found = pyatspi.findDescendant(root, match)
    if found is None:
        raise Failure(f"no {role} named {name!r} under {root.name!r}")
    return found


def do(acc, action):
    a = acc.queryAction()
    names = [a.getName(i) for i in range(a.nActions)]
    if action not in names:
        raise Failure(f"{acc.getRoleName()} {acc.name!r} offers {names}, not {action}")
    a.doAction(names.index(action))


def checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


class Session:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.log = CommandLog(self.folder / "commands.log")
        self.processes = []
        self.names = []  # (label description, new name) of each name-change event
        self.output = None

    def start(self, rovozo, sim):
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self.processes.append(launcher)
        bus = dbus.SessionBus()
        wait_for("the accessibility bus", lambda: bus.name_has_owner("org.a11y.Bus"))

        self.sim = subprocess.Popen([sim, "--seed", "7"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.processes.append(self.sim)
        pty = self.sim.stdout.readline().strip()
        if not pty.startswith("/"):
            raise Failure(f"rovozo-sim printed {pty!r} instead of its terminal")
        self.control(f"log {self.log.path}")

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.output = open(self.folder / "rovozo.out", "w")
        (self.folder / "program").mkdir(exist_ok=True)
        # Qt locks a port by the name it is opened by, and a pty number freed by another
        # test may still be locked for a moment: the program opens the pty by a link of its own.
        device = self.folder / "ttyInstrument"
        device.symlink_to(pty)
        program = subprocess.Popen([rovozo, "--folder", str(self.folder / "program"), "--port", f"1={device}"],
                                   env=env, stdout=self.output, stderr=subprocess.STDOUT)
        self.processes.insert(0, program)
        self.program = program

        pyatspi.Registry.registerEventListener(self.on_name, "object:property-change:accessible-name")
        self.app = wait_for("rovozo on the bus", self.find_app)
        self.link_button = wait_for("the window", lambda: self.try_find("push button", "L I N K"))

    def control(self, line):
        self.sim.stdin.write(line + "\n")
        answer = self.sim.stdout.readline().strip()
        if not answer.startswith("ok"):
            raise Failure(f"rovozo-sim answered {answer!r} to {line!r}")

    def find_app(self):
        if self.program.poll() is not None:
            raise Failure(f"rovozo ended ({self.program.returncode}) before it showed its window")
        desktop = pyatspi.Registry.getDesktop(0)
        return next((a for a in desktop if a is not None and a.name == "rovozo"), None)

    def try_find(self, role, name=None, description=None):
        try:
            return find(self.app, role, name, description)
        except Failure:
            return None

    def on_name(self, event):
        try:
            self.names.append((event.source.description, event.source.name))
        except Exception:  # the object may be gone by the time the event is read
            pass

    def status(self, purpose):
        return find(self.app, "label", description=f"Status bar: {purpose}")

    def barrier(self):
        """Presses "Clock Set" and waits for its command: whatever an earlier action sent
        reached the instrument before it (later clicks queue behind an exchange)."""
        mark = self.log.mark()
        do(self.clock, "Press")
        wait_for("the clock command", lambda: any(c.startswith("SCK") for c in self.log.since(mark)))

    def close(self):
        # The program first; the instrument after it, so that it never sees a hang-up.
        for p in self.processes:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self.output:
            self.output.close()


def main():
    rovozo, sim = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        s = Session(folder)
        try:
            s.start(rovozo, sim)
            run(s, failures)
        except Failure as e:
            failures.append(str(e))
        finally:
            s.close()
            if failures:
                out = Path(folder) / "rovozo.out"
                print("--- rovozo's output ---")
                print(out.read_text(errors="replace")[-4000:] if out.exists() else "(none)")
                print("--- the last commands the instrument received ---")
                print("\n".join(c for _, c in s.log.entries()[-40:]))
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


def run(s, failures):
    app = s.app
    s.clock = find(app, "push button", "Clock Set")

    # Linking through the bus: the status bar says so, and tells the bus it changed.
    do(s.link_button, "Press")
    wait_for("the link state \"Connected\"", lambda: s.status("Link state").name == "Connected")
    if ("Status bar: Link state", "Connected") not in s.names:
        failures.append(f"no name-change event announced \"Connected\" (events: {s.names})")
    if s.status("Link").name != "COM1:9600":
        failures.append(f"the link panel reads {s.status('Link').name!r}, not \"COM1:9600\"")
    start = find(app, "push button", description="Start of Sampling")
    if start.name == "Stop":
        do(start, "Press")
        wait_for("sampling to stop", lambda: start.name == "Start")
    s.barrier()

    cha = find(app, "frame", "CH A")
    chb = find(app, "frame", "CH B")
    trigger = find(app, "frame", "Horiz & Trigger")
    coupling = find(cha, "check box", description="Coupling AC/DC")
    level = find(trigger, "slider", "Trigger Level")
    page = find(app, "text", "Mem Page")
    load = find(find(app, "panel", "Memory Managements"), "check box", "Load")

    def coupling_step(s):
        was_ac = checked(coupling)
        do(coupling, "Toggle")
        return ["VDAdc;VDA??" if was_ac else "VDAac;VDA??"], lambda: (
            checked(coupling) != was_ac and coupling.name == ("DC" if was_ac else "AC"))

    def level_step(s):
        value = level.queryValue()
        target = 150 if int(value.currentValue) != 150 else 160
        value.currentValue = target
        return [f"TLV{target ^ 255:02X};TLV??"], lambda: int(level.queryValue().currentValue) == target

    def source_step(s):
        source_a, source_b = find(trigger, "radio button", "CHA"), find(trigger, "radio button", "CHB")
        code = f"{int(level.queryValue().currentValue) ^ 255:02X}"
        do(source_b, "Toggle")
        return [f"TRGsb;TRG??;TLV{code};TLV??"], lambda: checked(source_b) and not checked(source_a)

    def page_step(s):
        page.queryEditableText().setTextContents("07")
        wait_for("the page box to read 07", lambda: text_of(page) == "07")
        mark = s.log.mark()
        do(load, "Toggle")
        wait_for("the page command", lambda: s.log.since(mark))
        do(find(app, "push button", "Page Up"), "Press")
        return ["MEM07", "MEM08"], lambda: text_of(page) == "08"

    def unload_step(s):
        do(load, "Toggle")
        return [], lambda: not checked(load)

    def volts_step(s):
        do(find(chb, "push button", "V/DIV Up"), "Press")
        return ["VDBup;VDB??"], lambda: True

    def showing(acc):
        return acc.getState().contains(pyatspi.STATE_SHOWING)

    def tab_step(name, panel, expected):
        # The tab's own group of controls is what shows afterwards.
        def step(s):
            do(find(app, "page tab", name), "Press")
            return expected, lambda: showing(find(app, "frame", panel))
        return step

    def key(keysym):
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)

    def combo_step(s):
        # Opened by its Press action, chosen with the keys, as a screen reader user does.
        combo = find(app, "combo box", description="DMM Function Selector")
        before = combo.name
        do(combo, "Press")
        wait_for("the function list to open", lambda: showing(find(combo, "list")))
        key(0xFF54)  # Down
        key(0xFF0D)  # Return
        return ["DFN0?;DFN??;VDA??;VDB??"], lambda: combo.name != before

    def keys_step(s):
        # Real key presses on the X server, where the focus is (the sampling-time box).
        box = find(app, "text", "Sampling Time")
        ext = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        Atspi.generate_mouse_event(ext.x + ext.width // 2, ext.y + ext.height // 2, "b1c")  # no window manager
        wait_for("the sampling-time box to have the focus", lambda: box.getState().contains(pyatspi.STATE_FOCUSED))
        control = 1 << 2  # the X control modifier
        Atspi.generate_keyboard_event(control, None, Atspi.KeySynthType.LOCKMODIFIERS)
        Atspi.generate_keyboard_event(0xFF09, None, Atspi.KeySynthType.SYM)  # Tab
        Atspi.generate_keyboard_event(control, None, Atspi.KeySynthType.UNLOCKMODIFIERS)
        return ["DFN1?;DFN??;DPS??"], lambda: showing(find(app, "frame", "panDlog"))

    steps = [
        ("toggle the coupling of channel A", coupling_step),
        ("toggle it back", coupling_step),
        ("set the trigger level", level_step),
        ("toggle the trigger source to channel B", source_step),
        ("type memory page 07, tick Load, press Page Up", page_step),
        ("untick Load", unload_step),
        ("press V/DIV Up of channel B", volts_step),
        # One display-function command each: "DFN1" + the meter function, "DFN0" + the list's.
        ("press the DMM & Logger tab", tab_step("DMM & Logger", "panDlog", ["DFN1?;DFN??;DPS??"])),
        ("press the Scope tab", tab_step("Scope", "panScon", ["DFN0?;VDA??;VDB??;VPA??;VPB??;HDV??;HPO??;TRG??;DFN??;STS??"])),
        ("Ctrl+Tab on the keyboard", keys_step),
        ("press the Scope tab again", tab_step("Scope", "panScon", ["DFN0?;VDA??;VDB??;VPA??;VPB??;HDV??;HPO??;TRG??;DFN??;STS??"])),
        ("choose the next meter function from its list", combo_step),
    ]
    for name, step in steps:
        try:
            mark = s.log.mark()
            expected, shows = step(s)
            # Everything expected first, then the barrier: a click still waiting behind an
            # exchange would otherwise be replaced by the barrier's.
            wait_for(f"{len(expected)} command(s) of: {name}", lambda: len(s.log.since(mark)) >= len(expected))
            s.barrier()
            sent = [c for c in s.log.since(mark) if not c.startswith("SCK")]
            if not matches(sent, expected):
                failures.append(f"{name}: the instrument received {sent}, expected {expected}")
            wait_for(f"the window to show the result of: {name}", shows, timeout=10)
            print("ok -", name)
        except Failure as e:
            failures.append(f"{name}: {e}")

    # The sampling time typed through the bus is the one the polls run at.
    try:
        start = find(app, "push button", description="Start of Sampling")
        if start.name == "Stop":  # the Scope tab starts sampling once the instrument answered
            do(start, "Press")
            wait_for("sampling to stop", lambda: start.name == "Start")
        box = find(app, "text", "Sampling Time")
        default = poll_interval(s, start)
        box.queryEditableText().setTextContents("0.25")
        wait_for("the sampling time box to read 0.25", lambda: text_of(box) == "0.25")
        faster = poll_interval(s, start)
        # Both intervals are means over several polls measured by the instrument; a loaded
        # machine stretches both, it cannot make the shorter time come out as long.
        if not faster < 0.75 * default:
            failures.append(f"polls every {faster:.0f} ms after typing 0.25 s, every {default:.0f} ms before")
        else:
            print(f"ok - sampling time 0.25 s through the bus: polls every {faster:.0f} ms (before {default:.0f} ms)")
    except Failure as e:
        failures.append(f"sampling time: {e}")


def matches(sent, expected):
    # "?" in an expected command stands for any one character.
    return len(sent) == len(expected) and all(
        len(c) == len(e) and all(x == y or y == "?" for x, y in zip(c, e)) for c, e in zip(sent, expected))


def poll_interval(s, start, polls=7):
    """Starts sampling on the scope tab, returns the mean time between the instrument's
    waveform requests over `polls` of them, and stops sampling again."""
    mark = s.log.mark()
    do(start, "Press")
    wait_for(f"{polls} waveform polls",
             lambda: sum(1 for _, c in s.log.entries()[mark:] if c == "DRS??") >= polls)
    do(start, "Press")
    wait_for("sampling to stop", lambda: start.name == "Start")
    times = [ms for ms, c in s.log.entries()[mark:] if c == "DRS??"][:polls]
    return (times[-1] - times[0]) / (len(times) - 1)


if __name__ == "__main__":
    sys.exit(main())
