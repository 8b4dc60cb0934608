"""On a KDE desktop: the real kdialog shows the program's boxes and file dialog, and a kdialog that
fails leaves the message in the program's own window."""

import os
import shutil
import stat
import struct
import tempfile
import time
import unittest

import media
from window_layout import OPEN_FILE, RUN_BUTTON, TARGET_FIELD
from xsession import XSession

PROGRAM = os.environ["OK_PROGRAM"]
CLOSE_REQUEST = os.environ["OK_CLOSE_REQUEST"]
NOT_AN_IMAGE = "File Not Exist (or) File Type is Not Supported as Image File Type!!"


def kde_env(runtime):
    return {"XDG_CURRENT_DESKTOP": "KDE", "XDG_RUNTIME_DIR": runtime, "QT_QPA_PLATFORM": "xcb"}


def runtime_folder(test):
    """A runtime folder of the test's own, removed with whatever the desktop's libraries left in it
    (libpulse makes pulse/ there where PulseAudio is installed)."""
    runtime = tempfile.mkdtemp(prefix="ok-e2e-runtime-")
    test.addCleanup(shutil.rmtree, runtime)
    return runtime


@unittest.skipUnless(any(os.access(os.path.join(folder, "kdialog"), os.X_OK)
                         for folder in os.environ.get("PATH", "").split(os.pathsep)), "kdialog is not installed")
class RealKdialogTest(unittest.TestCase):
    def setUp(self):
        self.runtime = runtime_folder(self)
        self.x = XSession(PROGRAM, CLOSE_REQUEST, extra_env=kde_env(self.runtime))
        self.addCleanup(self.x.stop)
        self.x.start_program()

    def transient_for(self, window):
        line = self.x.run("xprop", "-id", window, "WM_TRANSIENT_FOR").stdout
        return int(line.split("#")[1], 16) if "#" in line else 0

    def box(self, caption):
        box = self.x.find_window(f"^{caption}$")
        self.assertEqual(self.x.run("xprop", "-id", box, "WM_CLASS").stdout.split("=")[1].strip(),
                         '"kdialog", "kdialog"')
        self.assertEqual(self.transient_for(box), int(self.x.window))
        return box

    def press(self, window, keys):
        # To the focus, not to the window: a window that closes on the press makes xdotool's
        # release to it fail, which leaves the key held and repeating into the next dialog.
        self.x.focus(window)
        self.x.run("xdotool", "key", keys)
        time.sleep(0.3)

    def close_box(self, box, caption):
        self.press(box, "Return")
        self.x.wait_gone(f"^{caption}$")

    def test_encrypt_with_empty_fields_and_open_file_use_kdialog(self):
        self.x.click(*RUN_BUTTON)
        box = self.box("Error")
        time.sleep(1)
        self.x.screenshot("kdialog-error-over-window.png")
        self.close_box(box, "Error")
        self.assertEqual(os.listdir(self.x.work), [])

        rgba = media.photo_pixels(4, 3)
        source = os.path.join(self.x.work, "chosen picture.png")
        media.write_png(source, 4, 3, rgba)
        self.x.click(*OPEN_FILE)
        chooser = self.box("Open File")
        time.sleep(1)
        self.x.screenshot("kdialog-file-dialog-over-window.png")
        self.press(chooser, "ctrl+a")
        self.x.run("xdotool", "type", "--window", chooser, "--delay", "20", source)
        time.sleep(0.5)
        self.press(chooser, "Return")
        self.x.wait_gone("^Open File$")
        self.x.window_shot("kdialog-field-filled")

        self.x.click(*TARGET_FIELD)
        self.x.type_text("chosen.dat")
        self.x.click(*RUN_BUTTON)
        self.close_box(self.box("Info"), "Info")
        self.assertEqual(media.read(os.path.join(self.x.work, "chosen.dat")), struct.pack("<II", 4, 3) + rgba)
        self.assertNotIn("Unknown option", self.x.program_output())
        self.assertEqual(self.x.close_program(), 0)


class FailingKdialogTest(unittest.TestCase):
    """A kdialog that starts but fails, as one that rejects its arguments or crashes."""

    def start(self, body):
        bin_dir = tempfile.mkdtemp(prefix="ok-e2e-kdialog-")
        self.addCleanup(os.rmdir, bin_dir)
        kdialog = os.path.join(bin_dir, "kdialog")
        with open(kdialog, "w") as script:
            script.write("#!/bin/sh\n" + body + "\n")
        os.chmod(kdialog, stat.S_IRWXU)
        self.addCleanup(os.remove, kdialog)
        runtime = runtime_folder(self)
        self.x = XSession(PROGRAM, CLOSE_REQUEST, stand_in_dir=bin_dir, extra_env=kde_env(runtime))
        self.addCleanup(self.x.stop)
        self.x.start_program()

    def centre_band(self, name):
        width, _, raw = self.x.pixels(self.x.window_shot(name))
        return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(250, 350, 4) for x in range(100, 700, 4)]

    def check_notice(self, name, said):
        before = self.centre_band(name + "-before")
        self.x.click(*RUN_BUTTON)
        self.assertNotEqual(self.centre_band(name + "-notice"), before, "no notice in the window")
        output = self.x.program_output()
        self.assertIn(said, output)
        self.assertIn(f'"Error: {NOT_AN_IMAGE}"', output)
        self.x.key("Return")
        self.assertEqual(self.centre_band(name + "-closed"), before, "Return did not close the notice")

        self.x.click(*OPEN_FILE)
        self.assertNotEqual(self.centre_band(name + "-openfile"), before, "no notice for the file chooser")
        self.assertIn("the file chooser could not be shown", self.x.program_output())
        self.x.key("Return")
        self.assertEqual(self.x.close_program(), 0)

    def test_exit_status_255(self):
        self.start("exit 255")
        self.check_notice("kdialog-255", "kdialog exited with status 255")

    def test_killed_by_a_signal(self):
        self.start("kill -SEGV $$")
        self.check_notice("kdialog-signal", "kdialog was ended by signal 11 (Segmentation fault)")


if __name__ == "__main__":
    unittest.main()
