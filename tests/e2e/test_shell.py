"""The window as a person meets it: title, fixed size, the Option window, the Mode combo, closing."""

import os
import subprocess
import unittest

from window_layout import MODE_COMBO, MODE_DECRYPT, MODE_ENCRYPT
from xsession import XSession

PROGRAM = os.environ["OK_PROGRAM"]
CLOSE_REQUEST = os.environ["OK_CLOSE_REQUEST"]
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def pixel(shot, x, y):
    width, _, raw = shot
    offset = (y * width + x) * 3
    return tuple(raw[offset:offset + 3])


class ShellTest(unittest.TestCase):
    def setUp(self):
        self.x = XSession(PROGRAM, CLOSE_REQUEST)
        self.addCleanup(self.x.stop)
        self.window = self.x.start_program()

    def window_shot(self, name):
        shot = self.x.pixels(self.x.screenshot(name))
        ox, oy = self.x.window_origin()
        return shot, ox, oy

    def test_window_is_800_by_600_fixed_and_titled(self):
        info = self.x.run("xwininfo", "-id", self.window).stdout
        self.assertIn("Width: 800", info)
        self.assertIn("Height: 600", info)
        self.assertIn('"Orvantis-Kelmrane"', info)
        hints = self.x.run("xprop", "-id", self.window, "WM_NORMAL_HINTS").stdout
        self.assertIn("minimum size: 800 by 600", hints)
        self.assertIn("maximum size: 800 by 600", hints)
        ox, oy = self.x.window_origin()
        self.assertTrue(0 <= ox and ox + 800 <= 1280 and 0 <= oy and oy + 600 <= 1024,
                        f"window at {ox},{oy} is not inside the 1280 x 1024 screen")

    def test_window_shows_the_packages_icon(self):
        # As cardinals, not xprop's drawing of the icon: width, height, then one ARGB word a pixel.
        out = self.x.run("xprop", "-id", self.window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON").stdout
        self.assertIn("_NET_WM_ICON = ", out, out)
        words = [int(word) for word in out.split("=", 1)[1].replace(",", " ").split()]
        width, height, argb = words[0], words[1], words[2:]
        self.assertEqual((width, height), (64, 64))
        icon = os.path.join(SOURCE_DIR, "resources", "icons", "64x64", "orvantis-kelmrane.png")
        rgba = subprocess.run(["convert", icon, "-depth", "8", "rgba:-"], capture_output=True, check=True,
                              timeout=30).stdout
        expected = [(a << 24) | (r << 16) | (g << 8) | b
                    for r, g, b, a in zip(rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4])]
        self.assertEqual(len(argb), 64 * 64)
        self.assertEqual(argb, expected)

    def test_option_title_bar_at_50_50_in_classic_colours(self):
        shot, ox, oy = self.window_shot("option-window.png")
        r, g, b = pixel(shot, ox + 120, oy + 53)
        # Classic's title bars are a grey-blue (red equals green); Dark's are near black or teal.
        self.assertGreater(b, 90, (r, g, b))
        self.assertLess(abs(r - g), 10, (r, g, b))
        self.assertGreater(b, r + 40, (r, g, b))
        self.assertEqual(pixel(shot, ox + 45, oy + 53), (0, 0, 0), "left of the Option window is not cleared")
        self.assertEqual(pixel(shot, ox + 120, oy + 45), (0, 0, 0), "above the Option window is not cleared")
        self.assertNotEqual(pixel(shot, ox + 52, oy + 53), (0, 0, 0), "the title bar does not start at x = 50")

    def test_mode_combo_switches_panels_and_back(self):
        def combo_text(name):
            shot, ox, oy = self.window_shot(name)
            return [pixel(shot, ox + x, oy + y) for x in range(58, 180) for y in range(80, 93)]

        encrypt = combo_text("mode-encrypt.png")
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        decrypt = combo_text("mode-decrypt.png")
        self.assertNotEqual(encrypt, decrypt, "the Mode combo still shows Encrypt")
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_ENCRYPT)
        self.assertEqual(combo_text("mode-encrypt-again.png"), encrypt)

    def test_close_request_ends_the_program_with_exit_code_0(self):
        self.assertEqual(self.x.close_program(), 0)
        self.assertNotIn("Assertion", self.x.program_output())


def free_display_number():
    """A display number no X server here answers: no socket, no lock file (99 when it is free)."""
    for number in [99, *range(1999, 1899, -1)]:
        if not any(os.path.exists(p) for p in (f"/tmp/.X11-unix/X{number}", f"/tmp/.X{number}-lock")):
            return number
    raise RuntimeError("no free display number")


class NoDisplayTest(unittest.TestCase):
    """Started where there is no X server, as over SSH without X forwarding."""

    def run_program(self, display):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        if display is not None:
            env["DISPLAY"] = display
        return subprocess.run([PROGRAM], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=30)

    def test_says_what_is_missing_and_exits_1(self):
        cases = [(None, "DISPLAY is not set"), ("", "DISPLAY is not set")]
        gone = f":{free_display_number()}"
        cases.append((gone, f'the X display "{gone}" cannot be opened'))
        for display, reason in cases:
            with self.subTest(display=display):
                result = self.run_program(display)
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(reason, lines[0])
                # What to install comes before the command it installs.
                self.assertIn("apt-get install xvfb", lines[0])
                self.assertLess(lines[0].index("apt-get install xvfb"), lines[0].index("xvfb-run"))
                self.assertNotIn("Failed to open X11 display", result.stderr)
                self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
