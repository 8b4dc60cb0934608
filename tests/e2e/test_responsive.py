"""The window during a long conversion: it keeps drawing its progress, and a close request stops it."""

import os
import signal
import struct
import time
import unittest

from media import write_long_sound_data
from window_layout import (BOX_NAMES, CONVERT_COMBO, CONVERT_ITEM_1, MODE_COMBO, MODE_DECRYPT, OPEN_FILE, RUN_BUTTON,
                           TARGET_FIELD)
from stand_in_test import CLOSE_REQUEST, StandInZenityTest


# The progress popup is centred in the window: its bar, its elapsed time and its Cancel button
# are here.
BAR_ROWS, BAR_COLUMNS = range(300, 315), range(199, 600)
ELAPSED_ROWS, ELAPSED_COLUMNS = range(319, 335), range(198, 300)
BAR_FILL = bytes((230, 179, 0))
CANCEL_BUTTON = (258, 346)


class ResponsiveTest(StandInZenityTest):
    def start_decrypt(self, source, target, audio):
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.answer_next_open_file(source)
        self.x.click(*OPEN_FILE)
        self.x.click(*TARGET_FIELD)
        self.x.type_text(target)
        if audio:
            self.x.click(*CONVERT_COMBO)
            self.x.click(*CONVERT_ITEM_1)
        self.x.click(*RUN_BUTTON)

    def popup_shot(self, name):
        """The progress bar's and the elapsed time's pixels."""
        width, _, raw = self.x.pixels(self.x.window_shot(name))

        def region(rows, columns):
            return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in rows for x in columns]

        return region(BAR_ROWS, BAR_COLUMNS), region(ELAPSED_ROWS, ELAPSED_COLUMNS)

    def two_popup_shots(self, name, target):
        """The popup half a second into the conversion and a second later: its bar has moved and
        target is not written yet."""
        time.sleep(0.5)
        first = self.popup_shot(f"{name}-1")
        time.sleep(1.0)
        second = self.popup_shot(f"{name}-2")
        self.assertFalse(os.path.exists(target), "ended before the second screenshot")
        self.assertNotEqual(first[0], second[0], "the progress bar did not move")
        return first, second

    def wait_for_file(self, path, timeout=180):
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            self.assertLess(time.monotonic(), deadline, f"{path} was not written")
            time.sleep(0.2)

    def test_progress_bar_moves_while_it_runs_and_audio_shows_no_box(self):
        # Twelve minutes: on a quiet machine four took under two seconds to encode.
        write_long_sound_data(self.work("long.dat"), 720)
        self.start_decrypt(self.work("long.dat"), "long.ogg", audio=True)
        (first_bar, _), (second_bar, _) = self.two_popup_shots("progress", self.work("long.ogg"))
        self.assertGreater(second_bar.count(BAR_FILL), first_bar.count(BAR_FILL))
        self.wait_for_file(self.work("long.ogg"))
        time.sleep(1.0)
        self.assertTrue(self.x.window_absent(BOX_NAMES), "a message box appeared")
        self.assertEqual([call for call in self.calls() if "--file-selection" not in call], [])

    def write_big_image_data(self, name, side=8192):
        """Noise, which compresses slowly: a pattern would be encoded before it could be watched."""
        with open(self.work(name), "wb") as f:
            f.write(struct.pack("<II", side, side))
            for _ in range(side // 512):
                f.write(os.urandom(side * 4 * 512))

    def test_data_to_image_png_moves_its_progress_bar_and_its_box_follows(self):
        self.write_big_image_data("big.dat")
        self.start_decrypt(self.work("big.dat"), "big.png", audio=False)
        (_, first_elapsed), (_, second_elapsed) = self.two_popup_shots("image-progress", self.work("big.png"))
        self.assertNotEqual(first_elapsed, second_elapsed, "the elapsed time did not move")
        box = self.x.find_window("^Info$", timeout=180)
        call = self.calls()[-1]
        self.assertIn("--info", call)
        self.assertIn("--text=Successfully Decrypted!!", call)
        self.x.key("Return", window=box)
        self.x.wait_gone("^Info$")
        size = self.x.run("identify", "-format", "%w %h", self.work("big.png")).stdout
        self.assertEqual(size, "8192 8192")

    def cpu_seconds(self):
        with open(f"/proc/{self.x.app.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    # Drawing every frame at 90 fps costs about 30 % of a core under Mesa's software renderer;
    # an idle window draws about once a second.
    def test_idle_window_uses_little_processor_time(self):
        time.sleep(1.0)
        before, start = self.cpu_seconds(), time.monotonic()
        time.sleep(5.0)
        share = (self.cpu_seconds() - before) / (time.monotonic() - start)
        self.assertLess(share, 0.05, f"{share:.1%} of a core while idle")

    # A field being edited draws a frame when its cursor blinks on or off, not at the frame rate.
    def test_idle_with_the_cursor_in_a_field_uses_little_processor_time_and_still_blinks(self):
        self.x.click(*TARGET_FIELD)
        self.x.type_text("typed.dat")
        time.sleep(1.0)
        before, start = self.cpu_seconds(), time.monotonic()
        time.sleep(10.0)
        share = (self.cpu_seconds() - before) / (time.monotonic() - start)
        self.assertLess(share, 0.05, f"{share:.1%} of a core while idle with a field being edited")
        lit = set()
        for i in range(12):
            width, _, raw = self.x.pixels(self.x.window_shot(f"blink-{i}"))
            rows = [raw[(y * width + 58) * 3:(y * width + 440) * 3] for y in range(326, 343)]
            lit.add(sum(1 for row in rows for value in row if value > 180))
            time.sleep(0.2)
        self.assertGreaterEqual(len(lit), 2, "the cursor did not blink in 2.4 s")

    def test_close_request_half_way_exits_at_once_and_leaves_the_target_as_it_was(self):
        self.write_big_image_data("big.dat")
        with open(self.work("big.png"), "wb") as f:
            f.write(b"the old target")
        self.start_decrypt(self.work("big.dat"), "big.png", audio=False)
        time.sleep(1.5)
        self.assertTrue(self.x.app.poll() is None)
        self.assertTrue(self.x.window_absent("^Info$"), "the conversion ended too soon to be closed half way")
        # Timed from the moment the request has been sent: starting the sender is not ours.
        self.x.run(CLOSE_REQUEST, self.x.window)
        start = time.monotonic()
        status = self.x.app.wait(timeout=5)
        elapsed = time.monotonic() - start
        self.x.app = None
        self.assertEqual(status, 0)
        self.assertLess(elapsed, 1.0)
        # No temporary file beside the target; ImGui writes its settings file at exit.
        self.assertEqual(sorted(os.listdir(self.x.work)), ["big.dat", "big.png", "imgui.ini"])
        with open(self.work("big.png"), "rb") as f:
            self.assertEqual(f.read(), b"the old target")

    def test_terminate_signal_half_way_closes_as_the_close_button_does(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                if self.x.app is None:
                    self.x.log.close()
                    self.x.start_program()
                self.write_big_image_data("big.dat")
                with open(self.work("big.png"), "wb") as f:
                    f.write(b"the old target")
                self.start_decrypt(self.work("big.dat"), "big.png", audio=False)
                time.sleep(1.5)
                self.assertTrue(self.x.app.poll() is None)
                self.assertTrue(any(".part-" in name for name in os.listdir(self.x.work)), "no temporary file yet")
                self.x.app.send_signal(signal_number)
                status = self.x.app.wait(timeout=5)
                self.x.app = None
                # Ended by the signal itself, after the clean-up.
                self.assertEqual(status, -signal_number)
                self.assertEqual(sorted(set(os.listdir(self.x.work)) - {"imgui.ini"}), ["big.dat", "big.png"])
                with open(self.work("big.png"), "rb") as f:
                    self.assertEqual(f.read(), b"the old target")

    def test_cancel_half_way_writes_nothing_and_shows_no_box(self):
        self.write_big_image_data("big.dat")
        with open(self.work("big.png"), "wb") as f:
            f.write(b"the old target")
        self.start_decrypt(self.work("big.dat"), "big.png", audio=False)
        time.sleep(1.0)
        self.assertIn(BAR_FILL, self.popup_shot("cancel-before")[0], "no progress popup to cancel")
        self.x.click(*CANCEL_BUTTON)
        time.sleep(1.0)
        self.assertNotIn(BAR_FILL, self.popup_shot("cancel-after")[0], "the popup is still there")
        self.assertTrue(self.x.window_absent(BOX_NAMES), "a message box appeared")
        self.assertEqual([call for call in self.calls() if "--file-selection" not in call], [])
        # No temporary file beside the target, and the target as it was; ImGui may have saved its
        # settings file by now.
        self.assertEqual(sorted(set(os.listdir(self.x.work)) - {"imgui.ini"}), ["big.dat", "big.png"])
        with open(self.work("big.png"), "rb") as f:
            self.assertEqual(f.read(), b"the old target")
        self.assertEqual(self.x.close_program(), 0)


if __name__ == "__main__":
    unittest.main()
