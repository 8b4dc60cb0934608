"""Many files at once: several files or a folder dragged from a real GTK 3 drag source onto the
real program, converted with one press. Each result must be byte for byte what the command-line
converter writes for that file alone."""

import os
import stat
import struct
import subprocess
import time

import media
from drag_and_drop import drop_onto, uri
from stand_in_test import StandInZenityTest
from window_layout import CONVERT_COMBO, CONVERT_ITEM_1, MODE_COMBO, MODE_DECRYPT, RUN_BUTTON, SOURCE_FIELD

CONVERT = os.environ["OK_CONVERT"]
# The progress popup's Cancel button, where one conversion's popup has it.
CANCEL_BUTTON = (258, 346)
# The list's "Write as" combo and its second item.
FORMAT_COMBO, FORMAT_ITEM_1 = (754, 38), (754, 79)
# The list's image options: "Flip rows", then "Premultiply" on Encrypt.
FLIP_ROWS, PREMULTIPLY = (276, 62), (370, 62)
# The list, in the preview's place right of the Option window.
LIST_ROWS, LIST_COLUMNS = range(4, 146), range(258, 796)


def region(shot, rows, columns):
    width, _, raw = shot
    return [raw[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in rows for x in columns]


class BatchDropTest(StandInZenityTest):
    trace = True

    def wait_output(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        while text not in self.x.program_output():
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} never came; the program said:\n{self.x.program_output()}")
            time.sleep(0.1)

    def single(self, direction, kind, source, target):
        """What the command-line converter writes for source alone."""
        subprocess.run([CONVERT, direction, kind, source, target], check=True, timeout=60, capture_output=True)
        return media.read(target)

    def drop(self, paths):
        report = drop_onto(self.x, paths)
        self.assertIn({"event": "data", "target": "text/uri-list", "uris": [uri(p) for p in paths]}, report)
        self.assertEqual(report[-1], {"event": "end", "succeeded": True, "action": "copy"}, report)

    def make_folder(self):
        """level/: two images, a sound in a subfolder, a text file, a hidden image."""
        level = self.work("level")
        os.makedirs(os.path.join(level, "sounds"))
        media.write_png(os.path.join(level, "grass.png"), 5, 3, media.photo_pixels(5, 3))
        media.write_png(os.path.join(level, "rock.png"), 2, 7, media.photo_pixels(2, 7))
        media.write_wav(os.path.join(level, "sounds", "step.wav"), 22050, 1, [0, 5, -5, 32767, -32768])
        with open(os.path.join(level, "notes.txt"), "w") as f:
            f.write("not an image\n")
        media.write_png(os.path.join(level, ".thumb.png"), 1, 1, media.photo_pixels(1, 1))
        # An image by its first bytes, cut short: listed, then a failure of its own.
        media.write_png(self.work("whole.png"), 8, 8, media.photo_pixels(8, 8))
        with open(os.path.join(level, "broken.png"), "wb") as f:
            f.write(media.read(self.work("whole.png"))[:60])
        return level

    def test_three_dropped_files_convert_as_single_conversions_do(self):
        paths = [self.work("a.png"), self.work("b.png"), self.work("c.wav")]
        media.write_png(paths[0], 3, 2, media.photo_pixels(3, 2))
        media.write_png(paths[1], 4, 4, media.photo_pixels(4, 4)[::-1])
        media.write_wav(paths[2], 8000, 2, [1, -1, 300, -300, 7, 8])
        self.drop(paths)
        self.wait_output("batch listed: 3 files")
        self.set_target("out")
        self.x.window_shot("batch-three-listed")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Encrypted!!")
        self.wait_output("batch: 3 converted, 0 failed")
        self.assertEqual(len(self.calls()), 1, "one box for the whole batch")
        os.makedirs(self.work("single"))
        for path, kind in zip(paths, ("image", "image", "audio")):
            stem = os.path.splitext(os.path.basename(path))[0]
            expected = self.single("encrypt", kind, path, self.work(os.path.join("single", stem + ".dat")))
            self.assertEqual(media.read(self.work(os.path.join("out", stem + ".dat"))), expected, path)

    def test_dropped_folder_keeps_subfolders_and_leaves_out_other_files(self):
        level = self.make_folder()
        self.drop([level])
        self.wait_output("batch listed: 4 files, 2 left out: 1 not images or sounds, 1 hidden")
        self.set_target("assets")
        listed = self.x.window_shot("batch-folder-listed")
        self.x.click(*RUN_BUTTON)
        # One box for the whole batch: the failure's, as one conversion of that file shows it.
        self.expect_box("Error", "File Not Exist (or) File Type is Not Supported as Image File Type!!")
        self.wait_output("batch: 3 converted, 1 failed")
        self.assertEqual(len(self.calls()), 1)
        self.assertIn(f"batch failed: {os.path.join(level, 'broken.png')}: File Not Exist", self.x.program_output())
        time.sleep(0.5)
        after = self.x.window_shot("batch-folder-converted")
        self.assertNotEqual(region(self.x.pixels(after), LIST_ROWS, LIST_COLUMNS),
                            region(self.x.pixels(listed), LIST_ROWS, LIST_COLUMNS), "the list shows no results")
        os.makedirs(self.work("single"))
        for name, kind in (("grass.png", "image"), ("rock.png", "image"), ("sounds/step.wav", "audio")):
            stem = os.path.splitext(name)[0]
            expected = self.single("encrypt", kind, os.path.join(level, name), self.work("single/x.dat"))
            self.assertEqual(media.read(self.work(os.path.join("assets", stem + ".dat"))), expected, name)
        self.assertEqual(sorted(os.listdir(self.work("assets"))), ["grass.dat", "rock.dat", "sounds"])
        self.assertEqual(os.listdir(self.work("assets/sounds")), ["step.dat"])

    def test_image_options_have_the_command_lines_meaning(self):
        folder = self.work("tiles")
        os.makedirs(folder)
        for name, (w, h) in {"a": (3, 2), "b": (2, 5)}.items():
            media.write_png(os.path.join(folder, name + ".png"), w, h, media.photo_pixels(w, h))
        self.drop([folder])
        self.wait_output("batch listed: 2 files")
        self.x.click(*FLIP_ROWS)
        self.x.click(*PREMULTIPLY)
        self.x.window_shot("batch-options")
        self.set_target("out")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Encrypted!!")
        self.wait_output("batch: 2 converted, 0 failed")
        os.makedirs(self.work("single"))
        for name in ("a", "b"):
            single = self.work(f"single/{name}.dat")
            subprocess.run([CONVERT, "encrypt", "image", "--flip-y", "--premultiply",
                            os.path.join(folder, name + ".png"), single], check=True, timeout=60, capture_output=True)
            plain = self.work(f"single/{name}-plain.dat")
            self.single("encrypt", "image", os.path.join(folder, name + ".png"), plain)
            self.assertNotEqual(media.read(single), media.read(plain), "the options change nothing here")
            self.assertEqual(media.read(self.work(f"out/{name}.dat")), media.read(single), name)

    def test_options_set_in_the_list_stay_for_one_file_with_the_command_lines_meaning(self):
        folder = self.work("tiles")
        os.makedirs(folder)
        media.write_png(os.path.join(folder, "a.png"), 3, 2, media.photo_pixels(3, 2))
        single = self.work("hero.png")
        media.write_png(single, 4, 3, media.photo_pixels(4, 3))
        self.drop([folder])
        self.wait_output("batch listed: 1 file")
        self.x.click(*FLIP_ROWS)
        self.x.click(*PREMULTIPLY)
        # One file in the source field: the batch is gone, its options stay.
        self.x.click(*SOURCE_FIELD)
        self.x.key("ctrl+a", "BackSpace")
        self.x.type_text(single)
        self.set_target("hero.dat")
        time.sleep(0.5)
        self.x.window_shot("single-file-options")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Encrypted!!")
        os.makedirs(self.work("cli"))
        subprocess.run([CONVERT, "encrypt", "image", "--flip-y", "--premultiply", single, self.work("cli/hero.dat")],
                       check=True, timeout=60, capture_output=True)
        plain = self.single("encrypt", "image", single, self.work("cli/plain.dat"))
        self.assertNotEqual(media.read(self.work("cli/hero.dat")), plain, "the options change nothing here")
        self.assertEqual(media.read(self.work("hero.dat")), media.read(self.work("cli/hero.dat")))

        # Decrypt takes the flip; premultiply is Encrypt's alone, as on the command line.
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.x.click(*SOURCE_FIELD)
        self.x.key("ctrl+a", "BackSpace")
        self.x.type_text(self.work("hero.dat"))
        self.set_target("back.png")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Decrypted!!")
        subprocess.run([CONVERT, "decrypt", "image", "--flip-y", self.work("hero.dat"), self.work("cli/back.png")],
                       check=True, timeout=60, capture_output=True)
        self.assertEqual(media.read(self.work("back.png")), media.read(self.work("cli/back.png")))
        unflipped = self.single("decrypt", "image", self.work("hero.dat"), self.work("cli/unflipped.png"))
        self.assertNotEqual(media.read(self.work("back.png")), unflipped, "the flip was left out")

    def test_typed_folder_on_decrypt_writes_the_chosen_default_png_beside_each_source(self):
        data = self.work("data")
        os.makedirs(os.path.join(data, "sub"))
        pictures = {"one": (3, 3), "sub/two": (2, 5)}
        for name, (w, h) in pictures.items():
            with open(os.path.join(data, name + ".dat"), "wb") as f:
                f.write(struct.pack("<II", w, h) + media.photo_pixels(w, h))
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.x.click(*SOURCE_FIELD)
        self.x.type_text(data)
        self.wait_output("batch listed: 2 files")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "Successfully Decrypted!!")
        self.wait_output("batch: 2 converted, 0 failed")
        for name, (w, h) in pictures.items():
            self.assertEqual(media.decoded_rgba(os.path.join(data, name + ".png")), media.photo_pixels(w, h), name)

    def test_clash_is_refused_before_anything_is_written(self):
        os.makedirs(self.work("clash"))
        media.write_png(self.work("clash/tile.png"), 2, 2, media.photo_pixels(2, 2))
        media.write_png(self.work("clash/tile.gif.png"), 2, 2, media.photo_pixels(2, 2))
        media.write_png(self.work("clash/tile.bmp"), 2, 2, media.photo_pixels(2, 2))
        self.drop([self.work("clash")])
        self.wait_output("batch listed: 3 files")
        self.set_target("out")
        self.x.click(*RUN_BUTTON)
        self.wait_output("batch refused: ")
        self.assertIn("would be written from both", self.x.program_output())
        self.x.window_shot("batch-clash")
        time.sleep(1)
        self.assertEqual(self.calls(), [], "a refused batch shows no box")
        self.assertFalse(os.path.exists(self.work("out")), "the refused batch made its target folder")

    def test_read_only_target_folder_fails_each_file_by_name(self):
        paths = [self.work("a.png"), self.work("b.png")]
        for path in paths:
            media.write_png(path, 2, 2, media.photo_pixels(2, 2))
        locked = self.work("locked")
        os.makedirs(locked)
        os.chmod(locked, stat.S_IRUSR | stat.S_IXUSR)
        self.addCleanup(os.chmod, locked, stat.S_IRWXU)
        if os.access(locked, os.W_OK):
            # The super-user writes into read-only folders, but not into immutable ones.
            if subprocess.run(["chattr", "+i", locked], capture_output=True).returncode != 0:
                self.skipTest("the folder cannot be made read-only for this user")
            self.addCleanup(subprocess.run, ["chattr", "-i", locked], capture_output=True)
        self.drop(paths)
        self.wait_output("batch listed: 2 files")
        self.set_target("locked")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Information", "Failed To Encrypt.")
        self.wait_output("batch: 0 converted, 2 failed")
        self.x.window_shot("batch-read-only")
        output = self.x.program_output()
        for path in paths:
            self.assertIn(f"batch failed: {path}: Failed To Encrypt.", output)
        self.assertEqual(os.listdir(self.work("locked")), [])

    def test_cancel_keeps_finished_files_and_leaves_nothing_partial(self):
        folder = self.work("sounds")
        os.makedirs(folder)
        small = [f"a{i}" for i in range(3)]
        for name in small:
            with open(os.path.join(folder, name + ".dat"), "wb") as f:
                f.write(struct.pack("<II4h", 8000, 1, 1, 2, 3, 4))
        for name in ("z1", "z2"):
            media.write_long_sound_data(os.path.join(folder, name + ".dat"), 600)
        self.x.click(*MODE_COMBO)
        self.x.click(*MODE_DECRYPT)
        self.x.click(*CONVERT_COMBO)
        self.x.click(*CONVERT_ITEM_1)
        self.drop([folder])
        self.wait_output("batch listed: 5 files")
        self.set_target("out")
        # Ogg Vorbis: encoding ten minutes takes long enough to cancel midway.
        self.x.click(*FORMAT_COMBO)
        self.x.click(*FORMAT_ITEM_1)
        self.x.window_shot("batch-decrypt-listed")
        self.x.click(*RUN_BUTTON)
        time.sleep(1.5)
        self.x.window_shot("batch-progress")
        self.x.click(*CANCEL_BUTTON)
        self.wait_output("batch: Cancelled after 3 of 5 files: 3 converted, 0 failed")
        self.assertEqual(self.calls(), [], "a cancelled batch shows no box")
        self.assertEqual(sorted(os.listdir(self.work("out"))), [name + ".ogg" for name in small])


class QuietBatchTest(StandInZenityTest):
    """Without ORVANTIS_KELMRANE_TRACE the window's batch and watch say nothing on standard error.
    Sounds, so that no message box (whose desktop sound may talk there) is shown."""

    # "Keep converting on change" where no image options are shown.
    KEEP_CONVERTING = (276, 62)

    def wait_for(self, done, what, timeout=30):
        deadline = time.monotonic() + timeout
        while not done():
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}; the program said:\n{self.x.program_output()}")
            time.sleep(0.1)

    def test_a_batch_and_a_watch_leave_standard_error_empty(self):
        folder = self.work("sounds")
        os.makedirs(folder)
        step = os.path.join(folder, "step.wav")
        media.write_wav(step, 8000, 1, [1, 2, 3])
        media.write_wav(os.path.join(folder, "jump.wav"), 8000, 1, [4, 5])
        self.x.click(*SOURCE_FIELD)
        self.x.type_text(folder)
        self.set_target("out")
        time.sleep(1.0)
        self.x.click(*self.KEEP_CONVERTING)
        target = self.work("out/step.dat")
        self.wait_for(lambda: os.path.exists(target), "the watch's first pass wrote nothing")
        first = media.read(target)
        media.write_wav(step, 8000, 1, [6, 7, 8, 9])
        self.wait_for(lambda: media.read(target) != first, "the save was not converted")
        self.x.click(*self.KEEP_CONVERTING)
        for name in ("step.dat", "jump.dat"):
            os.remove(self.work("out/" + name))
        self.x.click(*RUN_BUTTON)
        self.wait_for(lambda: all(os.path.exists(self.work("out/" + name)) for name in ("step.dat", "jump.dat")),
                      "the batch wrote nothing")
        time.sleep(1.0)
        self.assertEqual(self.calls(), [], "sounds show no box")
        self.assertEqual(self.x.close_program(), 0)
        self.assertEqual(self.x.program_output(), "")
