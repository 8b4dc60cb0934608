"""The preview beside the Option window: what it shows of the source field's file, and that it
changes nothing of the panel windows."""

import os
import struct
import subprocess
import time
import unittest

import media
from window_layout import MODE_COMBO, MODE_DECRYPT, SOURCE_FIELD
from preview_driving import NOWHERE, PreviewDriving, region
from stand_in_test import StandInZenityTest

# The band right of the Option window, above the panels: the preview's place.
BAND = (258, 4, 796, 146)
# The thumbnail's corner inside the band, and its size for a 2:1 image.
THUMBNAIL = (266, 12, 376, 67)
# The windows that never move: the Option window and the four panel windows.
WINDOWS = [(50, 50, 250, 110), (50, 150, 650, 230), (50, 300, 650, 380), (50, 400, 650, 440), (50, 500, 650, 565)]
# The source field's text, which typing a path changes.
SOURCE_TEXT = (58, 176, 448, 193)
RED, BLUE = bytes((255, 0, 0)), bytes((0, 0, 255))


def red_and_blue(width, height, corner):
    """Left half red, right half blue, the top-left corner transparent."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            out += (b"\0\0\0\0" if x < corner and y < corner else
                    b"\xff\0\0\xff" if x < width // 2 else b"\0\0\xff\xff")
    return bytes(out)


class PreviewTest(PreviewDriving, StandInZenityTest):
    def wait_for_band(self, name, test, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            shot = self.shot(name)
            if test(region(shot, BAND)):
                return shot
            self.assertLess(time.monotonic(), deadline, f"the preview never showed what {name} wants")
            time.sleep(0.2)

    def vm_hwm_kib(self):
        with open(f"/proc/{self.x.app.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise AssertionError("no VmHWM")

    def test_an_image_shows_its_colours_in_the_band_and_no_window_changes(self):
        media.write_png(self.work("rb.png"), 220, 110, red_and_blue(220, 110, 40))
        before = self.shot("preview-before")
        self.assertEqual(set(region(before, BAND)), {bytes(3)}, "the band is not empty before a path is typed")
        self.type_source(self.work("rb.png"))
        after = self.wait_for_band("preview-image", lambda band: band.count(RED) > 1000 and band.count(BLUE) > 1000)
        for box in WINDOWS:
            self.assertEqual(region(before, box, SOURCE_TEXT), region(after, box, SOURCE_TEXT), f"window {box} changed")
        self.assertNotEqual(region(before, SOURCE_TEXT), region(after, SOURCE_TEXT), "the path is not in the field")

        # The data file of those pixels, in the Decrypt panel, shows the same thumbnail.
        with open(self.work("rb.dat"), "wb") as f:
            f.write(struct.pack("<II", 220, 110) + red_and_blue(220, 110, 40))
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.type_source(self.work("rb.dat"))
        data = self.wait_for_band("preview-data", lambda band: band.count(RED) > 1000)
        self.assertEqual(region(data, THUMBNAIL), region(after, THUMBNAIL))

    def test_a_big_image_keeps_frames_coming_within_image_to_datas_memory(self):
        media.write_big_png(self.work("big.png"), 8192)
        self.x.click(*NOWHERE)
        time.sleep(1.0)
        start_peak = self.vm_hwm_kib()
        self.x.click(*SOURCE_FIELD)
        self.x.run("xdotool", "type", "--delay", "5", self.work("big.png"))
        # The screenshots taken while it reads: its progress line moves.
        reading = []
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            band = region(self.shot("preview-big"), BAND)
            if band.count(bytes((153, 153, 153))) > 100 or band.count(bytes((204, 204, 204))) > 100:
                break
            if band.count(bytes(3)) < len(band):
                reading.append(band)
        self.assertGreaterEqual(len(reading), 2, "no two screenshots while the preview was made")
        self.assertGreater(len(set(map(bytes().join, reading))), 1, "the frames stopped while it read")
        preview_cost = self.vm_hwm_kib() - start_peak

        convert = os.environ.get("OK_CONVERT")
        if convert:
            def peak(source):
                result = subprocess.run(["/usr/bin/time", "-f", "%M", convert, "encrypt", "image", "--quiet", source,
                                         self.work("out.dat")], capture_output=True, text=True, timeout=120)
                return int(result.stderr.strip().splitlines()[-1])
            media.write_png(self.work("tiny.png"), 2, 2, red_and_blue(2, 2, 0))
            conversion_cost = peak(self.work("big.png")) - peak(self.work("tiny.png"))
            self.assertLessEqual(preview_cost, conversion_cost,
                                 f"the preview took {preview_cost} KiB, Image to Data {conversion_cost} KiB")

    def test_a_sound_shows_its_facts_and_a_waveform(self):
        samples = [0] * 22050 + [(20000 if i % 2 else -20000) for i in range(22050)]
        media.write_wav(self.work("tone.wav"), 22050, 1, samples)
        self.type_source(self.work("tone.wav"))
        green = bytes((110, 200, 120))
        shot = self.wait_for_band("preview-sound", lambda band: band.count(green) > 500)
        width, _, raw = shot
        # The waveform's left half is silent, its right half loud: green only along the middle on the left.
        left = region(shot, (266, 12, 366, 76))
        right = region(shot, (366, 12, 466, 76))
        self.assertLess(left.count(green), right.count(green) // 10)

    def test_idle_with_a_preview_shown_uses_little_processor_time(self):
        media.write_png(self.work("rb.png"), 220, 110, red_and_blue(220, 110, 40))
        self.type_source(self.work("rb.png"))
        self.wait_for_band("preview-idle", lambda band: band.count(RED) > 1000)
        time.sleep(1.0)

        def cpu_seconds():
            with open(f"/proc/{self.x.app.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        before, start = cpu_seconds(), time.monotonic()
        time.sleep(5.0)
        share = (cpu_seconds() - before) / (time.monotonic() - start)
        self.assertLess(share, 0.05, f"{share:.1%} of a core while idle")


if __name__ == "__main__":
    unittest.main()
