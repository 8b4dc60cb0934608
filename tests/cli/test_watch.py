"""orvantis-kelmrane-convert watch on a real folder: every way an editor saves gives one
conversion with the bytes a one-shot convert writes, a reader of the target only ever sees a
whole file, a damaged file is one failure line and the watch goes on, the folder removed ends
the watch with status 1, and SIGINT leaves no temporary file."""

import glob
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from media import photo_pixels, read, write_long_sound_data, write_png
from watch_process import WatchProcess

CONVERT = os.environ["OK_CONVERT"]
# Well beyond the watch's 100 ms settle time, on a loaded machine.
QUIET = 1.5


class Watch(WatchProcess):
    """A running watch whose standard output lines arrive on a queue."""

    def __init__(self, test, args, env=None):
        super().__init__(test, [CONVERT, "watch", *args], env=env, may_end_at_start=True)

    def next_lines(self, count, timeout=60):
        return [self.lines.get(timeout=timeout) for _ in range(count)]

    def no_more_lines(self):
        try:
            return self.lines.get(timeout=QUIET)
        except queue.Empty:
            return None


class WatchTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ok-watch-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.src = self.path("src")
        os.mkdir(self.src)
        os.mkdir(self.path("scratch"))

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def png_bytes(self, width, height):
        scratch = self.path("scratch", f"{width}x{height}.png")
        write_png(scratch, width, height, photo_pixels(width, height))
        return read(scratch)

    def one_shot(self, png, name="one-shot"):
        """The data file a single convert writes from these PNG bytes."""
        source = self.path("scratch", name + ".png")
        with open(source, "wb") as f:
            f.write(png)
        target = self.path("scratch", name + ".dat")
        subprocess.run([CONVERT, "encrypt", "image", source, target], check=True, capture_output=True)
        return read(target)

    def parts(self):
        return glob.glob(os.path.join(glob.escape(self.dir), "**", "*.part-*"), recursive=True)

    def test_each_way_of_saving_is_one_conversion_with_the_one_shot_bytes(self):
        old, new = self.png_bytes(40, 30), self.png_bytes(57, 23)

        def in_place_in_several_writes(path):
            with open(path, "wb") as f:
                for start in range(0, len(new), len(new) // 4 + 1):
                    f.write(new[start:start + len(new) // 4 + 1])
                    f.flush()
                    time.sleep(0.03)

        def in_place_in_several_opens(path):
            with open(path, "wb") as f:
                f.write(new[:len(new) // 2])
            time.sleep(0.03)
            with open(path, "ab") as f:
                f.write(new[len(new) // 2:])

        def temporary_name_renamed_over(path):
            temporary = os.path.join(os.path.dirname(path), ".save-tmp")
            with open(temporary, "wb") as f:
                f.write(new)
            os.replace(temporary, path)

        def deleted_and_recreated(path):
            os.remove(path)
            time.sleep(0.03)
            with open(path, "wb") as f:
                f.write(new)

        for save in (in_place_in_several_writes, in_place_in_several_opens, temporary_name_renamed_over,
                     deleted_and_recreated):
            with self.subTest(save=save.__name__):
                folder = self.path(save.__name__)
                os.mkdir(folder)
                source = os.path.join(folder, "texture.png")
                target = source[:-4] + ".dat"
                with open(source, "wb") as f:
                    f.write(old)
                watch = Watch(self, ["encrypt", "image", folder])
                self.assertEqual(watch.next_lines(1), [f"{source} -> {target}"], "the first pass")
                self.assertEqual(read(target), self.one_shot(old))
                save(source)
                self.assertEqual(watch.next_lines(1), [f"{source} -> {target}"])
                self.assertIsNone(watch.no_more_lines(), "one save converted more than once")
                self.assertEqual(read(target), self.one_shot(new))
                self.assertEqual(self.parts(), [])
                watch.end()

    def test_a_folder_copied_in_is_watched_and_each_file_converted_once(self):
        copied = self.path("scratch", "level")
        os.makedirs(os.path.join(copied, "props"))
        pngs = {os.path.join("level", "wall.png"): self.png_bytes(20, 20),
                os.path.join("level", "props", "barrel.png"): self.png_bytes(9, 31)}
        for name, png in pngs.items():
            with open(self.path("scratch", name), "wb") as f:
                f.write(png)
        watch = Watch(self, ["encrypt", "any", "--out-dir", self.path("out"), self.src])
        shutil.copytree(copied, os.path.join(self.src, "level"))
        lines = sorted(watch.next_lines(2))
        self.assertEqual(lines, sorted(f"{os.path.join(self.src, name)} -> {self.path('out', name[:-4])}.dat"
                                       for name in pngs))
        self.assertIsNone(watch.no_more_lines())
        for name, png in pngs.items():
            self.assertEqual(read(self.path("out", name[:-4] + ".dat")), self.one_shot(png))
        # The new subfolder is watched: a save in it converts.
        barrel = os.path.join(self.src, "level", "props", "barrel.png")
        with open(barrel, "wb") as f:
            f.write(self.png_bytes(12, 5))
        self.assertEqual(watch.next_lines(1), [f"{barrel} -> {self.path('out', 'level', 'props', 'barrel.dat')}"])

    def test_the_first_pass_converts_only_missing_or_older_targets(self):
        fresh, stale, missing = (os.path.join(self.src, name + ".png") for name in ("fresh", "stale", "missing"))
        for path in (fresh, stale, missing):
            with open(path, "wb") as f:
                f.write(self.png_bytes(8, 8))
        for path in (fresh, stale):
            subprocess.run([CONVERT, "encrypt", "image", path, path[:-4] + ".dat"], check=True)
        os.utime(fresh[:-4] + ".dat", (time.time() + 60, time.time() + 60))
        os.utime(stale[:-4] + ".dat", (time.time() - 60, time.time() - 60))
        watch = Watch(self, ["encrypt", "image", self.src])
        self.assertEqual(sorted(watch.next_lines(2)), [f"{missing} -> {missing[:-4]}.dat", f"{stale} -> {stale[:-4]}.dat"])
        self.assertIsNone(watch.no_more_lines())

    def test_a_reader_of_the_target_only_ever_sees_a_whole_file(self):
        pngs = [self.png_bytes(300, 200), self.png_bytes(180, 260)]
        wholes = {self.one_shot(png, f"whole-{i}") for i, png in enumerate(pngs)}
        source = os.path.join(self.src, "texture.png")
        target = os.path.join(self.src, "texture.dat")
        with open(source, "wb") as f:
            f.write(pngs[0])
        watch = Watch(self, ["encrypt", "image", self.src])
        watch.next_lines(1)
        seen, stop = [], threading.Event()

        def poll_target():
            while not stop.is_set():
                with open(target, "rb") as f:
                    seen.append(f.read())

        reader = threading.Thread(target=poll_target)
        reader.start()
        try:
            for save in range(10):
                temporary = os.path.join(self.src, ".texture.tmp")
                with open(temporary, "wb") as f:
                    f.write(pngs[(save + 1) % 2])
                os.replace(temporary, source)
                self.assertEqual(watch.next_lines(1), [f"{source} -> {target}"])
        finally:
            stop.set()
            reader.join()
        self.assertGreater(len(seen), 10)
        partial = [len(data) for data in seen if data not in wholes]
        self.assertEqual(partial, [], "the reader saw files that are neither the old nor the new target")

    def test_a_damaged_file_is_one_failure_line_and_the_next_save_converts(self):
        source = os.path.join(self.src, "cut.png")
        watch = Watch(self, ["encrypt", "image", self.src])
        png = self.png_bytes(64, 64)
        with open(source, "wb") as f:
            f.write(png[:len(png) // 2])
        batch = subprocess.run([CONVERT, "encrypt", "image", "--out-dir", self.path("scratch"), source],
                               capture_output=True, text=True)
        self.assertEqual(batch.returncode, 1)
        self.assertEqual(watch.next_lines(1), batch.stderr.splitlines())
        self.assertIsNone(watch.no_more_lines())
        self.assertFalse(os.path.exists(source[:-4] + ".dat"))
        with open(source, "wb") as f:
            f.write(png)
        self.assertEqual(watch.next_lines(1), [f"{source} -> {source[:-4]}.dat"])
        self.assertEqual(read(source[:-4] + ".dat"), self.one_shot(png))

    def test_a_deleted_source_keeps_its_target_and_a_renamed_one_gets_a_new_target(self):
        source = os.path.join(self.src, "rock.png")
        with open(source, "wb") as f:
            f.write(self.png_bytes(10, 10))
        watch = Watch(self, ["encrypt", "image", self.src])
        watch.next_lines(1)
        renamed = os.path.join(self.src, "stone.png")
        os.rename(source, renamed)
        self.assertEqual(sorted(watch.next_lines(2)),
                         sorted([f"{source}: deleted; its target {source[:-4]}.dat is left as it was",
                                 f"{renamed} -> {renamed[:-4]}.dat"]))
        self.assertEqual(read(source[:-4] + ".dat"), read(renamed[:-4] + ".dat"))
        os.remove(renamed)
        self.assertEqual(watch.next_lines(1), [f"{renamed}: deleted; its target {renamed[:-4]}.dat is left as it was"])
        self.assertTrue(os.path.exists(renamed[:-4] + ".dat"))

    def test_a_subfolder_renamed_is_followed_at_its_new_place(self):
        os.mkdir(os.path.join(self.src, "old"))
        source = os.path.join(self.src, "old", "tile.png")
        with open(source, "wb") as f:
            f.write(self.png_bytes(7, 7))
        watch = Watch(self, ["encrypt", "image", self.src])
        watch.next_lines(1)
        os.rename(os.path.join(self.src, "old"), os.path.join(self.src, "new"))
        moved = os.path.join(self.src, "new", "tile.png")
        self.assertEqual(sorted(watch.next_lines(2)),
                         sorted([f"{source}: deleted; its target {source[:-4]}.dat is left as it was",
                                 f"{moved} -> {moved[:-4]}.dat"]))
        png = self.png_bytes(9, 4)
        with open(moved, "wb") as f:
            f.write(png)
        self.assertEqual(watch.next_lines(1), [f"{moved} -> {moved[:-4]}.dat"])
        self.assertEqual(read(moved[:-4] + ".dat"), self.one_shot(png))

    def test_a_new_source_writing_another_sources_target_is_refused(self):
        first, second = os.path.join(self.src, "sky.png"), os.path.join(self.src, "sky.tga")
        with open(first, "wb") as f:
            f.write(self.png_bytes(6, 6))
        watch = Watch(self, ["encrypt", "image", self.src])
        watch.next_lines(1)
        before = read(first[:-4] + ".dat")
        subprocess.run(["convert", first, second], check=True)
        self.assertEqual(watch.next_lines(1),
                         [f"{second}: not converted: {first[:-4]}.dat is the target of {first}"])
        self.assertEqual(read(first[:-4] + ".dat"), before)
        # Once the first is gone, the target is the second's.
        os.remove(first)
        self.assertIn(f"{first}: deleted; its target {first[:-4]}.dat is left as it was", watch.next_lines(1))
        with open(second, "ab"):
            pass
        self.assertEqual(watch.next_lines(1), [f"{second} -> {second[:-4]}.dat"])

    def test_the_folder_removed_ends_the_watch_with_status_1(self):
        for end in (shutil.rmtree, lambda folder: os.rename(folder, self.path("moved"))):
            with self.subTest(end=end):
                os.makedirs(self.src, exist_ok=True)
                watch = Watch(self, ["encrypt", "image", self.src])
                end(self.src)
                self.assertEqual(watch.process.wait(timeout=30), 1)
                watch.end()
                self.assertIn(f"orvantis-kelmrane-convert: {self.src} was removed or moved away; the watch ends",
                              watch.errors)

    def test_sigint_while_converting_leaves_no_temporary_file_and_ends_by_the_signal(self):
        watch = Watch(self, ["decrypt", "audio", "--ext", "ogg", self.src])
        # Ogg Vorbis encoding of ten minutes takes seconds.
        write_long_sound_data(self.path("scratch", "long.dat"), 600)
        os.replace(self.path("scratch", "long.dat"), os.path.join(self.src, "long.dat"))
        deadline = time.monotonic() + 60
        while not self.parts():
            self.assertLess(time.monotonic(), deadline, "the conversion did not start")
            time.sleep(0.02)
        watch.process.send_signal(signal.SIGINT)
        self.assertEqual(watch.process.wait(timeout=30), -signal.SIGINT)
        self.assertEqual(self.parts(), [])
        self.assertFalse(os.path.exists(os.path.join(self.src, "long.ogg")))

    def test_sigint_while_idle_ends_by_the_signal(self):
        watch = Watch(self, ["encrypt", "any", self.src])
        watch.process.send_signal(signal.SIGINT)
        self.assertEqual(watch.process.wait(timeout=30), -signal.SIGINT)

    def test_usage_errors_exit_2(self):
        cases = [
            (["watch", "encrypt", "image"], "watch takes one FOLDER"),
            (["watch", "encrypt", "image", self.src, self.src], "watch takes one FOLDER"),
            (["watch", "decrypt", "image", self.src], "decrypt needs --ext"),
            (["watch", "decrypt", "any", "--ext", "png", self.src], "any goes with watch encrypt"),
            (["encrypt", "any", "a.png", "a.dat"], "any goes with watch encrypt"),
            (["watch", "encrypt", "image", "--ext", "", self.src], "--ext needs an extension"),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                result = subprocess.run([CONVERT, *args], capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(error, result.stderr)

    def test_two_sources_of_one_target_at_the_start_convert_nothing(self):
        for name in ("sky.png", "sky.bmp"):
            subprocess.run(["convert", "-size", "4x4", "xc:red", os.path.join(self.src, name)], check=True)
        result = subprocess.run([CONVERT, "watch", "encrypt", "image", self.src], capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn("nothing converted", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.src, "sky.dat")))

    def test_the_systems_watch_limit_is_named(self):
        os.makedirs(os.path.join(self.src, "a", "b"))
        env = dict(os.environ, LD_PRELOAD=os.environ["OK_WATCH_LIMIT_SHIM"],
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        # At the start: two of the three folders watched, nothing converted, status 1.
        result = subprocess.run([CONVERT, "watch", "encrypt", "image", self.src], capture_output=True, text=True,
                                timeout=30, env=dict(env, OK_WATCHES_LEFT="2"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("fs.inotify.max_user_watches", result.stderr)
        # Later: a new subfolder that cannot be watched is said, and the watch goes on.
        process = subprocess.Popen([CONVERT, "watch", "encrypt", "image", self.src], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, env=dict(env, OK_WATCHES_LEFT="3"))
        try:
            time.sleep(1)
            os.mkdir(os.path.join(self.src, "late"))
            time.sleep(1)
            self.assertIsNone(process.poll())
            with open(os.path.join(self.src, "top.png"), "wb") as f:
                f.write(self.png_bytes(3, 3))
            deadline = time.monotonic() + 60
            while not os.path.exists(os.path.join(self.src, "top.dat")):
                self.assertLess(time.monotonic(), deadline, "the watch stopped converting")
                time.sleep(0.05)
        finally:
            process.send_signal(signal.SIGINT)
            _, errors = process.communicate(timeout=30)
        self.assertIn(f"{os.path.join(self.src, 'late')}: not watched: the system's limit of watched folders "
                      "(fs.inotify.max_user_watches", errors)

    def test_many_files_saved_at_once_each_convert_once_with_the_new_bytes(self):
        old, new = self.png_bytes(6, 5), self.png_bytes(7, 9)
        sources = [os.path.join(self.src, f"tile-{i:03}.png") for i in range(300)]
        for path in sources:
            with open(path, "wb") as f:
                f.write(old)
        out = self.path("out")
        watch = Watch(self, ["encrypt", "image", "--out-dir", out, self.src])
        self.assertEqual(len(watch.next_lines(len(sources))), len(sources), "the first pass")
        for path in sources:
            with open(path, "wb") as f:
                f.write(new)
        expected = sorted(f"{path} -> {os.path.join(out, os.path.basename(path)[:-4])}.dat" for path in sources)
        self.assertEqual(sorted(watch.next_lines(len(sources))), expected)
        self.assertIsNone(watch.no_more_lines(), "a file saved once converted more than once")
        one_shot = self.one_shot(new)
        self.assertEqual([path for path in sources if read(os.path.join(out, os.path.basename(path)[:-4] + ".dat")) != one_shot], [])

    def test_ten_thousand_files_in_a_thousand_folders_are_all_watched(self):
        # 10 folders of 99 subfolders each: 1 000 folders and the top, 10 files in each folder.
        # 1 001 watches is well within the smallest default fs.inotify.max_user_watches (8 192).
        png = self.png_bytes(2, 2)
        folders = [self.src]
        for top in range(10):
            folders.append(os.path.join(self.src, f"t{top}"))
            folders += [os.path.join(self.src, f"t{top}", f"s{sub:02}") for sub in range(99)]
        for folder in folders[1:]:
            os.mkdir(folder)
        self.assertEqual(len(folders), 1001)
        files = [os.path.join(folder, f"f{i}.png") for folder in folders[1:] for i in range(10)]
        for path in files:
            with open(path, "wb") as f:
                f.write(png)
        out = self.path("out")
        env = dict(os.environ, LD_PRELOAD=os.environ["OK_WATCH_LIMIT_SHIM"],
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        # One watch fewer than the folders: refused at the start, naming the limit.
        result = subprocess.run([CONVERT, "watch", "encrypt", "image", "--out-dir", out, self.src],
                                capture_output=True, text=True, timeout=120, env=dict(env, OK_WATCHES_LEFT="1000"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("fs.inotify.max_user_watches", result.stderr)
        # As many as the folders: every one watched, every file converted by the first pass.
        watch = Watch(self, ["encrypt", "image", "--out-dir", out, self.src], env=dict(env, OK_WATCHES_LEFT="1001"))
        lines = watch.next_lines(len(files), timeout=120)
        self.assertEqual(len(set(lines)), len(files))
        self.assertEqual(len(glob.glob(os.path.join(glob.escape(out), "t*", "**", "*.dat"), recursive=True)), len(files))
        self.assertFalse([line for line in watch.errors if "not watched" in line])
        deep = os.path.join(self.src, "t7", "s55", "f3.png")
        new = self.png_bytes(5, 4)
        temporary = os.path.join(os.path.dirname(deep), ".save-tmp")
        with open(temporary, "wb") as f:
            f.write(new)
        os.replace(temporary, deep)
        self.assertEqual(watch.next_lines(1), [f"{deep} -> {os.path.join(out, 't7', 's55', 'f3.dat')}"])
        self.assertEqual(read(os.path.join(out, "t7", "s55", "f3.dat")), self.one_shot(new))

    def test_a_folder_that_cannot_be_watched_is_status_1(self):
        result = subprocess.run([CONVERT, "watch", "encrypt", "image", self.path("absent")], capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot watch", result.stderr)


if __name__ == "__main__":
    unittest.main()
