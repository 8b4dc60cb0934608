"""Sound files cut short, made by the formats' own writers and then cut: each is refused with how
much of it was there, or converted when the format cannot know its length; info says the same."""

import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from media import write_wav

CONVERT = os.environ["OK_CONVERT"]
SECONDS = 20  # long enough for FLAC to be decoded in segments, so a cut shows there too
RATE = 44100


def tone(seconds):
    """A stereo sweep: no two stretches alike, so no encoder makes a trivially short stream."""
    samples = []
    for i in range(RATE * seconds):
        t = i / RATE
        left = int(12000 * math.sin(2 * math.pi * (220 + 40 * t) * t))
        samples += [left, -left // 2]
    return samples


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)


def with_vbri_header(cbr):
    """A 128 kbit/s MP3 with no tag in front, its first frame given a VBRI header with the frame
    count, as Fraunhofer's encoders write it: ffmpeg writes only Xing."""
    frames, at = 0, 0
    while at + 4 <= len(cbr) and cbr[at] == 0xFF:
        at += 144 * 128000 // RATE + ((cbr[at + 2] >> 1) & 1)
        frames += 1
    header = b"VBRI" + struct.pack(">HHHII", 1, 576, 75, len(cbr), frames)
    return cbr[:36] + header + cbr[36 + len(header):]


def last_page_start(data):
    """Where the last Ogg page begins: cutting there drops exactly the end-of-stream page."""
    return data.rindex(b"OggS")


class DamagedSoundTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ok-cut-")
        wav = os.path.join(cls.dir, "whole.wav")
        write_wav(wav, RATE, 2, tone(SECONDS))
        quiet = ["-hide_banner", "-loglevel", "error", "-y", "-i", wav]
        writers = {
            "ogg": ["oggenc", "-Q", wav, "-o"],
            "opus": ["opusenc", "--quiet", wav],
            "xing.mp3": ["ffmpeg", *quiet, "-c:a", "libmp3lame", "-q:a", "4"],
            "plain.mp3": ["ffmpeg", *quiet, "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"],
            "cbr.mp3": ["ffmpeg", *quiet, "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0",
                        "-id3v2_version", "0"],
            "flac": ["flac", "-s", "-f", wav, "-o"],
        }
        cls.whole = {}
        with open(wav, "rb") as f:
            cls.whole["wav"] = f.read()
        for name, command in writers.items():
            path = os.path.join(cls.dir, "whole." + name)
            subprocess.run(command + [path], check=True, timeout=120, stdin=subprocess.DEVNULL)
            with open(path, "rb") as f:
                cls.whole[name] = f.read()
        cls.whole["vbri.mp3"] = with_vbri_header(cls.whole.pop("cbr.mp3"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def convert(self, name, data):
        """Converts data as a file of that name in a folder of its own, self.work."""
        self.work = tempfile.mkdtemp(prefix="ok-cut-case-")
        self.addCleanup(shutil.rmtree, self.work, True)
        source = os.path.join(self.work, name)
        with open(source, "wb") as f:
            f.write(data)
        target = os.path.join(self.work, "out.dat")
        return source, target, run(CONVERT, "encrypt", "audio", source, target), run(CONVERT, "info", source)

    def seconds_in(self, target):
        with open(target, "rb") as f:
            data = f.read()
        rate, channels = struct.unpack("<II", data[:8])
        return (len(data) - 8) / 2 / channels / rate

    def test_whole_files_convert(self):
        for name, data in self.whole.items():
            with self.subTest(name):
                _, target, result, info = self.convert("whole." + name, data)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertAlmostEqual(self.seconds_in(target), SECONDS, delta=0.1)
                self.assertEqual(info.returncode, 0, info.stdout)
                self.assertNotIn("cut short", info.stdout)

    def test_cut_files_are_refused_with_how_much_was_there(self):
        # (format, kept fraction of the bytes, the message's pattern; None where it converts what
        # is there).
        there_of_whole = r"cut short: (\d+\.\d) s of 20\.0 s"
        there_only = r"cut short: (\d+\.\d) s there, the rest missing"
        cases = [(name, fraction, pattern) for fraction in (0.1, 0.5, 0.9)
                 for name, pattern in (("ogg", there_only), ("opus", there_only), ("xing.mp3", there_of_whole),
                                       ("vbri.mp3", there_of_whole), ("flac", there_of_whole),
                                       ("plain.mp3", None), ("wav", None))]
        for name, fraction, pattern in cases:
            with self.subTest(name=name, fraction=fraction):
                data = self.whole[name]
                source, target, result, info = self.convert("cut." + name, data[:int(len(data) * fraction)])
                if pattern is None:
                    # Nothing in the file says how long it was: what is there converts.
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertAlmostEqual(self.seconds_in(target), SECONDS * fraction, delta=0.5)
                    self.assertEqual(info.returncode, 0, info.stdout)
                    self.assertNotIn("cut short", info.stdout)
                    continue
                self.assertEqual(result.returncode, 1)
                match = re.fullmatch(f"{re.escape(source)}: {pattern}\n", result.stderr)
                self.assertIsNotNone(match, result.stderr)
                there = float(match.group(1))
                # Ogg keeps the whole pages before the cut; FLAC and MP3 each frame before it.
                self.assertLessEqual(there, SECONDS * fraction + 0.6)
                self.assertGreaterEqual(there, SECONDS * fraction - 2.5)
                self.assertEqual(os.listdir(self.work), [os.path.basename(source)], "a file was left")
                self.assertEqual(info.returncode, 1)
                self.assertIn(match.group(0).split(": ", 1)[1].strip() + ": Audio to Data refuses it", info.stdout)

    def test_ogg_without_its_last_page_is_refused(self):
        for name in ("ogg", "opus"):
            with self.subTest(name):
                data = self.whole[name]
                source, _, result, info = self.convert("cut." + name, data[:last_page_start(data)])
                self.assertEqual(result.returncode, 1)
                match = re.fullmatch(f"{re.escape(source)}: cut short: (\\d+\\.\\d) s there, the rest missing\n",
                                     result.stderr)
                self.assertIsNotNone(match, result.stderr)
                self.assertGreater(float(match.group(1)), SECONDS - 2)
                self.assertLessEqual(float(match.group(1)), SECONDS)
                self.assertEqual(os.listdir(self.work), [os.path.basename(source)])
                self.assertIn("cut short", info.stdout)

    def test_ogg_with_a_page_lost_from_the_middle_is_refused(self):
        for name in ("ogg", "opus"):
            with self.subTest(name):
                data = self.whole[name]
                middle = data.index(b"OggS", len(data) // 2)
                after = data.index(b"OggS", middle + 4)
                source, _, result, _ = self.convert("holed." + name, data[:middle] + data[after:])
                # Every page after the hole still decodes: what is missing is short of the last
                # granule position.
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertRegex(result.stderr, f"^{re.escape(source)}: cut short: \\d+\\.\\d s of 20\\.0 s\n$")
                self.assertEqual(os.listdir(self.work), [os.path.basename(source)])

    def test_joined_mp3_streams_of_two_formats_are_refused(self):
        second = os.path.join(self.dir, "second.mp3")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", os.path.join(self.dir, "whole.wav"),
                        "-t", "3", "-ac", "1", "-ar", "22050", "-c:a", "libmp3lame", second], check=True, timeout=120)
        with open(second, "rb") as f:
            joined = self.whole["xing.mp3"] + f.read()
        os.remove(second)
        source, _, result, info = self.convert("joined.mp3", joined)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         f"{source}: not a WAV, Ogg Vorbis, FLAC, MP3 or Opus file that can be decoded\n")
        self.assertEqual(os.listdir(self.work), ["joined.mp3"])
        self.assertEqual(info.returncode, 1)
        self.assertIn("its sample rate or channels change part way: Audio to Data refuses it", info.stdout)


if __name__ == "__main__":
    unittest.main()
