"""Play and Stop in the preview of the real program, heard through OpenAL Soft's wave backend,
which writes what was played to a file; and the same window on a machine without a sound device."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

import media
from preview_driving import NOWHERE, PreviewDriving, region
from stand_in_test import StandInZenityTest
from window_layout import CONVERT_COMBO, CONVERT_ITEM_1, MODE_COMBO, MODE_DECRYPT, RUN_BUTTON, SOURCE_FIELD, \
    TARGET_FIELD

RATE, CHANNELS = 22050, 2
# The button under the waveform, and the line beside it that says why it is disabled.
PLAY_BUTTON = (285, 89)
BESIDE_BUTTON = (320, 80, 466, 99)
WAVEFORM = (266, 12, 466, 76)

WAVE_CONF = """[general]
drivers = wave
channels = stereo
frequency = 22050
sample-type = int16
stereo-mode = speakers
hrtf = false
cf_level = 0
resampler = point
output-limiter = false
dither = false
volume-adjust = 0
[wave]
file = {played}
"""
NO_BACKEND_CONF = "[general]\ndrivers = none\n"


def cursor_pixels(shot):
    """The white position line over the waveform, smoothed at its edges: its pixels are the light ones."""
    return sum(1 for pixel in region(shot, WAVEFORM) if min(pixel) > 180)


def light_pixels(shot, box):
    return sum(1 for pixel in region(shot, box) if sum(pixel) > 400)


def known_samples(count):
    """Never silent, every byte value: a lost or shifted sample shows."""
    return [((i * 40503 + 17) % 60000) - 30000 or 1 for i in range(count)]


def played_samples(path):
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-"], capture_output=True,
                         check=True, timeout=30).stdout
    return list(struct.unpack("<%dh" % (len(raw) // 2), raw))


def from_first_sound(samples):
    first = next((i for i, sample in enumerate(samples) if sample), len(samples))
    return samples[first - first % CHANNELS:]


class PlaybackTest(PreviewDriving, StandInZenityTest):
    CONF = WAVE_CONF

    def setUp(self):
        self.sound_dir = tempfile.mkdtemp(prefix="ok-e2e-sound-")
        self.addCleanup(shutil.rmtree, self.sound_dir, True)
        self.played = os.path.join(self.sound_dir, "played.wav")
        conf = os.path.join(self.sound_dir, "alsoft.conf")
        with open(conf, "w") as f:
            f.write(self.CONF.format(played=self.played))
        os.environ["ALSOFT_CONF"] = conf
        self.addCleanup(os.environ.pop, "ALSOFT_CONF")
        super().setUp()

    def wait_for(self, name, test, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            shot = self.shot(name)
            if test(shot):
                return shot
            self.assertLess(time.monotonic(), deadline, f"the window never showed what {name} wants")
            time.sleep(0.2)

    def wait_for_waveform(self, name):
        green = bytes((110, 200, 120))
        return self.wait_for(name, lambda shot: region(shot, WAVEFORM).count(green) > 200)

    def cpu_share(self, seconds):
        def cpu_seconds():
            with open(f"/proc/{self.x.app.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        before, start = cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        return (cpu_seconds() - before) / (time.monotonic() - start)

    def close_and_read_played(self):
        self.assertEqual(self.x.close_program(), 0, self.x.program_output())
        self.assertTrue(os.path.exists(self.played), "the wave backend wrote nothing: no device was opened")
        return played_samples(self.played)


class WithASoundDevice(PlaybackTest):
    def test_play_plays_the_wav_file_as_it_is_and_shows_where_it_is(self):
        samples = known_samples(RATE * 2 * CHANNELS)
        media.write_wav(self.work("known.wav"), RATE, CHANNELS, samples)
        self.type_source(self.work("known.wav"))
        before = self.wait_for_waveform("playback-before")
        self.assertEqual(cursor_pixels(before), 0)
        self.x.click(*PLAY_BUTTON)
        playing = self.shot("playback-playing")
        self.assertGreater(cursor_pixels(playing), 30, "no position cursor while playing")
        # Played to its end, the cursor goes.
        self.wait_for("playback-ended", lambda shot: cursor_pixels(shot) == 0, timeout=10)

        sound = from_first_sound(self.close_and_read_played())
        self.assertGreaterEqual(len(sound), len(samples))
        self.assertEqual(sound[:len(samples)], samples, "the played samples differ from the file's")
        self.assertFalse(any(sound[len(samples):]), "something was played after the file's end")

    def test_stop_ends_an_audio_data_file_early(self):
        samples = known_samples(RATE * 30 * CHANNELS)
        with open(self.work("long.data"), "wb") as f:
            f.write(struct.pack("<II", RATE, CHANNELS) + struct.pack("<%dh" % len(samples), *samples))
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        self.type_source(self.work("long.data"))
        before = self.wait_for_waveform("stop-before")
        self.assertEqual(light_pixels(before, BESIDE_BUTTON), 0, "a device is there, yet something is said")
        self.x.click(*PLAY_BUTTON)
        time.sleep(1.0)
        # While it plays the cursor moves a few times a second, not at the full 90 frames.
        share = self.cpu_share(3.0)
        print(f"playing: {share:.1%} of a core", flush=True)
        self.assertLess(share, 0.25, f"{share:.1%} of a core while playing")
        self.x.click(*PLAY_BUTTON)
        stopped = self.shot("stop-stopped")
        self.assertEqual(cursor_pixels(stopped), 0, "the cursor stays after Stop")
        # Stopped, the window is idle again: a frame about once a second.
        self.x.click(*NOWHERE)
        time.sleep(1.0)
        share = self.cpu_share(3.0)
        print(f"stopped: {share:.1%} of a core", flush=True)
        self.assertLess(share, 0.05, f"{share:.1%} of a core once stopped")

        played = self.close_and_read_played()
        sound = from_first_sound(played)
        self.assertGreater(len(sound), RATE // 2 * CHANNELS, "hardly anything was played")
        heard = next((i for i, (a, b) in enumerate(zip(sound, samples)) if a != b), len(sound))
        self.assertGreater(heard, RATE // 2 * CHANNELS, "what was played is not the file's beginning")
        self.assertFalse(any(sound[heard:]), "after Stop something other than silence was played")
        # About the second and a half between Play and Stop, of the file's 30 s.
        self.assertLess(heard, RATE * 8 * CHANNELS, "Stop did not end the 30 s file early")


class WithoutASoundDevice(PlaybackTest):
    CONF = NO_BACKEND_CONF

    def test_the_button_is_disabled_and_says_why_and_the_panel_still_converts(self):
        samples = known_samples(RATE * CHANNELS)
        media.write_wav(self.work("known.wav"), RATE, CHANNELS, samples)
        self.type_source(self.work("known.wav"))
        shot = self.wait_for_waveform("no-device")
        # The device is looked for when Play is pressed; from then on the button says why it is off.
        self.assertLess(light_pixels(shot, BESIDE_BUTTON), 10, "it knew of no device before Play")
        self.x.click(*PLAY_BUTTON)
        shot = self.shot("no-device-clicked")
        self.assertEqual(cursor_pixels(shot), 0, "it plays")
        self.assertGreater(light_pixels(shot, BESIDE_BUTTON), 50, "nothing says why the button is disabled")

        self.x.click(*TARGET_FIELD)
        self.x.type_text(self.work("known.data"))
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        self.x.click(*RUN_BUTTON)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.work("known.data")):
            self.assertLess(time.monotonic(), deadline, "Audio to Data wrote nothing")
            time.sleep(0.2)
        time.sleep(0.5)
        self.assertEqual(media.read(self.work("known.data")),
                         struct.pack("<II", RATE, CHANNELS) + struct.pack("<%dh" % len(samples), *samples))
        self.assertFalse(os.path.exists(self.played))


class OnAMachineWithoutASoundCard(PlaybackTest):
    # The ways to a device a desktop without a sound card has, each leading nowhere: no sound
    # server, an ALSA without cards, no OSS device.
    CONF = "[general]\ndrivers = pulse,alsa,oss\n"

    def setUp(self):
        self.alsa_dir = tempfile.mkdtemp(prefix="ok-e2e-alsa-")
        self.addCleanup(shutil.rmtree, self.alsa_dir, True)
        empty_alsa = os.path.join(self.alsa_dir, "asound.conf")
        open(empty_alsa, "w").close()
        for name, value in (("ALSA_CONFIG_PATH", empty_alsa), ("PULSE_SERVER", "unix:/nonexistent/pulse"),
                            ("JACK_NO_START_SERVER", "1")):
            os.environ[name] = value
            self.addCleanup(os.environ.pop, name)
        super().setUp()

    def test_start_preview_and_conversions_say_nothing_and_play_says_one_line(self):
        samples = known_samples(RATE * CHANNELS // 4)
        media.write_wav(self.work("known.wav"), RATE, CHANNELS, samples)
        self.type_source(self.work("known.wav"))
        self.wait_for_waveform("quiet-preview")
        self.x.click(*TARGET_FIELD)
        self.x.type_text(self.work("known.data"))
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        self.x.click(*RUN_BUTTON)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.work("known.data")) or os.path.getsize(self.work("known.data")) < 8:
            self.assertLess(time.monotonic(), deadline, "Audio to Data wrote nothing")
            time.sleep(0.2)
        time.sleep(1)
        # The Decrypt panel previews the data file just written, with its Play button.
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.type_source(self.work("known.data"))
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        self.wait_for_waveform("quiet-data-preview")
        self.assertEqual(self.x.program_output(), "")

        self.x.click(*PLAY_BUTTON)
        time.sleep(1)
        self.assertEqual(self.x.program_output(), "Failed to open the audio device\n")


if __name__ == "__main__":
    unittest.main()
