"""Without zenity or kdialog the program still shows every outcome, inside its own window."""

import os
import struct
import tempfile
import unittest

import media
from window_layout import OPEN_FILE, RUN_BUTTON, SOURCE_FIELD, TARGET_FIELD
from xsession import XSession

PROGRAM = os.environ["OK_PROGRAM"]
CLOSE_REQUEST = os.environ["OK_CLOSE_REQUEST"]



class NoDialogsTest(unittest.TestCase):
    def setUp(self):
        self.empty_path = tempfile.mkdtemp(prefix="ok-no-dialogs-")
        self.x = XSession(PROGRAM, CLOSE_REQUEST, path=self.empty_path)
        self.addCleanup(self.x.stop)
        self.addCleanup(os.rmdir, self.empty_path)
        self.x.start_program()

    def shot(self, name):
        return self.x.pixels(self.x.window_shot(name))

    def centre_band(self, shot):
        width, _, raw = shot
        return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(250, 350, 4) for x in range(100, 700, 4)]

    def test_outcome_and_open_file_appear_in_a_popup_and_the_fields_stay_usable(self):
        before = self.shot("no-dialogs-before")
        self.x.click(*RUN_BUTTON)
        popup = self.shot("no-dialogs-popup")
        self.assertNotEqual(self.centre_band(before), self.centre_band(popup), "no popup in the window")
        self.assertIn("no dialog program (zenity or kdialog) found", self.x.program_output())
        self.assertIn("File Not Exist (or) File Type is Not Supported as Image File Type!!", self.x.program_output())
        self.x.key("Return")
        self.assertEqual(self.centre_band(self.shot("no-dialogs-closed")), self.centre_band(before))

        self.x.click(*OPEN_FILE)
        self.assertNotEqual(self.centre_band(self.shot("no-dialogs-openfile")), self.centre_band(before))
        self.x.key("Return")

        # Typed paths still work.
        rgba = media.photo_pixels(3, 2)
        media.write_png(os.path.join(self.x.work, "typed.png"), 3, 2, rgba)
        self.x.click(*SOURCE_FIELD)
        self.x.type_text(os.path.join(self.x.work, "typed.png"))
        self.x.click(*TARGET_FIELD)
        self.x.type_text("typed.dat")
        self.x.click(*RUN_BUTTON)
        self.assertEqual(media.read(os.path.join(self.x.work, "typed.dat")), struct.pack("<II", 3, 2) + rgba)
        self.assertIn("Successfully Encrypted!!", self.x.program_output())
        self.x.key("Return")
        self.assertEqual(self.x.close_program(), 0)


if __name__ == "__main__":
    unittest.main()
