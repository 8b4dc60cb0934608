"""The window during a long conversion: it keeps drawing its progress, and a close request stops it."""

import os
import struct
import time
import unittest

from window_layout import (CONVERT_COMBO, CONVERT_ITEM_1, MODE_COMBO, MODE_DECRYPT, OPEN_FILE, RUN_BUTTON,
                           TARGET_FIELD)
from xsession import XSession

PROGRAM = os.environ["OK_PROGRAM"]
CLOSE_REQUEST = os.environ["OK_CLOSE_REQUEST"]
STAND_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand-in")

# The progress popup is centred in the window; its bar spans these rows and columns.
BAR_ROWS, BAR_COLUMNS = range(0, 0), range(0, 0)


def write_long_sound_data(path, seconds):
    """An audio data file of a stereo tone at 44.1 kHz: encoding it as Ogg Vorbis takes seconds."""
    tone = struct.pack("<400h", *[(i * 160 - 32000) for i in range(400)])
    with open(path, "wb") as f:
        f.write(struct.pack("<II", 44100, 2) + tone * (44100 * seconds * 2 // 400))


class ResponsiveTest(unittest.TestCase):
    def setUp(self):
        self.x = XSession(PROGRAM, CLOSE_REQUEST, stand_in_dir=STAND_IN)
        self.addCleanup(self.x.stop)
        self.log = os.path.join(self.x.home, "zenity.log")
        self.answers = os.path.join(self.x.home, "answers")
        os.environ["OK_ZENITY_LOG"] = self.log
        os.environ["OK_ZENITY_ANSWERS"] = self.answers
        open(self.log, "w").close()
        self.x.start_program()

    def tearDown(self):
        if self.x.app is not None:
            self.assertEqual(self.x.close_program(), 0, self.x.program_output())

    def work(self, name):
        return os.path.join(self.x.work, name)

    def start_data_to_audio(self, source, target):
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        with open(self.answers, "a") as f:
            f.write(source + "\n")
        self.x.click(*OPEN_FILE)
        self.x.click(*TARGET_FIELD)
        self.x.type_text(target)
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        self.x.click(*RUN_BUTTON)

    def bar(self, name):
        width, _, raw = self.x.pixels(self.x.window_shot(name))
        return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in BAR_ROWS for x in BAR_COLUMNS]

    def test_progress_bar_moves_while_it_runs_and_the_window_stays_responsive(self):
        write_long_sound_data(self.work("long.dat"), 240)
        self.start_data_to_audio(self.work("long.dat"), "long.ogg")
        time.sleep(0.5)
        first = self.bar("progress-1")
        time.sleep(1.0)
        second = self.bar("progress-2")
        self.assertNotEqual(first, second, "the progress bar did not move")
        self.x.wait_for_file = None

    def test_close_request_half_way_exits_at_once_and_leaves_the_target_as_it_was(self):
        write_long_sound_data(self.work("long.dat"), 240)
        with open(self.work("long.ogg"), "wb") as f:
            f.write(b"the old target")
        self.start_data_to_audio(self.work("long.dat"), "long.ogg")
        time.sleep(1.5)
        self.assertTrue(self.x.app.poll() is None, "the conversion ended too soon to be closed half way")
        start = time.monotonic()
        status = self.x.close_program(timeout=5)
        elapsed = time.monotonic() - start
        self.assertEqual(status, 0)
        self.assertLess(elapsed, 1.0)
        self.assertEqual(sorted(os.listdir(self.x.work)), ["long.dat", "long.ogg"])
        with open(self.work("long.ogg"), "rb") as f:
            self.assertEqual(f.read(), b"the old target")


if __name__ == "__main__":
    unittest.main()
