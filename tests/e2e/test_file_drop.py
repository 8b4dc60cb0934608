"""Files dragged from a real GTK 3 drag source (drag_source.py) onto the real program, with xdotool.

The source reports what our window answered: whether it would take the drag (XdndStatus), which
data it asked for, and whether it took the drop (XdndFinished)."""

import os
import struct
import time
import unittest

import media
from drag_and_drop import SOURCE_POINT, Drag, drop_onto, uri
from window_layout import CONVERT_COMBO, CONVERT_ITEM_1, MODE_COMBO, MODE_DECRYPT, RUN_BUTTON, SOURCE_FIELD
from stand_in_test import StandInZenityTest

# Rows and columns of the free strip below the panels.
STRIP_ROWS, STRIP_COLUMNS = range(568, 596), range(40, 700)


def region(shot, rows, columns):
    width, _, raw = shot
    return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in rows for x in columns]


class FileDropTest(StandInZenityTest):
    def shot(self, name):
        return self.x.pixels(self.x.window_shot(name))

    def drop(self, paths):
        return drop_onto(self.x, paths)

    def assert_taken(self, report, uris):
        self.assertIn({"event": "status", "action": "copy"}, report)
        self.assertIn({"event": "data", "target": "text/uri-list", "uris": uris}, report)
        self.assertEqual(report[-1], {"event": "end", "succeeded": True, "action": "copy"}, report)

    def assert_refused(self, report):
        ends = [record for record in report if record["event"] == "end"]
        self.assertEqual(len(ends), 1, report)
        self.assertFalse(ends[0]["succeeded"], report)

    def test_image_onto_encrypt_sets_image_to_data_and_converts(self):
        rgba = media.photo_pixels(7, 5)
        source = self.work("picture.png")
        media.write_png(source, 7, 5, rgba)
        # The combo starts elsewhere, so the drop must move it.
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        self.assert_taken(self.drop([source]), [uri(source)])
        self.set_target("picture.dat")
        self.x.window_shot("file-drop")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Encrypted!!")
        self.assertEqual(media.read(self.work("picture.dat")), struct.pack("<II", 7, 5) + rgba)

    def test_name_with_spaces_non_ascii_and_escapes_lands_whole(self):
        rgba = media.photo_pixels(3, 4)
        source = self.work("été 写真 #1 50%.png")
        media.write_png(source, 3, 4, rgba)
        self.assert_taken(self.drop([source]), [uri(source)])
        self.set_target("out.dat")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Encrypted!!")
        self.assertEqual(media.read(self.work("out.dat")), struct.pack("<II", 3, 4) + rgba)

    def test_wav_onto_encrypt_sets_audio_to_data(self):
        samples = [0, 1, -1, 32767, -32768, 1234]
        media.write_wav(self.work("voice.wav"), 22050, 2, samples)
        self.assert_taken(self.drop([self.work("voice.wav")]), [uri(self.work("voice.wav"))])
        self.set_target("voice.dat")
        self.x.click(*RUN_BUTTON)
        # Audio to Data shows no box; Image to Data would have shown its error.
        time.sleep(1.5)
        self.assertEqual(self.calls(), [])
        self.assertEqual(media.read(self.work("voice.dat")), struct.pack("<II6h", 22050, 2, *samples))

    def test_data_file_onto_decrypt(self):
        rgba = media.photo_pixels(4, 3)
        with open(self.work("picture.dat"), "wb") as f:
            f.write(struct.pack("<II", 4, 3) + rgba)
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.assert_taken(self.drop([self.work("picture.dat")]), [uri(self.work("picture.dat"))])
        self.set_target("back.png")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Decrypted!!")
        self.assertEqual(media.decoded_rgba(self.work("back.png")), rgba)

    def test_drop_during_a_conversion_is_refused(self):
        media.write_long_sound_data(self.work("long.dat"), 720)
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.x.click(*SOURCE_FIELD)
        self.x.type_text(self.work("long.dat"))
        self.set_target("long.ogg")
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        media.write_png(self.work("late.png"), 2, 2, media.photo_pixels(2, 2))
        self.x.click(*RUN_BUTTON)
        self.assert_refused(self.drop([self.work("late.png")]))
        self.assertIn("Files cannot be dropped while a conversion runs", self.x.program_output())
        self.assertFalse(os.path.exists(self.work("long.ogg")), "the conversion ended before the drop")

    def test_hint_shows_while_over_and_goes_when_the_drag_leaves(self):
        media.write_png(self.work("p.png"), 2, 2, media.photo_pixels(2, 2))
        before = self.shot("hint-before")
        drag = Drag(self.x, [self.work("p.png")])
        self.addCleanup(drag.stop)
        drag.move_into_window((300, 450))
        over = self.shot("hint-over")
        drag.move_to(*SOURCE_POINT)
        time.sleep(0.5)
        left = self.shot("hint-left")
        report = drag.release()
        self.assertNotEqual(region(over, STRIP_ROWS, STRIP_COLUMNS), region(before, STRIP_ROWS, STRIP_COLUMNS),
                            "no hint while the drag is over the window")
        self.assertEqual(region(left, STRIP_ROWS, STRIP_COLUMNS), region(before, STRIP_ROWS, STRIP_COLUMNS),
                         "the hint stayed after the drag left")
        self.assertIn({"event": "status", "action": "copy"}, report)
        self.assertNotIn("data", [record["event"] for record in report])


if __name__ == "__main__":
    unittest.main()
