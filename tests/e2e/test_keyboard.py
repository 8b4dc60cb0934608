"""The panels used with the keyboard alone: Tab and Shift+Tab between the fields, the combo and
the button, Enter to convert, Ctrl+Tab to the other panel."""

import os
import struct
import time
import unittest

import media
from stand_in_test import StandInZenityTest

# ImGui's keyboard highlight colour in the Classic style, as drawn over black.
HIGHLIGHT_BLUE_OVER_RED = 60


def pixel(shot, x, y):
    width, _, raw = shot
    offset = (y * width + x) * 3
    return tuple(raw[offset:offset + 3])


class KeyboardTest(StandInZenityTest):
    def keys(self, *keys):
        for key in keys:
            self.x.key(key)

    def type(self, text):
        self.x.type_text(text)

    def close_box(self, caption):
        box = self.x.find_window(f"^{caption}$")
        self.x.key("Return", window=box)
        self.x.wait_gone(f"^{caption}$")
        self.x.focus()

    def test_tab_fills_both_fields_and_enter_converts(self):
        rgba = media.photo_pixels(6, 4)
        media.write_png(self.work("picture.png"), 6, 4, rgba)
        # From a window nobody clicked into, Tab reaches the source field first.
        self.keys("Tab")
        self.type("wrong.png")
        self.keys("Tab")
        self.type("picture.dat")
        # Back to the source field, whose text Tab selected, so typing replaces it.
        self.keys("shift+Tab")
        self.keys("ctrl+a", "BackSpace")
        self.type("picture.png")
        self.keys("Return")
        self.close_box("Info")
        self.assertEqual(media.read(self.work("picture.dat")), struct.pack("<II", 6, 4) + rgba)
        self.assertEqual(sorted(os.listdir(self.x.work)), ["picture.dat", "picture.png"])

    def test_enter_in_the_target_field_converts(self):
        rgba = media.photo_pixels(3, 2)
        media.write_png(self.work("small.png"), 3, 2, rgba)
        self.keys("Tab")
        self.type("small.png")
        self.keys("Tab")
        self.type("small.dat")
        self.keys("KP_Enter")
        self.close_box("Info")
        self.assertEqual(media.read(self.work("small.dat")), struct.pack("<II", 3, 2) + rgba)

    def test_ctrl_tab_to_decrypt_then_tab_to_the_button_and_enter(self):
        rgba = media.photo_pixels(5, 3)
        with open(self.work("image.dat"), "wb") as data:
            data.write(struct.pack("<II", 5, 3) + rgba)
        self.keys("ctrl+Tab")
        # The new panel starts at its source field.
        self.type("image.dat")
        self.keys("Tab")
        self.type("back.png")
        # The highlight runs just above the button's top edge (the button starts at y = 508).
        def above_button(name):
            shot = self.x.pixels(self.x.window_shot(name))
            return [pixel(shot, x, 505) for x in range(100, 600, 50)]

        for r, g, b in above_button("keyboard-in-decrypt-target"):
            self.assertLess(b, r + HIGHLIGHT_BLUE_OVER_RED, "highlighted before Tab reached the button")
        self.keys("Tab", "Tab")
        blue = above_button("keyboard-on-decrypt-button")
        for r, g, b in blue:
            self.assertGreater(b, r + HIGHLIGHT_BLUE_OVER_RED, blue)
        self.keys("Return")
        self.close_box("Info")
        self.assertEqual(media.decoded_rgba(self.work("back.png")), rgba)

    def test_the_combo_takes_space_and_tab_wraps_around(self):
        with open(self.work("sound.dat"), "wb") as data:
            data.write(struct.pack("<II", 8000, 1) + struct.pack("<4h", 0, 1000, -1000, 0))
        self.keys("ctrl+Tab")
        self.type("sound.dat")
        self.keys("Tab")
        self.type("sound.wav")
        # Tab to the combo, Space to "Data to Audio"; Tab to the button, on round to the source
        # field and back over the ring's seam to the button.
        self.keys("Tab", "space", "Tab", "Tab", "shift+Tab")
        self.keys("Return")
        self.assertEqual(self.wav_when_written("sound.wav"), (8000, 1, [0, 1000, -1000, 0]))

    def wav_when_written(self, name):
        deadline = time.monotonic() + 10
        while True:
            try:
                return media.read_wav(self.work(name))
            except (OSError, EOFError, Exception):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)


if __name__ == "__main__":
    unittest.main()
