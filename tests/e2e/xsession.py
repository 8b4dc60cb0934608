"""An X server of the test's own (Xvfb) with the real program in it, driven by xdotool.

Everything is started and stopped by PID and every step is bounded by a timeout, so a hung
program or dialog fails the test instead of stalling the suite. The timeouts are for a machine with
a core to spare; scaled() stretches them by how busy the machine is when the wait begins.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

STEP_TIMEOUT = 20
# The first window of a program under Mesa's software renderer can take long on a busy machine.
START_TIMEOUT = 60


# The most a wait is stretched: a hung program still fails its test in bounded time.
MAX_SCALE = 8.0


def scaled(seconds):
    """A wait stretched by the runnable processes per core this process may use (the last
    minute's load), so a test that holds on an idle machine also holds beside other work."""
    cores = len(os.sched_getaffinity(0))
    return seconds * min(MAX_SCALE, max(1.0, os.getloadavg()[0] / cores))


class XSession:
    def __init__(self, program, close_request, stand_in_dir=None, width=1280, height=1024, path=None,
                 extra_env=None):
        self.program = program
        self.close_request = close_request
        self.home = tempfile.mkdtemp(prefix="ok-e2e-")
        self.work = os.path.join(self.home, "work")
        os.makedirs(self.work)
        self.artifacts = os.environ.get("OK_E2E_ARTIFACTS", os.path.join(self.home, "artifacts"))
        os.makedirs(self.artifacts, exist_ok=True)
        self.xvfb = None
        self.app = None
        self.stand_in_dir = stand_in_dir
        self.path = path
        self.extra_env = extra_env or {}
        self._start_xvfb(width, height)

    def _start_xvfb(self, width, height):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, HOME=self.home, LANG="C.UTF-8", NO_AT_BRIDGE="1",
                   GSETTINGS_BACKEND="memory")
        env.pop("LC_ALL", None)
        env.update(self.extra_env)
        if self.stand_in_dir:
            env["PATH"] = self.stand_in_dir + os.pathsep + env.get("PATH", "")
        return env

    def program_env(self):
        env = self.env()
        if self.path is not None:
            env["PATH"] = self.path
        return env

    def run(self, *args, timeout=STEP_TIMEOUT, check=True):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=scaled(timeout),
                              check=check)

    def start_program(self):
        self.log = open(os.path.join(self.home, "program.log"), "w")
        self.app = subprocess.Popen([self.program], cwd=self.work, env=self.program_env(), stdout=self.log,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        try:
            self.window = self.find_window("^Orvantis-Kelmrane$", timeout=START_TIMEOUT)
        except AssertionError as error:
            status = self.app.poll()
            raise AssertionError(f"{error}; the program {'ended with ' + str(status) if status is not None else 'runs'}"
                                 f", its output:\n{self.program_output()}") from None
        self.run("xdotool", "windowfocus", "--sync", self.window)
        time.sleep(0.3)
        return self.window

    def find_window(self, name, timeout=STEP_TIMEOUT, by="--name"):
        timeout = round(scaled(timeout))
        deadline = time.monotonic() + timeout
        # xdotool's search gives up early when a window it looks at goes meanwhile (BadWindow, as
        # Wine's short-lived windows do): it is asked again until the time is up.
        while True:
            left = max(1, round(deadline - time.monotonic()))
            result = self.run("timeout", str(left), "xdotool", "search", "--sync", "--onlyvisible", by, name,
                              timeout=left + 5, check=False)
            ids = result.stdout.split()
            if result.returncode == 0 and ids:
                return ids[0]
            if time.monotonic() >= deadline:
                raise AssertionError(f"no visible window with {by} {name!r} within {timeout} s")
            time.sleep(0.2)

    def window_absent(self, name, by="--name"):
        result = self.run("xdotool", "search", "--onlyvisible", by, name, check=False)
        return not result.stdout.split()

    def click(self, x, y, window=None):
        """Clicks at (x, y) inside our window, as a person would: move, settle, press, release."""
        window = window or self.window
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y))
        time.sleep(0.1)
        self.run("xdotool", "click", "1")
        time.sleep(0.3)

    def focus(self, window=None):
        # Without a window manager nobody hands the focus back when a dialog closes.
        self.run("xdotool", "windowfocus", "--sync", window or self.window)

    def type_text(self, text):
        self.focus()
        self.run("xdotool", "type", "--delay", "20", text)
        time.sleep(0.3)

    def key(self, *keys, window=None):
        self.focus(window)
        args = ["xdotool", "key"]
        if window:
            args += ["--window", window]
        self.run(*args, *keys)
        time.sleep(0.3)

    def wait_gone(self, name, timeout=STEP_TIMEOUT, by="--name"):
        timeout = round(scaled(timeout))
        deadline = time.monotonic() + timeout
        while not self.window_absent(name, by):
            if time.monotonic() > deadline:
                raise AssertionError(f"window {name!r} still open after {timeout} s")
            time.sleep(0.2)

    def screenshot(self, name):
        path = os.path.join(self.artifacts, name)
        self.run("import", "-window", "root", path)
        return path

    def window_shot(self, name):
        """A screenshot of our window alone, kept as a test artifact; returns its path."""
        path = self.screenshot(name + "-screen.png")
        ox, oy = self.window_origin()
        cropped = os.path.join(self.artifacts, name + ".png")
        self.run("convert", path, "-crop", f"800x600+{ox}+{oy}", "+repage", cropped)
        os.remove(path)
        return cropped

    def pixels(self, path):
        """The screenshot as (width, height, RGB bytes)."""
        size = self.run("identify", "-format", "%w %h", path).stdout.split()
        raw = subprocess.run(["convert", path, "rgb:-"], capture_output=True, timeout=STEP_TIMEOUT,
                             check=True).stdout
        return int(size[0]), int(size[1]), raw

    def window_origin(self, window=None):
        out = self.run("xdotool", "getwindowgeometry", window or self.window).stdout
        position = out.split("Position:")[1].split()[0]
        x, y = position.split(",")
        return int(x), int(y)

    def close_program(self, timeout=STEP_TIMEOUT):
        """Sends a close request and returns the program's exit code."""
        self.run(self.close_request, self.window)
        try:
            return self.app.wait(timeout=scaled(timeout))
        finally:
            self.app = None

    def program_output(self):
        self.log.flush()
        with open(os.path.join(self.home, "program.log")) as log:
            return log.read()

    def stop(self):
        for process in (self.app, self.xvfb):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
