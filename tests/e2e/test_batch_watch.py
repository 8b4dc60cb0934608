""""Keep converting on change" in the real window: a typed folder's data files follow each save the
way editors make them, with the bytes the command-line converter writes for that file alone; a
damaged save is marked in the list and the next save converts; unticked, saves are left alone;
the folder removed ends the watch; a close while it converts leaves no temporary file."""

import glob
import os
import shutil
import subprocess
import time

import media
from stand_in_test import StandInZenityTest
from window_layout import CONVERT_COMBO, CONVERT_ITEM_1, MODE_COMBO, MODE_DECRYPT, SOURCE_FIELD

CONVERT = os.environ["OK_CONVERT"]
# "Keep converting on change" below the image options, or in their row where none is shown.
KEEP_CONVERTING, KEEP_CONVERTING_WITHOUT_OPTIONS = (276, 85), (276, 62)
FORMAT_COMBO, FORMAT_ITEM_1 = (754, 38), (754, 79)
LIST_ROWS, LIST_COLUMNS = range(4, 146), range(258, 796)
# Well beyond the watch's 100 ms settle time, on a loaded machine.
QUIET = 1.5


def failure_marks(shot):
    """How many pixels of the list are in the failure rows' red."""
    width, _, raw = shot
    count = 0
    for y in LIST_ROWS:
        for x in LIST_COLUMNS:
            r, g, b = raw[(y * width + x) * 3:(y * width + x) * 3 + 3]
            count += r > 200 and g < 150 and b < 150
    return count


def checkbox(shot):
    """The pixels of the "Keep converting on change" box."""
    width, _, raw = shot
    x0, y0 = KEEP_CONVERTING
    return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(y0 - 8, y0 + 8) for x in range(x0 - 8, x0 + 8)]


class BatchWatchTest(StandInZenityTest):
    trace = True

    def wait_output(self, text, count=1, timeout=60):
        deadline = time.monotonic() + timeout
        while self.x.program_output().count(text) < count:
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} never came {count} times; the program said:\n{self.x.program_output()}")
            time.sleep(0.1)

    def png_bytes(self, name, width, height):
        path = self.work(f"scratch/{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        media.write_png(path, width, height, media.photo_pixels(width, height))
        return media.read(path)

    def one_shot(self, png):
        """The data file a single convert writes from these PNG bytes."""
        source, target = self.work("scratch/one-shot.png"), self.work("scratch/one-shot.dat")
        with open(source, "wb") as f:
            f.write(png)
        subprocess.run([CONVERT, "encrypt", "image", source, target], check=True, timeout=60, capture_output=True)
        return media.read(target)

    def type_source(self, folder):
        self.x.click(*SOURCE_FIELD)
        self.x.type_text(folder)
        self.wait_output("batch listed: ")

    def cpu_seconds(self):
        with open(f"/proc/{self.x.app.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def test_saves_follow_until_unticked_and_a_damaged_one_is_marked(self):
        level = self.work("level")
        os.makedirs(level)
        grass = os.path.join(level, "grass.png")
        first = self.png_bytes("first", 5, 3)
        with open(grass, "wb") as f:
            f.write(first)
        self.type_source(level)
        self.set_target("out")
        target = self.work("out/grass.dat")
        self.x.click(*KEEP_CONVERTING)
        # The first pass converts what has no target yet.
        self.wait_output("watch following: ")
        self.wait_output(f"watch converted: {grass} -> ")
        self.assertEqual(media.read(target), self.one_shot(first))

        # Idle between saves as an idle window is (test_responsive's bound).
        time.sleep(1.0)
        before, start = self.cpu_seconds(), time.monotonic()
        time.sleep(5.0)
        share = (self.cpu_seconds() - before) / (time.monotonic() - start)
        self.assertLess(share, 0.05, f"{share:.1%} of a core while watching and nothing changes")

        renamed = self.png_bytes("renamed", 9, 4)
        temporary = os.path.join(level, ".grass.png.swp")
        with open(temporary, "wb") as f:
            f.write(renamed)
        os.replace(temporary, grass)
        self.wait_output(f"watch converted: {grass} -> ", count=2)
        self.assertEqual(media.read(target), self.one_shot(renamed))

        in_place = self.png_bytes("in-place", 3, 8)
        with open(grass, "wb") as f:
            for start in range(0, len(in_place), 40):
                f.write(in_place[start:start + 40])
                f.flush()
                time.sleep(0.02)
        self.wait_output(f"watch converted: {grass} -> ", count=3)
        self.assertEqual(media.read(target), self.one_shot(in_place))
        self.assertEqual(self.x.program_output().count("watch converted: "), 3, "one conversion per save")
        unmarked = failure_marks(self.x.pixels(self.x.window_shot("watch-converted")))

        with open(grass, "wb") as f:
            f.write(in_place[:60])
        self.wait_output(f"watch failed: {grass}: File Not Exist")
        time.sleep(0.5)
        marked = failure_marks(self.x.pixels(self.x.window_shot("watch-failed")))
        self.assertGreater(marked, unmarked + 50, "the list does not mark the failure")
        self.assertEqual(media.read(target), self.one_shot(in_place), "a failed save touched the target")

        mended = self.png_bytes("mended", 6, 6)
        with open(grass, "wb") as f:
            f.write(mended)
        self.wait_output(f"watch converted: {grass} -> ", count=4)
        self.assertEqual(media.read(target), self.one_shot(mended))
        time.sleep(0.5)
        self.assertLessEqual(failure_marks(self.x.pixels(self.x.window_shot("watch-mended"))), unmarked,
                             "the mended file is still marked")

        self.x.click(*KEEP_CONVERTING)
        self.wait_output("watch stopped: ")
        with open(grass, "wb") as f:
            f.write(first)
        time.sleep(QUIET)
        self.assertEqual(self.x.program_output().count("watch converted: "), 4, "converted after unticking")
        self.assertEqual(media.read(target), self.one_shot(mended))
        self.assertEqual(sorted(os.listdir(self.work("out"))), ["grass.dat"])

    def test_folder_removed_ends_the_watch_with_a_line(self):
        level = self.work("level")
        os.makedirs(level)
        media.write_png(os.path.join(level, "rock.png"), 2, 2, media.photo_pixels(2, 2))
        self.type_source(level)
        self.set_target("out")
        unticked = checkbox(self.x.pixels(self.x.window_shot("watch-unticked")))
        self.x.click(*KEEP_CONVERTING)
        # Off the box, so that its shots show no hover.
        self.x.run("xdotool", "mousemove", "--window", self.x.window, "700", "300")
        self.wait_output("watch following: ")
        time.sleep(0.5)
        self.assertNotEqual(checkbox(self.x.pixels(self.x.window_shot("watch-ticked"))), unticked)
        shutil.rmtree(level)
        self.wait_output(f"watch ended: {level} was removed or moved away; the watch ends")
        time.sleep(0.5)
        self.assertEqual(checkbox(self.x.pixels(self.x.window_shot("watch-folder-removed"))), unticked,
                         "the box stays ticked once the watch has ended")

    def test_close_while_converting_leaves_no_temporary_file(self):
        sounds = self.work("sounds")
        os.makedirs(sounds)
        media.write_long_sound_data(os.path.join(sounds, "long.dat"), 600)
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        self.type_source(sounds)
        self.set_target("out")
        # Ogg Vorbis: ten minutes take long enough to close the window midway.
        self.x.click(*FORMAT_COMBO)
        self.x.click(*FORMAT_ITEM_1)
        self.x.click(*KEEP_CONVERTING_WITHOUT_OPTIONS)
        deadline = time.monotonic() + 30
        while not glob.glob(os.path.join(glob.escape(self.work("out")), "*.part-*")):
            self.assertLess(time.monotonic(), deadline, "the first pass wrote no temporary file")
            time.sleep(0.05)
        self.assertEqual(self.x.close_program(), 0, self.x.program_output())
        self.assertEqual(os.listdir(self.work("out")), [], "a close left a file behind")
