"""The README's numpy snippet, run as it stands on data files the converter wrote."""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

import numpy as np

from media import photo_pixels, write_png, write_wav

CONVERT = os.environ["OK_CONVERT"]
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def readme_snippet():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("### With numpy"):]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


class ReadmeNumpyTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ok-readme-numpy-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.names = {}
        exec(readme_snippet(), self.names)

    def path(self, name):
        return os.path.join(self.dir, name)

    def convert(self, *args):
        subprocess.run([CONVERT, *args], check=True, capture_output=True, timeout=60, stdin=subprocess.DEVNULL)

    def test_reads_an_image_data_file(self):
        write_png(self.path("hero.png"), 5, 3, photo_pixels(5, 3))
        self.convert("encrypt", "image", self.path("hero.png"), self.path("hero.dat"))
        pixels = self.names["read_image_data"](self.path("hero.dat"))
        self.assertEqual(pixels.shape, (3, 5, 4))
        self.assertEqual(pixels.tobytes(), photo_pixels(5, 3))
        self.assertEqual(pixels[2, 4].tolist(), list(photo_pixels(5, 3)[-4:]))

    def test_a_short_image_data_file_ends_in_transparent_black(self):
        with open(self.path("cut.dat"), "wb") as f:
            f.write(struct.pack("<II", 2, 2) + bytes(range(1, 7)))
        pixels = self.names["read_image_data"](self.path("cut.dat"))
        self.assertEqual(pixels.tobytes(), bytes(range(1, 7)) + bytes(10))

    def test_reads_an_audio_data_file(self):
        samples = [0, 1, -1, 32767, -32768, 1234, -4321, 7]
        write_wav(self.path("theme.wav"), 22050, 2, samples)
        self.convert("encrypt", "audio", self.path("theme.wav"), self.path("theme.snd"))
        with open(self.path("theme.snd"), "ab") as f:
            f.write(b"\x05")  # an odd byte, which the layout ignores
        rate, frames = self.names["read_audio_data"](self.path("theme.snd"))
        self.assertEqual(rate, 22050)
        self.assertEqual(frames.dtype, np.int16)
        self.assertEqual(frames.tolist(), [samples[i:i + 2] for i in range(0, 8, 2)])


if __name__ == "__main__":
    unittest.main()
