"""orvantis-kelmrane-convert info on a table of media files and data files, as text and as JSON."""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from media import photo_pixels, write_png, write_wav

CONVERT = os.environ["OK_CONVERT"]

STEREO = [0, 1, -1, 32767, -32768, 1234, -4321, 7] * 2205  # 22050 Hz stereo: 0.4 s


def image_data(width, height, extra=0, cut=0):
    data = struct.pack("<II", width, height) + photo_pixels(width, height) + bytes(extra)
    return data[:len(data) - cut]


def audio_data(rate, channels, samples, odd=False):
    return struct.pack("<II%dh" % len(samples), rate, channels, *samples) + (b"\x01" if odd else b"")


# name -> (bytes written, or None for a file made otherwise; the text line(s); what the JSON holds; convertible)
CASES = {
    "hero.png": (None, "PNG image, 5 x 3, {bytes} bytes",
                 {"kind": "image", "format": "PNG", "width": 5, "height": 3, "problem": None}, True),
    "theme.wav": (None, "WAV sound, 22050 Hz, 2 channels, 0:00, 68.9 KiB",
                  {"kind": "sound", "format": "WAV", "sample_rate": 22050, "channels": 2, "frames": 17640,
                   "duration_seconds": 0.8}, True),
    "whole.dat": (image_data(5, 3),
                  "data file, 68 bytes, fits the image reading\n"
                  "  as an image: image data, 5 x 3, whole: every pixel is in the file\n"
                  "  as audio: audio data, 5 Hz, 3 channels, 0:02, no sound has this rate and channel count: "
                  "Data to Audio refuses it",
                  {"kind": "data", "bytes": 68, "fits": ["image"],
                   "as_image": {"width": 5, "height": 3, "length": "whole", "missing_pixels": 0, "extra_bytes": 0,
                                "problem": None},
                   "as_audio": {"sample_rate": 5, "channels": 3, "frames": 10, "duration_seconds": 2.0,
                                "problem": "no sound has this rate and channel count: Data to Audio refuses it"}},
                  True),
    "short.dat": (image_data(5, 3, cut=9),
                  "data file, 59 bytes, fits neither reading\n"
                  "  as an image: image data, 5 x 3, short: 3 pixels will be transparent black\n"
                  "  as audio: audio data, 5 Hz, 3 channels, 0:01, no sound has this rate and channel count: "
                  "Data to Audio refuses it",
                  {"fits": [], "as_image": {"width": 5, "height": 3, "length": "short", "missing_pixels": 3,
                                            "extra_bytes": 0, "problem": None}},
                  True),
    "long.dat": (image_data(5, 3, extra=6),
                 "data file, 74 bytes, fits neither reading\n"
                 "  as an image: image data, 5 x 3, longer than its pixels: 6 bytes will be ignored\n"
                 "  as audio: audio data, 5 Hz, 3 channels, 0:02, no sound has this rate and channel count: "
                 "Data to Audio refuses it",
                 {"fits": [], "as_image": {"length": "long", "extra_bytes": 6, "missing_pixels": 0}}, True),
    # Audio read as an image is short by nearly all its pixels; the audio reading fits.
    "theme.snd": (audio_data(22050, 2, STEREO, odd=True),
                  "data file, 34.5 KiB, fits the audio reading\n"
                  "  as an image: image data, 22050 x 2, short: 35280 pixels will be transparent black\n"
                  "  as audio: audio data, 22050 Hz, 2 channels, 0:00",
                  {"fits": ["audio"],
                   "as_image": {"width": 22050, "height": 2, "length": "short", "missing_pixels": 35280},
                   "as_audio": {"sample_rate": 22050, "channels": 2, "frames": 8820, "duration_seconds": 0.4,
                                "problem": None}},
                  True),
    # An image whose header also reads as a sound: both readings fit.
    "both.dat": (struct.pack("<II", 8000, 1) + bytes(32000),
                 "data file, 31.3 KiB, fits both readings\n"
                 "  as an image: image data, 8000 x 1, whole: every pixel is in the file\n"
                 "  as audio: audio data, 8000 Hz, 1 channel, 0:02",
                 {"fits": ["image", "audio"], "as_audio": {"frames": 16000, "duration_seconds": 2.0}}, True),
    "empty size.dat": (struct.pack("<II", 0, 4) + bytes(3),
                       "data file, 11 bytes, fits neither reading\n"
                       "  as an image: image data, 0 x 4, width or height 0: Data to Image writes no image\n"
                       "  as audio: audio data, 0 Hz, 4 channels, 0:00, no sound has this rate and channel count: "
                       "Data to Audio refuses it",
                       {"fits": [], "as_image": {"width": 0, "height": 4,
                                                 "problem": "width or height 0: Data to Image writes no image"}},
                       False),
    "too large.dat": (struct.pack("<II", 65536, 16384),
                      "data file, 8 bytes, fits neither reading\n"
                      "  as an image: image data, 65536 x 16384, width x height x 4 is beyond 32 bits: "
                      "Data to Image refuses it\n"
                      "  as audio: audio data, 65536 Hz, 16384 channels, 0:00, no whole frame of samples: "
                      "Data to Audio writes no sound",
                      {"as_image": {"problem": "width x height x 4 is beyond 32 bits: Data to Image refuses it"}},
                      False),
    "tiny.bin": (b"\x05\x00\x00",
                 "not an image or sound this program reads, and as a data file shorter than a data file's header",
                 {"kind": "nothing", "reason": "not an image or sound this program reads",
                  "data_file_reason": "shorter than a data file's header"}, False),
}


def subset(expected, actual):
    """The keys of expected, taken from actual, recursively."""
    if not isinstance(expected, dict):
        return actual
    return {key: subset(value, actual.get(key)) if isinstance(actual, dict) else actual
            for key, value in expected.items()}


class InfoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ok-info-")
        for name, (data, _, _, _) in CASES.items():
            path = os.path.join(cls.dir, name)
            if data is not None:
                with open(path, "wb") as f:
                    f.write(data)
        write_png(os.path.join(cls.dir, "hero.png"), 5, 3, photo_pixels(5, 3))
        write_wav(os.path.join(cls.dir, "theme.wav"), 22050, 2, STEREO * 2)
        cls.png_bytes = os.path.getsize(os.path.join(cls.dir, "hero.png"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def info(self, *args):
        return subprocess.run([CONVERT, "info", *args], capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL, cwd=self.dir)

    def test_each_file_as_text(self):
        for name, (_, text, _, convertible) in CASES.items():
            with self.subTest(name):
                result = self.info(name)
                self.assertEqual(result.stdout, f"{name}: {text.format(bytes=self.png_bytes)}\n")
                self.assertEqual(result.stderr, "")
                self.assertEqual(result.returncode, 0 if convertible else 1)

    def test_each_file_as_json(self):
        for name, (_, _, fields, convertible) in CASES.items():
            with self.subTest(name):
                result = self.info("--json", name)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 1, result.stdout)
                facts = json.loads(lines[0])
                self.assertEqual(facts["file"], name)
                self.assertEqual(facts["convertible"], convertible)
                self.assertEqual(subset(fields, facts), fields)
                self.assertEqual(result.returncode, 0 if convertible else 1)

    def test_many_files_one_object_each_in_order_and_the_status_of_the_worst(self):
        names = ["whole.dat", "missing.png", "hero.png", "."]
        result = self.info("--json", *names)
        facts = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([f["file"] for f in facts], names)
        self.assertEqual(facts[1], {"file": "missing.png", "kind": "nothing", "reason": "no such file",
                                    "convertible": False})
        self.assertEqual(facts[3]["reason"], "a folder")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.info("whole.dat", "hero.png").returncode, 0)

    def test_names_are_json_strings_whatever_their_bytes(self):
        odd = os.path.join(os.fsencode(self.dir), b'q"uo\\te \x01 \xff \xc3\xa9.dat')
        with open(odd, "wb") as f:
            f.write(image_data(1, 1))
        result = subprocess.run([os.fsencode(CONVERT), b"info", b"--json", odd], capture_output=True, timeout=60)
        facts = json.loads(result.stdout.decode("utf-8"))
        self.assertEqual(facts["file"], os.path.join(self.dir, 'q"uo\\te \x01 \ufffd \u00e9.dat'))
        self.assertEqual(facts["fits"], ["image"])

    def test_usage_errors(self):
        for args, message in [([], "give the files for info"),
                              (["--out-dir", "x", "a.png"], "info writes nothing: no --out-dir or --ext")]:
            with self.subTest(args):
                result = self.info(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
        result = subprocess.run([CONVERT, "encrypt", "image", "--json", "a.png", "a.dat"], capture_output=True,
                                text=True, timeout=60, cwd=self.dir)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--json goes with info", result.stderr)


if __name__ == "__main__":
    unittest.main()
