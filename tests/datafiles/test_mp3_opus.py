"""MP3 and Ogg Opus through the converter, against other decoders: ffmpeg's for MP3, opusdec (the
Opus reference tools') for Opus; and .opus written by Data to Audio, read back by both."""

import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest
import wave

import numpy as np

CONVERT = os.environ["OK_CONVERT"]


def run(args, timeout=120):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def read_data(path):
    with open(path, "rb") as f:
        data = f.read()
    rate, channels = struct.unpack("<II", data[:8])
    return rate, channels, np.frombuffer(data[8:], "<i2")


def write_data(path, rate, channels, samples):
    with open(path, "wb") as f:
        f.write(struct.pack("<II", rate, channels) + samples.astype("<i2").tobytes())


def music_like(rate, channels, seconds, seed):
    """Chords, a sweep and noise, so that the encoders have something to code in every band."""
    rng = np.random.default_rng(seed)
    t = np.arange(int(rate * seconds)) / rate
    columns = []
    for c in range(channels):
        tone = sum(np.sin(2 * np.pi * f * (1 + 0.01 * c) * t) for f in (220, 277, 330, 440 * (1 + t)))
        columns.append(0.15 * tone + 0.05 * rng.standard_normal(t.size))
    return np.round(np.clip(np.stack(columns, 1), -1, 1) * 32000).astype(np.int16).reshape(-1)


class Mp3OpusTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ok-mp3-opus-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def wav(self, name, rate, channels, seconds=1.5, seed=1):
        path = self.path(name)
        with wave.open(path, "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(music_like(rate, channels, seconds, seed).tobytes())
        return path

    def encrypt(self, source):
        target = source + ".dat"
        result = run([CONVERT, "encrypt", "audio", source, target])
        self.assertEqual(result.returncode, 0, result.stderr)
        return read_data(target)

    def ffmpeg(self, *args):
        result = run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *args])
        self.assertEqual(result.returncode, 0, result.stderr)

    def ffmpeg_samples(self, source):
        raw = self.path("ffmpeg.raw")
        self.ffmpeg("-i", source, "-f", "s16le", "-acodec", "pcm_s16le", raw)
        return np.fromfile(raw, "<i2")

    def opusdec_samples(self, source):
        # Raw output keeps the stream's channel order; without dither, as ours.
        raw = self.path("opusdec.raw")
        result = run(["opusdec", "--quiet", "--no-dither", "--rate", "48000", source, raw])
        self.assertEqual(result.returncode, 0, result.stderr)
        return np.fromfile(raw, "<i2")

    def test_mp3_matches_ffmpeg_within_one_step_and_its_gapless_length(self):
        # (name, rate, channels, lame options): MPEG-1, -2 and -2.5, CBR, VBR, mono and stereo, with
        # and without the LAME header that carries the encoder's delay and padding, an ID3v2 tag
        # bigger than the first read.
        cases = [
            ("mpeg1_cbr_stereo", 44100, 2, ["-b:a", "128k"]),
            ("mpeg1_vbr_mono", 48000, 1, ["-q:a", "4"]),
            ("mpeg1_32k", 32000, 2, ["-b:a", "96k"]),
            ("mpeg2_22k_mono", 22050, 1, ["-b:a", "48k"]),
            ("mpeg2_16k_stereo", 16000, 2, ["-q:a", "6"]),
            ("mpeg25_11k_mono", 11025, 1, ["-b:a", "32k"]),
            ("mpeg25_8k", 8000, 1, ["-b:a", "16k"]),
            ("no_lame_header", 44100, 2, ["-b:a", "128k", "-write_xing", "0"]),
            ("big_id3_tag", 44100, 2, ["-b:a", "64k", "-metadata", "comment=" + "x" * 20000]),
            ("no_id3_tag", 44100, 2, ["-b:a", "64k", "-id3v2_version", "0"]),
        ]
        for name, rate, channels, options in cases:
            with self.subTest(name):
                source = self.wav(name + ".wav", rate, channels)
                mp3 = self.path(name + ".mp3")
                self.ffmpeg("-i", source, "-c:a", "libmp3lame", *options, mp3)
                got_rate, got_channels, samples = self.encrypt(mp3)
                reference = self.ffmpeg_samples(mp3)
                self.assertEqual((got_rate, got_channels), (rate, channels))
                self.assertEqual(samples.size, reference.size)
                self.assertLessEqual(int(np.abs(samples.astype(int) - reference).max()), 1)
                if "-write_xing" not in options:
                    self.assertEqual(samples.size, int(rate * 1.5) * channels, "gapless length")

    def test_opus_matches_opusdec_exactly(self):
        # (name, source rate, channels, encoder): libopus through ffmpeg and through opusenc, whose
        # pre-skip and end trimming differ; mono, stereo, 5.1.
        cases = [
            ("ffmpeg_stereo", 48000, 2, "ffmpeg"),
            ("ffmpeg_mono_from_44k", 44100, 1, "ffmpeg"),
            ("ffmpeg_5_1", 48000, 6, "ffmpeg"),
            ("opusenc_stereo_44k", 44100, 2, "opusenc"),
            ("opusenc_mono_16k", 16000, 1, "opusenc"),
        ]
        for name, rate, channels, encoder in cases:
            with self.subTest(name):
                source = self.wav(name + ".wav", rate, channels)
                opus = self.path(name + ".opus")
                if encoder == "ffmpeg":
                    self.ffmpeg("-i", source, "-c:a", "libopus", "-b:a", "96k", opus)
                else:
                    result = run(["opusenc", "--quiet", source, opus])
                    self.assertEqual(result.returncode, 0, result.stderr)
                got_rate, got_channels, samples = self.encrypt(opus)
                reference = self.opusdec_samples(opus)
                self.assertEqual((got_rate, got_channels), (48000, channels))
                self.assertEqual(samples.size, reference.size)
                self.assertLessEqual(int(np.abs(samples.astype(int) - reference).max()), 1)

    def test_data_to_opus_reads_back_at_48k_with_its_length(self):
        for rate, channels, name in [(48000, 2, "a.opus"), (44100, 1, "b.OPUS"), (8000, 2, "c.opus"),
                                     (22050, 6, "d.Opus")]:
            with self.subTest(rate=rate, channels=channels):
                frames = rate + 123
                data = self.path(f"{rate}_{channels}.dat")
                write_data(data, rate, channels, music_like(rate, channels, 2, 7)[: frames * channels])
                target = self.path(name)
                result = run([CONVERT, "decrypt", "audio", data, target])
                self.assertEqual(result.returncode, 0, result.stderr)
                back_rate, back_channels, samples = self.encrypt(target)
                self.assertEqual((back_rate, back_channels), (48000, channels))
                self.assertEqual(samples.size, -(-frames * 48000 // rate) * channels)
                self.assertLessEqual(int(np.abs(samples.astype(int) - self.opusdec_samples(target)).max()), 1)
                probe = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels",
                             "-of", "csv=p=0", target])
                self.assertEqual(probe.stdout.strip(), f"opus,{channels}")

    def test_a_rate_opus_cannot_take_is_refused_and_leaves_nothing(self):
        data = self.path("fast.dat")
        write_data(data, 1000000, 1, music_like(8000, 1, 0.5, 3))
        target = self.path("fast.opus")
        result = run([CONVERT, "decrypt", "audio", data, target])
        self.assertEqual(result.returncode, 1)
        self.assertIn("a rate its format cannot take", result.stderr)
        self.assertEqual(os.listdir(self.dir), ["fast.dat"])

    def test_one_frame_header_alone_is_not_taken_for_mp3(self):
        # A layer III header followed by anything but a second one is some other file.
        for name, tail in (("zeros", bytes(2000)), ("text", b"not a frame " * 200)):
            with self.subTest(name):
                path = self.path(name + ".mp3")
                with open(path, "wb") as f:
                    f.write(b"\xff\xfb\x90\x00" + tail)
                result = run([CONVERT, "encrypt", "audio", path, path + ".dat"])
                self.assertEqual(result.returncode, 1)
                self.assertIn("not a WAV, Ogg Vorbis, FLAC, MP3 or Opus file", result.stderr)

    def test_damaged_mp3_and_opus_end_in_an_outcome(self):
        # Truncated, a run of bytes overwritten in the middle, random bytes flipped: each ends with
        # a data file or a refusal, never a crash or a hang (the timeout), and a refusal leaves nothing.
        rng = random.Random(5)
        source = self.wav("damage.wav", 44100, 2, seconds=2)
        originals = {}
        for kind, codec in (("mp3", "libmp3lame"), ("opus", "libopus")):
            path = self.path("damage." + kind)
            self.ffmpeg("-i", source, "-c:a", codec, path)
            with open(path, "rb") as f:
                originals[kind] = f.read()
        for kind, original in originals.items():
            for case in range(12):
                damaged = bytearray(original)
                if case % 3 == 0:
                    damaged = damaged[: rng.randrange(1, len(damaged))]
                elif case % 3 == 1:
                    start = rng.randrange(len(damaged) // 4, len(damaged) // 2)
                    damaged[start:start + 400] = bytes(rng.randrange(256) for _ in range(400))
                else:
                    for _ in range(30):
                        damaged[rng.randrange(len(damaged))] = rng.randrange(256)
                with self.subTest(kind=kind, case=case):
                    path = self.path(f"bad{case}.{kind}")
                    with open(path, "wb") as f:
                        f.write(damaged)
                    target = path + ".dat"
                    result = run([CONVERT, "encrypt", "audio", path, target], timeout=60)
                    self.assertIn(result.returncode, (0, 1), result.stderr)
                    if result.returncode == 0:
                        _, channels, samples = read_data(target)
                        self.assertEqual(channels, 2)
                        self.assertGreater(samples.size, 0)
                    else:
                        self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    unittest.main()
