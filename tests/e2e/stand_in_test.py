"""A test of the real program in Xvfb whose dialogs are the zenity stand-in: it logs every call
and answers the file chooser from a list the test writes."""

import os
import unittest

from window_layout import TARGET_FIELD
from xsession import XSession

PROGRAM = os.environ["OK_PROGRAM"]
CLOSE_REQUEST = os.environ["OK_CLOSE_REQUEST"]
STAND_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand-in")


class StandInZenityTest(unittest.TestCase):
    # Whether the program tells what its batch and watch did on standard error, for the test to wait on.
    trace = False

    def setUp(self):
        self.x = XSession(PROGRAM, CLOSE_REQUEST, stand_in_dir=STAND_IN,
                          extra_env={"ORVANTIS_KELMRANE_TRACE": "1"} if self.trace else None)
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

    def calls(self):
        """Every zenity call so far, as argument lists."""
        with open(self.log) as log:
            return [call.strip("\n").split("\n") for call in log.read().split("--end-of-call--\n") if call.strip()]

    def answer_next_open_file(self, path):
        with open(self.answers, "a") as f:
            f.write(path + "\n")

    def set_target(self, text):
        """Replaces whatever the target field holds."""
        self.x.click(*TARGET_FIELD)
        self.x.key("ctrl+a", "BackSpace")
        self.x.type_text(text)

    def expect_box(self, caption, text):
        """The message box shown with that text is closed with Return."""
        box = self.x.find_window(f"^{caption}$")
        self.assertIn(f"--text={text}", self.calls()[-1])
        self.x.key("Return", window=box)
        self.x.wait_gone(f"^{caption}$")
