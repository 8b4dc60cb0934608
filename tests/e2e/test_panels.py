"""The whole tool used as a person uses it: real files, the real program, the desktop's dialogs."""

import os
import struct
import time
import unittest

import media
from window_layout import (BOX_NAMES, CONVERT_COMBO, CONVERT_ITEM_1, MODE_COMBO, MODE_DECRYPT,
                           MODE_ENCRYPT, OPEN_FILE, RUN_BUTTON)
from stand_in_test import StandInZenityTest


class PanelsTest(StandInZenityTest):
    def message_calls(self):
        return [call for call in self.calls() if "--file-selection" not in call]

    def open_file(self, path):
        self.answer_next_open_file(path)
        self.x.click(*OPEN_FILE)

    def pick(self, combo, item):
        self.x.click(*combo)
        self.x.click(*item)

    def expect_box(self, caption, text, kind):
        box = self.x.find_window(f"^{caption}$")
        call = self.message_calls()[-1]
        self.assertIn(kind, call)
        self.assertIn(f"--title={caption}", call)
        self.assertIn(f"--text={text}", call)
        self.assertIn(f"--attach={int(self.x.window)}", call)
        self.x.key("Return", window=box)
        self.x.wait_gone(f"^{caption}$")

    def expect_no_box(self):
        time.sleep(1.5)
        self.assertTrue(self.x.window_absent(BOX_NAMES), "a message box appeared")
        self.assertEqual(self.message_calls(), [])

    def test_image_to_data_and_back_through_the_real_file_chooser(self):
        rgba = media.photo_pixels(7, 5)
        source = self.work("picture with spaces.png")
        media.write_png(source, 7, 5, rgba)
        self.x.window_shot("encrypt-panel")

        # OpenFile with the desktop's own chooser: type the path into its location field.
        self.x.click(*OPEN_FILE)
        chooser = self.x.find_window("^zenity$", by="--class")
        self.x.key("ctrl+l", window=chooser)
        self.x.run("xdotool", "type", "--window", chooser, "--delay", "20", source)
        time.sleep(0.5)
        self.x.key("Return", window=chooser)
        self.x.wait_gone("^zenity$", by="--class")
        self.set_target("typed junk")
        self.set_target("picture.dat")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Encrypted!!", "--info")
        self.assertEqual(media.read(self.work("picture.dat")), struct.pack("<II", 7, 5) + rgba)
        self.assertFalse(os.path.exists(self.work("typed junkpicture.dat")))

        self.pick(MODE_COMBO, MODE_DECRYPT)
        self.open_file(self.work("picture.dat"))
        self.set_target("back.png")
        self.x.window_shot("decrypt-panel")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Decrypted!!", "--info")
        self.assertEqual(media.decoded_rgba(self.work("back.png")), rgba)

        self.set_target("back.xyz")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Information", "Failed To Decrypt..", "--error")
        self.assertFalse(os.path.exists(self.work("back.xyz")))
        self.assertEqual(sorted(os.listdir(self.x.work)), ["back.png", "picture with spaces.png", "picture.dat"])

    def test_audio_to_data_and_back_shows_nothing(self):
        samples = [0, 1, -1, 32767, -32768, 1234, -4321, 7, 8, 9]
        media.write_wav(self.work("voice.wav"), 22050, 2, samples)
        self.open_file(self.work("voice.wav"))
        self.set_target("voice.dat")
        self.pick(CONVERT_COMBO, CONVERT_ITEM_1)
        self.x.click(*RUN_BUTTON)
        self.expect_no_box()
        self.assertEqual(media.read(self.work("voice.dat")),
                         struct.pack("<II%dh" % len(samples), 22050, 2, *samples))

        self.pick(MODE_COMBO, MODE_DECRYPT)
        self.open_file(self.work("voice.dat"))
        self.set_target("back.wav")
        self.pick(CONVERT_COMBO, CONVERT_ITEM_1)
        self.x.click(*RUN_BUTTON)
        self.expect_no_box()
        self.assertEqual(media.read_wav(self.work("back.wav")), (22050, 2, samples))

    def test_empty_fields_show_the_not_an_image_error(self):
        self.x.click(*RUN_BUTTON)
        self.expect_box("Error", "File Not Exist (or) File Type is Not Supported as Image File Type!!", "--error")
        self.assertEqual(os.listdir(self.x.work), [])

    def test_mode_combo_clears_encrypt_and_decrypt_openfile_fills_only_its_own_field(self):
        media.write_png(self.work("p.png"), 2, 2, media.photo_pixels(2, 2))
        self.open_file(self.work("p.png"))
        self.set_target("p.dat")
        self.pick(MODE_COMBO, MODE_DECRYPT)
        empty = self.x.pixels(self.x.window_shot("decrypt-empty"))
        self.open_file(self.work("p.png"))
        filled = self.x.pixels(self.x.window_shot("decrypt-openfile"))

        def region(shot, top, bottom):
            width, _, raw = shot
            return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(top, bottom) for x in range(58, 448)]

        self.assertNotEqual(region(empty, 176, 193), region(filled, 176, 193), "the source field shows no path")
        self.assertEqual(region(empty, 326, 343), region(filled, 326, 343), "the target field changed")

        # Back to Encrypt: its fields were cleared, so Encrypt now has no source to read.
        self.pick(MODE_COMBO, MODE_ENCRYPT)
        self.x.click(*RUN_BUTTON)
        self.expect_box("Error", "File Not Exist (or) File Type is Not Supported as Image File Type!!", "--error")
        self.assertFalse(os.path.exists(self.work("p.dat")))

    def test_cancelled_open_file_keeps_the_field(self):
        media.write_png(self.work("keep.png"), 2, 2, media.photo_pixels(2, 2))
        self.open_file(self.work("keep.png"))
        self.answer_next_open_file("CANCEL")
        self.x.click(*OPEN_FILE)
        self.set_target("keep.dat")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Encrypted!!", "--info")
        self.assertTrue(os.path.exists(self.work("keep.dat")))


if __name__ == "__main__":
    unittest.main()
