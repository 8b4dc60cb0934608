"""The Windows program used under Wine as a Windows user uses it: the Win32 open-file dialog, the
message boxes, real files on drive Z:, which is how Wine shows the Unix root."""

import os
import struct
import subprocess
import sys
import time
import unittest

import media
from drag_and_drop import drop_onto, taken_as_copy
from window_layout import (BOX_NAMES, CONVERT_COMBO, CONVERT_ITEM_1, MODE_COMBO, MODE_DECRYPT, MODE_ENCRYPT,
                           OPEN_FILE, RUN_BUTTON, SOURCE_FIELD, TARGET_FIELD)
from xsession import STEP_TIMEOUT, XSession, scaled

PROGRAM = os.environ["OK_WINDOWS_PROGRAM"]
CLOSE_REQUEST = os.environ["OK_CLOSE_REQUEST"]
CLIPBOARD_TEXT = os.environ["OK_CLIPBOARD_TEXT"]
# A fresh prefix takes about 10 s; a busy machine may take many times that.
WINE_START_TIMEOUT = 180
# The program's window under Wine, on a machine with a core to spare (scaled by its load).
WINDOW_TIMEOUT = 60
# Outside every ANSI code page: a narrow-path call anywhere on the way cannot open it.
NON_ASCII_STEM = "\u00dcn\u00efc\u00f8d\u00e9 \u56fe"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class WineSession(XSession):
    """An X server of the test's own and a Wine prefix of its own, both gone after stop()."""

    def __init__(self):
        super().__init__(PROGRAM, CLOSE_REQUEST)
        self.prefix = os.path.join(self.home, "wine-prefix")
        try:
            started = time.monotonic()
            self.run("wineboot", "-i", timeout=WINE_START_TIMEOUT)
            self.wine_start_seconds = time.monotonic() - started
        except BaseException:
            self.stop()
            raise

    def env(self):
        env = super().env()
        # No Mono or Gecko installers, and no menu entries written for the prefix's programs; the
        # window's batch lines on standard error, which the drop tests wait on.
        env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", ORVANTIS_KELMRANE_TRACE="1")
        return env

    def start_program(self, work):
        self.work = work
        if getattr(self, "log", None):
            self.log.close()
        self.log = open(work + ".log", "w")
        self.app = subprocess.Popen(["wine", self.program], cwd=work, env=self.env(), stdout=self.log,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        try:
            self.window = self.find_window("^Orvantis-Kelmrane$", timeout=WINDOW_TIMEOUT)
        except AssertionError as error:
            self.end_programs()
            raise AssertionError(f"{error}; the program's output:\n{self.program_output()}") from None
        self.focus()
        time.sleep(0.5)
        return self.window

    def close_program(self, timeout=STEP_TIMEOUT):
        app = self.app
        try:
            return super().close_program(timeout)
        except BaseException:
            self.app = app
            self.end_programs()
            raise

    def end_programs(self):
        """Ends every process of the prefix, so that a program that did not start or close in time
        is not still there for the next test; Wine starts its services again with the next program."""
        subprocess.run(["wineserver", "-k"], env=self.env(), capture_output=True, timeout=scaled(STEP_TIMEOUT),
                       check=False)
        if self.app is not None:
            self.app.wait(timeout=scaled(STEP_TIMEOUT))
            self.app = None

    def program_output(self):
        self.log.flush()
        with open(self.log.name) as log:
            return log.read()

    def click(self, x, y, window=None):
        # After a dialog or a box has gone, our window gets the keyboard only when told.
        self.focus(window)
        super().click(x, y, window)

    def screenshot(self, name):
        # import fails now and then when one of Wine's windows comes or goes during the capture.
        for attempt in range(3):
            try:
                return super().screenshot(name)
            except subprocess.CalledProcessError:
                if attempt == 2:
                    raise
                time.sleep(0.5)

    def geometry(self, window):
        out = self.run("xdotool", "getwindowgeometry", window).stdout
        x, y = out.split("Position:")[1].split()[0].split(",")
        width, height = out.split("Geometry:")[1].split()[0].split("x")
        return int(x), int(y), int(width), int(height)

    def shot_of(self, window, name):
        """A screenshot of one window, kept as a test artifact; returns its path."""
        x, y, width, height = self.geometry(window)
        screen = self.screenshot(name + "-screen.png")
        path = os.path.join(self.artifacts, name + ".png")
        self.run("convert", screen, "-crop", f"{width}x{height}+{x}+{y}", "+repage", path)
        os.remove(screen)
        return path

    def icon_kind(self, path):
        """'error' or 'information', from the colour of the icon at the left of a message box's shot."""
        width, height, raw = self.pixels(path)
        red = blue = 0
        for y in range(min(height, 60)):
            for x in range(min(width, 60)):
                r, g, b = raw[(y * width + x) * 3:(y * width + x) * 3 + 3]
                red += r > 150 and g < 90 and b < 90
                blue += b > 150 and r < 110 and b > g + 40
        if red > 100 and blue < 20:
            return "error"
        if blue > 100 and red < 20:
            return "information"
        return f"unknown ({red} red, {blue} blue pixels)"

    def type_into(self, window, text):
        self.focus(window)
        self.run("xdotool", "type", "--delay", "20", text)
        time.sleep(0.3)

    def clipboard(self):
        """The clipboard's text as UTF-8 bytes, or None while it has none."""
        result = subprocess.run([CLIPBOARD_TEXT], env=self.env(), capture_output=True, timeout=STEP_TIMEOUT)
        return result.stdout if result.returncode == 0 else None

    def stop(self):
        # Ends the prefix's processes (the program, wineserver, services, explorer), and no others.
        subprocess.run(["wineserver", "-k"], env=self.env(), capture_output=True, timeout=scaled(STEP_TIMEOUT),
                       check=False)
        super().stop()


class WineProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = WineSession()
        print(f"wine prefix made in {cls.x.wine_start_seconds:.1f} s", file=sys.stderr)
        cls.runs = 0
        cls.not_started = None

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def setUp(self):
        # A program that did not start fails its own test; the later ones, which would only repeat
        # that failure, are skipped.
        if self.not_started:
            self.skipTest(f"the program did not start in {self.not_started}")
        type(self).runs += 1
        self.folder = os.path.join(self.x.home, f"run-{self.runs}")
        os.makedirs(self.folder)
        try:
            self.x.start_program(self.folder)
        except AssertionError:
            type(self).not_started = self.id()
            raise

    def tearDown(self):
        if self.x.app is not None:
            self.assertEqual(self.x.close_program(), 0, self.x.program_output())

    def work(self, name):
        return os.path.join(self.folder, name)

    def choose_in_dialog(self, path):
        """OpenFile, then the path typed into the dialog's file name field and accepted."""
        self.x.click(*OPEN_FILE)
        dialog = self.x.find_window("^Open$")
        self.x.type_into(dialog, windows_path(path))
        self.x.key("Return", window=dialog)
        self.x.wait_gone("^Open$")

    def choose_only_file_in_dialog(self, folder, shot_name=None):
        """OpenFile, the folder typed, and the file taken from the dialog's own list: its only
        entry, for names xdotool cannot type."""
        self.x.click(*OPEN_FILE)
        dialog = self.x.find_window("^Open$")
        self.x.type_into(dialog, windows_path(folder))
        self.x.key("Return", window=dialog)
        time.sleep(1)
        self.x.focus(dialog)
        self.x.run("xdotool", "key", "shift+Tab", "Home")
        time.sleep(0.5)
        if shot_name:
            self.x.shot_of(dialog, shot_name)
        self.x.key("Return", window=dialog)
        self.x.wait_gone("^Open$")

    def set_field(self, field, text):
        self.x.click(*field)
        self.x.key("ctrl+a", "BackSpace")
        self.x.type_into(self.x.window, text)

    def pick(self, combo, item):
        self.x.click(*combo)
        self.x.click(*item)

    def expect_box(self, caption, icon, shot_name):
        box = self.x.find_window(f"^{caption}$")
        time.sleep(0.5)
        shot = self.x.shot_of(box, shot_name)
        self.assertEqual(self.x.icon_kind(shot), icon, f"the icon of the {caption!r} box, see {shot}")
        self.x.key("Return", window=box)
        self.x.wait_gone(f"^{caption}$")

    def expect_no_box(self, written):
        """The conversion's target appears (a conversion replaces it whole), and no box with it."""
        deadline = time.monotonic() + scaled(STEP_TIMEOUT)
        while not os.path.exists(written) and time.monotonic() < deadline:
            time.sleep(0.2)
        time.sleep(2)
        self.assertTrue(self.x.window_absent(BOX_NAMES), "a message box appeared")

    def test_a_fixed_window_of_a_gui_program_with_icon_and_version(self):
        self.assertEqual(self.x.geometry(self.x.window)[2:], (800, 600))
        self.x.window_shot("wine-encrypt-panel")
        with open(PROGRAM, "rb") as f:
            exe = f.read()
        pe = struct.unpack_from("<I", exe, 0x3C)[0]
        self.assertEqual(exe[pe:pe + 4], b"PE\0\0")
        optional = pe + 24
        self.assertEqual(struct.unpack_from("<H", exe, optional)[0], 0x20B, "not a 64-bit executable")
        self.assertEqual(struct.unpack_from("<H", exe, optional + 68)[0], 2, "not a GUI-subsystem program")
        self.assertLessEqual({3, 14, 16}, resource_types(exe, pe), "an icon, its group and version information")
        for text in ("ProductName", "Orvantis-Kelmrane", "FileVersion", "1.0.0"):
            self.assertIn(text.encode("utf-16-le"), exe)

    def test_image_to_data_and_back_through_the_open_dialog(self):
        rgba = media.photo_pixels(7, 5)
        media.write_png(self.work("picture.png"), 7, 5, rgba)
        # Targets are typed in full: the open dialog moves the working folder to the one it showed.
        self.choose_in_dialog(self.work("picture.png"))
        self.set_field(TARGET_FIELD, windows_path(self.work("picture.dat")))
        self.x.window_shot("wine-encrypt-filled")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "information", "wine-box-encrypted")
        self.assertEqual(media.read(self.work("picture.dat")), struct.pack("<II", 7, 5) + rgba)

        self.pick(MODE_COMBO, MODE_DECRYPT)
        self.choose_in_dialog(self.work("picture.dat"))
        self.set_field(TARGET_FIELD, windows_path(self.work("back.png")))
        self.x.window_shot("wine-decrypt-panel")
        self.x.click(*RUN_BUTTON)
        self.expect_box("Info", "information", "wine-box-decrypted")
        self.assertEqual(media.decoded_rgba(self.work("back.png")), rgba)

        self.set_field(TARGET_FIELD, windows_path(self.work("back.xyz")))
        self.x.click(*RUN_BUTTON)
        self.expect_box("Information", "error", "wine-box-failed-to-decrypt")
        self.assertFalse(os.path.exists(self.work("back.xyz")))
        self.assertEqual(sorted(os.listdir(self.folder)), ["back.png", "picture.dat", "picture.png"])

    def field_text(self, field):
        """The field's text, copied with ImGui's own Ctrl+C through SFML's and Wine's clipboards."""
        deadline = time.monotonic() + STEP_TIMEOUT
        copied = None
        while copied is None and time.monotonic() < deadline:
            self.x.click(*field)
            self.x.key("ctrl+a")
            self.x.key("ctrl+c")
            copied = self.x.clipboard()
        return copied

    def paste_into(self, field, text):
        """The text put on the X clipboard, then pasted with ImGui's own Ctrl+V: xdotool cannot type
        characters that Wine's keyboard map lacks. Checked by copying it back."""
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], env=self.x.env(),
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            owner.stdin.write(text.encode("utf-8"))
            owner.stdin.close()
            time.sleep(0.5)
            self.x.click(*field)
            self.x.key("ctrl+a", "BackSpace")
            self.x.key("ctrl+v")
        finally:
            owner.kill()
            owner.wait(timeout=STEP_TIMEOUT)
        self.assertEqual(self.field_text(field), text.encode("utf-8"), "the pasted text did not arrive intact")

    def dismissed_box_caption(self, shot_name):
        """Waits for a message box, closes it and returns its caption, so a failure leaves none open."""
        box = self.x.find_window(BOX_NAMES)
        time.sleep(0.5)
        self.x.shot_of(box, shot_name)
        caption = self.x.run("xdotool", "getwindowname", box).stdout.strip()
        self.x.key("Return", window=box)
        self.x.wait_gone(BOX_NAMES)
        return caption

    def convert_both_ways(self, image, data, back, write=media.write_png, decode=media.decoded_rgba):
        """Image to Data and back with pasted paths; each result checked byte by byte or pixel by pixel."""
        rgba = media.photo_pixels(6, 4)
        write(self.work(image), 6, 4, rgba)
        self.paste_into(SOURCE_FIELD, windows_path(self.work(image)))
        self.paste_into(TARGET_FIELD, windows_path(self.work(data)))
        self.x.click(*RUN_BUTTON)
        self.assertEqual(self.dismissed_box_caption("wine-box-named-encrypted"), "Info")
        self.assertEqual(media.read(self.work(data)), struct.pack("<II", 6, 4) + rgba)

        self.pick(MODE_COMBO, MODE_DECRYPT)
        self.paste_into(SOURCE_FIELD, windows_path(self.work(data)))
        self.paste_into(TARGET_FIELD, windows_path(self.work(back)))
        self.x.click(*RUN_BUTTON)
        self.assertEqual(self.dismissed_box_caption("wine-box-named-decrypted"), "Info")
        self.assertEqual(decode(self.work(back)), rgba)
        # No temporary file is left, and each name arrived as the UTF-8 it was given in.
        self.assertEqual(sorted(os.listdir(self.folder)), sorted([image, data, back]))

    def test_a_data_file_with_a_non_ascii_name_both_ways(self):
        self.convert_both_ways("picture.png", NON_ASCII_STEM + ".dat", "back.png")

    # SFML 2.5 opens image files through narrow (ANSI) paths on Windows; our own codecs open them
    # through wide ones.
    def test_image_files_with_non_ascii_names_both_ways(self):
        self.convert_both_ways(NON_ASCII_STEM + ".png", NON_ASCII_STEM + ".dat", NON_ASCII_STEM + " back.png")

    # The formats our own codecs added, each written and read back by another program.
    def test_qoi_files_with_non_ascii_names_both_ways(self):
        self.convert_both_ways(NON_ASCII_STEM + ".qoi", NON_ASCII_STEM + ".dat", NON_ASCII_STEM + " back.QOI",
                               media.write_with_ffmpeg, media.decoded_rgba_by_ffmpeg)

    def test_webp_files_with_non_ascii_names_both_ways(self):
        self.convert_both_ways(NON_ASCII_STEM + ".webp", NON_ASCII_STEM + ".dat", NON_ASCII_STEM + " back.WebP",
                               media.write_with_ffmpeg_lossless_webp, media.decoded_rgba)

    def test_tiff_files_with_non_ascii_names_both_ways(self):
        self.convert_both_ways(NON_ASCII_STEM + ".tif", NON_ASCII_STEM + ".dat", NON_ASCII_STEM + " back.TIFF",
                               media.write_with_magick_tiff, media.decoded_rgba)

    def test_audio_to_data_and_back_shows_nothing(self):
        samples = [0, 1, -1, 32767, -32768, 1234, -4321, 7, 8, 9]
        media.write_wav(self.work("voice.wav"), 22050, 2, samples)
        # A path typed into the field, as Windows writes it.
        self.set_field(SOURCE_FIELD, windows_path(self.work("voice.wav")))
        self.set_field(TARGET_FIELD, windows_path(self.work("voice.dat")))
        self.pick(CONVERT_COMBO, CONVERT_ITEM_1)
        self.x.click(*RUN_BUTTON)
        self.expect_no_box(self.work("voice.dat"))
        self.assertEqual(media.read(self.work("voice.dat")),
                         struct.pack("<II%dh" % len(samples), 22050, 2, *samples))

        self.pick(MODE_COMBO, MODE_DECRYPT)
        self.choose_in_dialog(self.work("voice.dat"))
        self.set_field(TARGET_FIELD, windows_path(self.work("back.wav")))
        self.pick(CONVERT_COMBO, CONVERT_ITEM_1)
        self.x.click(*RUN_BUTTON)
        self.expect_no_box(self.work("back.wav"))
        self.assertEqual(media.read_wav(self.work("back.wav")), (22050, 2, samples))

    def test_non_ascii_names_convert_in_every_format_both_ways(self):
        # xdotool cannot type these names: the source is taken from the dialog's list, and every
        # other name is that path pasted with ImGui's Ctrl+V and its extension retyped.
        picked = self.work("picked")
        os.makedirs(picked)
        stem = "\u00dcn\u00efc\u00f8d\u00e9 \u56fe"
        samples = [0, 1, -1, 32767, -32768, 1234, -4321, 7] * 400
        media.write_wav(os.path.join(picked, stem + ".wav"), 22050, 2, samples)
        data = struct.pack("<II%dh" % len(samples), 22050, 2, *samples)
        self.choose_only_file_in_dialog(picked)
        self.x.click(*SOURCE_FIELD)
        self.x.key("ctrl+a", "ctrl+c")

        def paste_as(field, drop, tail):
            """The copied path in the field, its last drop characters replaced by tail."""
            self.x.click(*field)
            self.x.key("ctrl+a", "BackSpace", "ctrl+v", "End", *["BackSpace"] * drop)
            self.x.type_into(self.x.window, tail)

        def run(target):
            self.pick(CONVERT_COMBO, CONVERT_ITEM_1)
            self.x.click(*RUN_BUTTON)
            self.expect_no_box(os.path.join(picked, target))

        paste_as(TARGET_FIELD, 3, "dat")
        self.x.window_shot("wine-non-ascii-audio-filled")
        run(stem + ".dat")
        self.assertIn(stem + ".dat", os.listdir(picked), self.x.program_output())
        self.assertEqual(media.read(os.path.join(picked, stem + ".dat")), data)

        self.pick(MODE_COMBO, MODE_DECRYPT)
        for fmt in ("wav", "flac", "ogg", "opus"):
            paste_as(SOURCE_FIELD, 3, "dat")
            paste_as(TARGET_FIELD, 4, f" back.{fmt}")
            run(f"{stem} back.{fmt}")
            self.assertIn(f"{stem} back.{fmt}", os.listdir(picked), self.x.program_output())
        self.pick(MODE_COMBO, MODE_ENCRYPT)
        # MP3 is read only: ffmpeg makes one for the window to read.
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", os.path.join(picked, stem + ".wav"),
                        "-c:a", "libmp3lame", os.path.join(picked, f"{stem} back.mp3")], check=True, timeout=60)
        frames = len(samples) // 2
        for fmt in ("wav", "flac", "ogg", "opus", "mp3"):
            paste_as(SOURCE_FIELD, 4, f" back.{fmt}")
            paste_as(TARGET_FIELD, 4, f" {fmt}.dat")
            self.x.window_shot(f"wine-non-ascii-{fmt}-back")
            run(f"{stem} {fmt}.dat")
            back = media.read(os.path.join(picked, f"{stem} {fmt}.dat"))
            if fmt == "ogg":
                # Lossy: the header is exact, the length nearly so.
                self.assertEqual(back[:8], data[:8])
                self.assertAlmostEqual(len(back), len(data), delta=len(data) // 50)
            elif fmt == "opus":
                # Opus decodes at 48 kHz, the length scaled to it.
                self.assertEqual(back[:8], struct.pack("<II", 48000, 2))
                self.assertEqual(len(back), 8 + -(-frames * 48000 // 22050) * 4)
            elif fmt == "mp3":
                # Gapless: the length exact.
                self.assertEqual(back[:8], data[:8])
                self.assertEqual(len(back), len(data))
            else:
                self.assertEqual(back, data, fmt)
        formats = ("wav", "flac", "ogg", "opus", "mp3")
        self.assertEqual(sorted(os.listdir(picked)),
                         sorted([stem + ".wav", stem + ".dat"] + [f"{stem} back.{f}" for f in formats]
                                + [f"{stem} {f}.dat" for f in formats]))

    def test_a_non_ascii_name_dropped_from_a_gtk_drag_source_lands_in_the_field_and_converts(self):
        # Wine turns the X drop into WM_DROPFILES with the file's Windows path.
        rgba = media.photo_pixels(5, 3)
        name = NON_ASCII_STEM + ".png"
        media.write_png(self.work(name), 5, 3, rgba)
        report = drop_onto(self.x, [self.work(name)])
        self.assertTrue(taken_as_copy(report), report)
        self.assertEqual(self.field_text(SOURCE_FIELD), windows_path(self.work(name)).encode("utf-8"))
        self.paste_into(TARGET_FIELD, windows_path(self.work(NON_ASCII_STEM + ".dat")))
        self.x.click(*RUN_BUTTON)
        self.assertEqual(self.dismissed_box_caption("wine-box-dropped-encrypted"), "Info")
        self.assertEqual(media.read(self.work(NON_ASCII_STEM + ".dat")), struct.pack("<II", 5, 3) + rgba)

    def wait_output(self, text):
        deadline = time.monotonic() + scaled(STEP_TIMEOUT)
        while text not in self.x.program_output():
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} never came; the program said:\n{self.x.program_output()}")
            time.sleep(0.2)

    def drop_batch(self, paths, listed):
        """The paths dropped from the GTK source, then the listing's count, as the program tells it."""
        report = drop_onto(self.x, paths)
        self.assertTrue(taken_as_copy(report), report)
        self.wait_output(f"batch listed: {listed}\n")

    def assert_as_linux_converts(self, results):
        """Each (source, kind, written) holds what the Linux converter writes for the source alone.
        Its path is looked up here, not at import: the packages' test imports this module."""
        os.makedirs(self.work("linux"), exist_ok=True)
        for source, kind, written in results:
            single = self.work(os.path.join("linux", "single.dat"))
            subprocess.run([os.environ["OK_CONVERT"], "encrypt", kind, source, single], check=True,
                           capture_output=True, timeout=60)
            self.assertEqual(media.read(written), media.read(single), source)

    def test_three_dropped_files_convert_into_the_target_folder_as_the_linux_converter_converts_them(self):
        sources = [self.work("a.png"), self.work(NON_ASCII_STEM + ".png"), self.work("c.wav")]
        media.write_png(sources[0], 3, 2, media.photo_pixels(3, 2))
        media.write_png(sources[1], 4, 4, media.photo_pixels(4, 4)[::-1])
        media.write_wav(sources[2], 8000, 2, [1, -1, 300, -300, 7, 8])
        self.drop_batch(sources, "3 files")
        # The field shows the files' folder as Windows writes it.
        self.assertEqual(self.field_text(SOURCE_FIELD), windows_path(self.folder).encode("utf-8"))
        self.set_field(TARGET_FIELD, windows_path(self.work("out")))
        self.x.window_shot("wine-batch-three-listed")
        self.x.click(*RUN_BUTTON)
        self.assertEqual(self.dismissed_box_caption("wine-box-batch-three"), "Info")
        self.wait_output("batch: 3 converted, 0 failed")
        self.assertEqual(sorted(os.listdir(self.work("out"))), sorted(["a.dat", NON_ASCII_STEM + ".dat", "c.dat"]))
        self.assert_as_linux_converts([(sources[0], "image", self.work("out/a.dat")),
                                       (sources[1], "image", self.work(f"out/{NON_ASCII_STEM}.dat")),
                                       (sources[2], "audio", self.work("out/c.dat"))])

    def test_a_dropped_folder_keeps_its_subfolders_and_leaves_out_other_files(self):
        level = self.work("level")
        sounds = os.path.join(level, "sounds " + NON_ASCII_STEM)
        os.makedirs(sounds)
        media.write_png(os.path.join(level, "grass.png"), 5, 3, media.photo_pixels(5, 3))
        media.write_png(os.path.join(sounds, "rock.png"), 2, 7, media.photo_pixels(2, 7))
        media.write_wav(os.path.join(sounds, "step.wav"), 22050, 1, [0, 5, -5, 32767, -32768])
        with open(os.path.join(level, "notes.txt"), "w") as f:
            f.write("not an image\n")
        media.write_png(os.path.join(level, ".thumb.png"), 1, 1, media.photo_pixels(1, 1))
        # Hidden as Windows hides them: by the attribute, as Explorer's own thumbnails are.
        media.write_png(os.path.join(level, "Thumbs.png"), 1, 1, media.photo_pixels(1, 1))
        os.makedirs(os.path.join(level, "cache"))
        media.write_png(os.path.join(level, "cache", "tile.png"), 1, 1, media.photo_pixels(1, 1))
        for hidden in ("Thumbs.png", "cache"):
            self.x.run("wine", "attrib", "+h", windows_path(os.path.join(level, hidden)))
        self.drop_batch([level], "3 files, 4 left out: 1 not images or sounds, 3 hidden")
        self.assertEqual(self.field_text(SOURCE_FIELD), windows_path(level).encode("utf-8"))
        self.set_field(TARGET_FIELD, windows_path(self.work("assets")))
        self.x.window_shot("wine-batch-folder-listed")
        self.x.click(*RUN_BUTTON)
        self.assertEqual(self.dismissed_box_caption("wine-box-batch-folder"), "Info")
        self.wait_output("batch: 3 converted, 0 failed")
        self.x.window_shot("wine-batch-folder-converted")
        placed = os.path.join(self.work("assets"), os.path.basename(sounds))
        self.assertEqual(sorted(os.listdir(self.work("assets"))), sorted(["grass.dat", os.path.basename(sounds)]))
        self.assertEqual(sorted(os.listdir(placed)), ["rock.dat", "step.dat"])
        self.assert_as_linux_converts([(os.path.join(level, "grass.png"), "image", self.work("assets/grass.dat")),
                                       (os.path.join(sounds, "rock.png"), "image", os.path.join(placed, "rock.dat")),
                                       (os.path.join(sounds, "step.wav"), "audio", os.path.join(placed, "step.dat"))])

    def test_targets_that_differ_only_in_case_are_one_file_and_refused_before_writing(self):
        clash = self.work("clash")
        os.makedirs(clash)
        media.write_png(os.path.join(clash, "grass.png"), 2, 2, media.photo_pixels(2, 2))
        media.write_png(os.path.join(clash, "Grass.jpg"), 3, 3, media.photo_pixels(3, 3))
        self.drop_batch([clash], "2 files")
        self.set_field(TARGET_FIELD, windows_path(self.work("out")))
        self.x.click(*RUN_BUTTON)
        self.wait_output("batch refused: ")
        self.assertIn("would be written from both", self.x.program_output())
        self.x.window_shot("wine-batch-case-clash")
        time.sleep(1)
        self.assertTrue(self.x.window_absent(BOX_NAMES), "a refused batch shows no box")
        self.assertFalse(os.path.exists(self.work("out")), "the refused batch made its target folder")

    def test_empty_fields_show_the_error_box(self):
        self.x.click(*RUN_BUTTON)
        self.expect_box("Error", "error", "wine-box-not-an-image")
        self.assertEqual(os.listdir(self.folder), [])

    def test_a_non_ascii_name_picked_in_the_dialog_arrives_intact(self):
        picked = self.work("picked")
        os.makedirs(picked)
        name = "caf\u00e9_\u65e5\u672c.png"
        media.write_png(os.path.join(picked, name), 3, 2, media.photo_pixels(3, 2))
        self.choose_only_file_in_dialog(picked, "wine-dialog-non-ascii")
        self.x.window_shot("wine-non-ascii-field")

        # The field's text reaches the X clipboard through SFML's and Wine's clipboards as UTF-8.
        expected = windows_path(os.path.join(picked, name))
        self.assertEqual(self.field_text(SOURCE_FIELD), expected.encode("utf-8"))


def resource_types(exe, pe):
    """The type IDs at the root of the executable's resource directory."""
    sections = struct.unpack_from("<H", exe, pe + 6)[0]
    optional_size = struct.unpack_from("<H", exe, pe + 20)[0]
    table = pe + 24 + optional_size
    for i in range(sections):
        header = table + i * 40
        if exe[header:header + 8].rstrip(b"\0") == b".rsrc":
            root = struct.unpack_from("<I", exe, header + 20)[0]
            named, numbered = struct.unpack_from("<HH", exe, root + 12)
            return {struct.unpack_from("<I", exe, root + 16 + 8 * j)[0] for j in range(named, named + numbered)}
    return set()


if __name__ == "__main__":
    unittest.main()
