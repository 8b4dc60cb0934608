"""Drags with the real GTK 3 drag source (drag_source.py) onto our window in an XSession, as a
person drags files from a file manager: press on the source, move across in steps, release."""

import json
import os
import subprocess
import time

DRAG_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drag_source.py")
# Debian's python3, which has the GTK bindings, whatever python runs the tests.
SYSTEM_PYTHON = "/usr/bin/python3"
# The source's window sits at the top left of the screen, clear of ours.
SOURCE_POINT = (100, 75)
SOURCE_TIMEOUT = 40


class Drag:
    def __init__(self, x, paths):
        """Starts the source offering paths and presses the button on it."""
        self.x = x
        self.report = os.path.join(x.home, "drag-report-%d" % time.monotonic_ns())
        self.source = subprocess.Popen([SYSTEM_PYTHON, DRAG_SOURCE, self.report, *paths], env=x.env(),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            x.find_window("^drag-source$")
            time.sleep(0.3)
            x.run("xdotool", "mousemove", *map(str, SOURCE_POINT))
            time.sleep(0.2)
            x.run("xdotool", "mousedown", "1")
            time.sleep(0.2)
        except BaseException:
            self.stop()
            raise

    def move_to(self, px, py, steps=10):
        """Moves the pointer in steps from where it is to (px, py) of the screen."""
        fields = dict(line.split("=") for line in self.x.run("xdotool", "getmouselocation", "--shell").stdout.split())
        x0, y0 = int(fields["X"]), int(fields["Y"])
        for i in range(1, steps + 1):
            self.x.run("xdotool", "mousemove", str(x0 + (px - x0) * i // steps), str(y0 + (py - y0) * i // steps))
            time.sleep(0.05)
        time.sleep(0.4)

    def move_into_window(self, at):
        ox, oy = self.x.window_origin()
        self.move_to(ox + at[0], oy + at[1])

    def release(self):
        """Releases the button; returns the source's report, one dict a record, once it has ended."""
        self.x.run("xdotool", "mouseup", "1")
        try:
            self.source.wait(timeout=SOURCE_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.stop()
            raise AssertionError("the drag source did not end: it still waits for the target's answer")
        if self.source.returncode != 0:
            raise AssertionError(f"the drag source failed or timed out (exit status {self.source.returncode})")
        time.sleep(0.5)
        with open(self.report) as report:
            return [json.loads(line) for line in report]

    def stop(self):
        if self.source.poll() is None:
            self.source.kill()
            self.source.wait()


def drop_onto(x, paths, at=(300, 300)):
    """Drags paths from the source onto (x, y) of our window, drops them, and returns the report."""
    drag = Drag(x, paths)
    try:
        drag.move_into_window(at)
        return drag.release()
    finally:
        drag.stop()


def uri(path):
    """The URI GTK makes of path, as the source sends it."""
    return subprocess.run([SYSTEM_PYTHON, "-c", "import sys; from gi.repository import GLib; "
                           "print(GLib.filename_to_uri(sys.argv[1], None))", path],
                          capture_output=True, text=True, check=True, timeout=30).stdout.strip()


def taken_as_copy(report):
    """True when the target said it would copy and then took the drop."""
    return ({"event": "status", "action": "copy"} in report
            and report[-1] == {"event": "end", "succeeded": True, "action": "copy"})
