"""orvantis-kelmrane-convert stopped as a build system or a terminal stops it: SIGINT, SIGTERM or
SIGHUP half way through leaves no temporary file, keeps the targets already finished, and the
process ends by that signal."""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import wave

from media import write_long_sound_data

CONVERT = os.environ["OK_CONVERT"]


class SignalTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ok-signal-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def wait_for(self, condition, what, timeout=60):
        deadline = time.monotonic() + timeout
        while not condition():
            self.assertLess(time.monotonic(), deadline, f"{what} did not happen")
            time.sleep(0.05)

    def parts(self, folder):
        return glob.glob(os.path.join(folder, "*.part-*"))

    def stop_half_way(self, args, folder, signal_number, started):
        """Starts the converter, sends the signal once started() holds, and returns its exit status
        and standard error."""
        process = subprocess.Popen([CONVERT, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        try:
            self.wait_for(lambda: started() or process.poll() is not None, "the conversion's start")
            self.assertIsNone(process.poll(), "the conversion ended before it could be stopped")
            self.assertTrue(self.parts(folder), "no temporary file while converting")
            process.send_signal(signal_number)
            _, errors = process.communicate(timeout=30)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return process.returncode, errors

    def test_a_single_conversion_stopped_leaves_nothing_and_ends_by_the_signal(self):
        # Ogg Vorbis encoding of ten minutes takes seconds.
        write_long_sound_data(self.path("long.dat"), 600)
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                target = self.path("long.ogg")
                status, errors = self.stop_half_way(["decrypt", "audio", self.path("long.dat"), target], self.dir,
                                                    signal_number, lambda: self.parts(self.dir))
                self.assertEqual(status, -signal_number, errors)
                self.assertEqual(sorted(os.listdir(self.dir)), ["long.dat"])
                self.assertIn("stopped by a signal", errors)

    def test_a_batch_stopped_keeps_the_finished_targets(self):
        # -j 2 over two short files and then two long ones: the short ones finish first.
        sources = []
        for name, seconds in (("a", 1), ("b", 1), ("c", 600), ("d", 600)):
            sources.append(self.path(name + ".dat"))
            write_long_sound_data(sources[-1], seconds)
        out = self.path("out")
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                shutil.rmtree(out, True)
                status, errors = self.stop_half_way(
                    ["decrypt", "audio", "-j", "2", "--out-dir", out, "--ext", "ogg", *sources], out, signal_number,
                    lambda: all(os.path.exists(os.path.join(out, name + ".ogg")) for name in "ab")
                    and len(self.parts(out)) == 2)
                self.assertEqual(status, -signal_number, errors)
                self.assertEqual(sorted(os.listdir(out)), ["a.ogg", "b.ogg"])
                # Each finished target whole: a full second of sound decodes from it.
                for name in "ab":
                    check = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                            "csv=p=0", os.path.join(out, name + ".ogg")],
                                           capture_output=True, text=True, timeout=60)
                    self.assertAlmostEqual(float(check.stdout), 1.0, delta=0.01)

    def test_a_shell_sees_128_plus_the_signal(self):
        # A shell's background job ignores SIGINT; SIGTERM still reaches it.
        write_long_sound_data(self.path("long.dat"), 600)
        script = f'"{CONVERT}" decrypt audio "{self.path("long.dat")}" "{self.path("long.ogg")}" & pid=$!; ' \
                 f'while ! ls "{self.dir}" | grep -q part; do sleep 0.05; done; kill -TERM $pid; wait $pid; echo $?'
        result = subprocess.run(["sh", "-c", script], capture_output=True, text=True, timeout=120,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.stdout.strip(), str(128 + signal.SIGTERM), result.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["long.dat"])

    def test_a_signal_ignored_from_the_start_stays_ignored(self):
        # As under nohup: a hangup then goes by and the conversion finishes.
        write_long_sound_data(self.path("short.dat"), 20)
        script = f'trap "" HUP; exec "{CONVERT}" decrypt audio "{self.path("short.dat")}" "{self.path("short.ogg")}"'
        process = subprocess.Popen(["sh", "-c", script], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.wait_for(lambda: self.parts(self.dir) or process.poll() is not None, "the conversion's start")
        process.send_signal(signal.SIGHUP)
        _, errors = process.communicate(timeout=120)
        self.assertEqual(process.returncode, 0, errors)
        self.assertEqual(sorted(os.listdir(self.dir)), ["short.dat", "short.ogg"])


if __name__ == "__main__":
    unittest.main()
