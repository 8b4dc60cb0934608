"""The Windows converter's watch under Wine, whose ReadDirectoryChangesW Wine serves from inotify:
an in-place save in several writes (from Linux, and from a Windows program that holds the file
open through a pause) and a save renamed over the source (from Linux, and from a Windows program
with MoveFileEx) each give exactly one conversion with the bytes the Linux
converter writes; a file hidden by its attribute is left alone, a new source whose target differs
from another's only in case is refused, and Ctrl+C ends the watch leaving
no temporary file."""

import glob
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import media
from watch_process import WatchProcess
from xsession import STEP_TIMEOUT, scaled

CONVERT_EXE = os.environ["OK_WINDOWS_CONVERT"]
CONVERT = os.environ["OK_CONVERT"]
# A Windows program that writes a file in two halves, holding it open through a pause between.
HELD_WRITER = os.environ["OK_HELD_WRITER"]
# Many times the watch's settle time, and longer than it waits for a file still being written.
HELD_PAUSE_MS = 1500
WINE_START_TIMEOUT = 180
# Well beyond the watch's settle time, with Wine between the file system and the watch.
QUIET = 2.0
# What a console program stopped by Ctrl+C ends with (STATUS_CONTROL_C_EXIT), as Wine passes
# its low byte on.
CONTROL_C_EXIT = 0xC000013A & 0xFF


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class WinePrefix:
    """A Wine prefix of its own under a temporary home, its processes ended by stop()."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="ok-wine-watch-")
        self.env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
        self.env.update(HOME=self.home, WINEPREFIX=os.path.join(self.home, "wine-prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        started = time.monotonic()
        subprocess.run(["wineboot", "-i"], env=self.env, capture_output=True, check=True,
                       timeout=scaled(WINE_START_TIMEOUT))
        self.start_seconds = time.monotonic() - started

    def run(self, *args):
        return subprocess.run(["wine", *args], env=self.env, capture_output=True, text=True,
                              timeout=scaled(60), check=True)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=scaled(STEP_TIMEOUT),
                       check=False)
        shutil.rmtree(self.home, ignore_errors=True)


class Watch(WatchProcess):
    """A running watch under Wine whose standard output lines arrive on a queue."""

    def __init__(self, test, prefix, args):
        super().__init__(test, ["wine", CONVERT_EXE, "watch", *args], env=prefix.env, start_timeout=scaled(60))

    def next_lines(self, count):
        """Up to count lines, fewer when the rest do not come in time (for the failure to show)."""
        lines = []
        deadline = time.monotonic() + scaled(60)
        while len(lines) < count:
            try:
                lines.append(self.lines.get(timeout=max(0.0, deadline - time.monotonic())))
            except queue.Empty:
                break
        return lines

    def no_more_lines(self):
        try:
            return self.lines.get(timeout=scaled(QUIET))
        except queue.Empty:
            return None


class WineWatchTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = WinePrefix()
        print(f"wine prefix made in {cls.prefix.start_seconds:.1f} s")

    @classmethod
    def tearDownClass(cls):
        cls.prefix.stop()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="run-", dir=self.prefix.home)
        self.src = os.path.join(self.dir, "src")
        self.out = os.path.join(self.dir, "out")
        os.makedirs(os.path.join(self.src, "level"))
        os.mkdir(os.path.join(self.dir, "scratch"))

    def png_bytes(self, width, height):
        scratch = os.path.join(self.dir, "scratch", f"{width}x{height}.png")
        media.write_png(scratch, width, height, media.photo_pixels(width, height))
        return media.read(scratch)

    def linux_bytes(self, png):
        """What the Linux converter writes from these PNG bytes alone."""
        source = os.path.join(self.dir, "scratch", "one-shot.png")
        with open(source, "wb") as f:
            f.write(png)
        target = os.path.join(self.dir, "scratch", "one-shot.dat")
        subprocess.run([CONVERT, "encrypt", "image", source, target], check=True, capture_output=True, timeout=60)
        return media.read(target)

    def start_watch(self, source, old):
        """A watch of src into out, past its first pass over source (holding old)."""
        with open(source, "wb") as f:
            f.write(old)
        watch = Watch(self, self.prefix, ["encrypt", "image", windows_path(self.src),
                                          "--out-dir", windows_path(self.out)])
        target = os.path.join(self.out, "level", "texture.dat")
        self.assertEqual(watch.next_lines(1), [f"{windows_path(source)} -> {windows_path(target)}"], watch.errors)
        self.assertEqual(media.read(target), self.linux_bytes(old))
        return watch, target

    def test_each_save_is_one_conversion_with_the_linux_converters_bytes(self):
        old, new = self.png_bytes(40, 30), self.png_bytes(57, 23)

        def in_place_in_several_writes(path):
            # Back to back: Wine's server cannot tell that a Linux program still holds the file,
            # so a pause here longer than the settle time would be a half-written read (the
            # Windows program's save below pauses).
            step = len(new) // 4 + 1
            with open(path, "r+b") as f:
                f.truncate(0)
                for start in range(0, len(new), step):
                    f.write(new[start:start + step])
                    f.flush()

        def renamed_over_from_linux(path):
            temporary = os.path.join(os.path.dirname(path), ".texture.png.tmp")
            with open(temporary, "wb") as f:
                f.write(new)
            os.replace(temporary, path)

        def renamed_over_by_move_file_ex(path):
            # cmd's MOVE /Y is MoveFileExW with MOVEFILE_REPLACE_EXISTING, seen by the watch
            # through Wine's server rather than through inotify.
            temporary = os.path.join(os.path.dirname(path), ".texture.png.tmp")
            with open(temporary, "wb") as f:
                f.write(new)
            self.prefix.run("cmd", "/c", "move", "/y", windows_path(temporary), windows_path(path))
            self.assertFalse(os.path.exists(temporary))

        def held_open_by_a_windows_program_through_a_pause(path):
            # Windows tells no close: only the file, held open for writing, says the save goes on.
            scratch = os.path.join(self.dir, "scratch", "new.png")
            with open(scratch, "wb") as f:
                f.write(new)
            self.prefix.run(HELD_WRITER, windows_path(scratch), windows_path(path), str(HELD_PAUSE_MS))

        for save in (in_place_in_several_writes, renamed_over_from_linux, renamed_over_by_move_file_ex,
                     held_open_by_a_windows_program_through_a_pause):
            with self.subTest(save=save.__name__):
                shutil.rmtree(self.out, ignore_errors=True)
                source = os.path.join(self.src, "level", "texture.png")
                watch, target = self.start_watch(source, old)
                save(source)
                self.assertEqual(watch.next_lines(1), [f"{windows_path(source)} -> {windows_path(target)}"],
                                 watch.errors)
                self.assertIsNone(watch.no_more_lines(), "one save converted more than once")
                self.assertEqual(media.read(target), self.linux_bytes(new))
                watch.end()

    def test_a_subfolder_renamed_leaves_its_old_targets_and_converts_at_its_new_place(self):
        source = os.path.join(self.src, "level", "texture.png")
        watch, target = self.start_watch(source, self.png_bytes(7, 7))
        os.rename(os.path.join(self.src, "level"), os.path.join(self.src, "moved"))
        moved = os.path.join(self.src, "moved", "texture.png")
        moved_target = os.path.join(self.out, "moved", "texture.dat")
        self.assertEqual(sorted(watch.next_lines(2)),
                         sorted([f"{windows_path(source)}: deleted; its target {windows_path(target)} is left as it was",
                                 f"{windows_path(moved)} -> {windows_path(moved_target)}"]), watch.errors)
        self.assertIsNone(watch.no_more_lines())
        self.assertEqual(media.read(moved_target), media.read(target))

    def test_a_file_hidden_by_its_attribute_is_left_alone(self):
        source = os.path.join(self.src, "level", "texture.png")
        watch, target = self.start_watch(source, self.png_bytes(7, 7))
        hidden = os.path.join(self.dir, "scratch", "Thumbs.png")
        media.write_png(hidden, 3, 3, media.photo_pixels(3, 3))
        self.prefix.run("attrib", "+h", windows_path(hidden))
        os.rename(hidden, os.path.join(self.src, "level", "Thumbs.png"))
        self.assertIsNone(watch.no_more_lines(), "a hidden file was converted")
        with open(source, "wb") as f:
            f.write(self.png_bytes(8, 8))
        self.assertEqual(watch.next_lines(1), [f"{windows_path(source)} -> {windows_path(target)}"], watch.errors)
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, "level"))), ["texture.dat"])

    def test_a_new_source_whose_target_differs_only_in_case_is_refused(self):
        source = os.path.join(self.src, "level", "texture.png")
        watch, target = self.start_watch(source, self.png_bytes(7, 7))
        before = media.read(target)
        # Windows' names are one file whatever their case: Texture.dat would write over texture.dat.
        other = os.path.join(self.src, "level", "Texture.jpg")
        media.write_png(os.path.join(self.dir, "scratch", "other.png"), 3, 3, media.photo_pixels(3, 3))
        os.rename(os.path.join(self.dir, "scratch", "other.png"), other)
        other_target = os.path.join(self.out, "level", "Texture.dat")
        self.assertEqual(watch.next_lines(1), [f"{windows_path(other)}: not converted: {windows_path(other_target)}"
                                               f" is the target of {windows_path(source)}"], watch.errors)
        self.assertEqual(os.listdir(os.path.join(self.out, "level")), ["texture.dat"])
        self.assertEqual(media.read(target), before)

    def parts(self):
        return glob.glob(os.path.join(glob.escape(self.dir), "**", "*.part-*"), recursive=True)

    def test_ctrl_c_while_converting_ends_the_watch_and_leaves_no_temporary_file(self):
        watch = Watch(self, self.prefix, ["decrypt", "audio", "--ext", "ogg", windows_path(self.src)])
        # Ogg Vorbis encoding of ten minutes takes seconds.
        media.write_long_sound_data(os.path.join(self.dir, "scratch", "long.dat"), 600)
        os.replace(os.path.join(self.dir, "scratch", "long.dat"), os.path.join(self.src, "long.dat"))
        deadline = time.monotonic() + scaled(60)
        while not self.parts():
            self.assertLess(time.monotonic(), deadline, f"the conversion did not start: {watch.errors}")
            time.sleep(0.02)
        # Wine turns SIGINT into the console's Ctrl+C event.
        watch.process.send_signal(signal.SIGINT)
        self.assertEqual(watch.process.wait(timeout=scaled(30)), CONTROL_C_EXIT, watch.errors)
        watch.end()
        self.assertIn("orvantis-kelmrane-convert: stopped by a signal; nothing half written is left", watch.errors)
        self.assertEqual(self.parts(), [])
        self.assertEqual(sorted(os.listdir(self.src)), ["level", "long.dat"])


if __name__ == "__main__":
    unittest.main()
