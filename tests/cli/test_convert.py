"""orvantis-kelmrane-convert run as a build system runs it: processes, files, exit codes."""

import os
import pty
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import wave

from media import read, write_long_sound_data, write_wav

CONVERT = os.environ["OK_CONVERT"]


def write_bmp(path, width, height, seed):
    """A 32-bit BMP with alpha whose pixels depend on seed, so each file is different."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(((x * 40 + seed) % 256, (y * 70 + seed) % 256, (seed * 13) % 256, 255))  # B G R A
        rows.append(bytes(row))
    pixels = b"".join(reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 14 + 40) + header + pixels)


def expected_rgba(width, height, seed):
    out = bytearray()
    for y in range(height):
        for x in range(width):
            out += bytes(((seed * 13) % 256, (y * 70 + seed) % 256, (x * 40 + seed) % 256, 255))
    return bytes(out)


class ConvertTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ok-cli-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def run_convert(self, *args, env=None):
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        environment.update(env or {})
        return subprocess.run([CONVERT, *args], capture_output=True, text=True, timeout=120, env=environment,
                              stdin=subprocess.DEVNULL)

    def test_single_conversions_in_both_directions(self):
        write_bmp(self.path("a.bmp"), 3, 2, 5)
        write_wav(self.path("a.wav"), 22050, 2, [1, -1, 1000, -1000, 32767, -32768])
        cases = [
            (["encrypt", "image", self.path("a.bmp"), self.path("a.dat")],
             self.path("a.dat"), struct.pack("<II", 3, 2) + expected_rgba(3, 2, 5)),
            (["encrypt", "audio", self.path("a.wav"), self.path("s.dat")],
             self.path("s.dat"), struct.pack("<II6h", 22050, 2, 1, -1, 1000, -1000, 32767, -32768)),
        ]
        for args, output, content in cases:
            with self.subTest(args=args[:2]):
                result = self.run_convert(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(read(output), content)
        result = self.run_convert("decrypt", "audio", self.path("s.dat"), self.path("back.wav"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with wave.open(self.path("back.wav")) as w:
            self.assertEqual((w.getframerate(), w.getnchannels()), (22050, 2))
            self.assertEqual(w.readframes(3), struct.pack("<6h", 1, -1, 1000, -1000, 32767, -32768))
        result = self.run_convert("decrypt", "image", self.path("a.dat"), self.path("back.bmp"))
        self.assertEqual(result.returncode, 0, result.stderr)
        result = self.run_convert("encrypt", "image", self.path("back.bmp"), self.path("again.dat"))
        self.assertEqual(read(self.path("again.dat")), read(self.path("a.dat")))

    def test_batch_with_one_bad_file_converts_the_rest_and_names_it(self):
        files = []
        for i in range(4):
            files.append(self.path(f"img{i}.bmp"))
            write_bmp(files[-1], 5, 4, i)
        with open(self.path("broken.bmp"), "wb") as f:
            f.write(b"not an image")
        files.insert(2, self.path("broken.bmp"))
        result = self.run_convert("encrypt", "image", "-j", "2", "--out-dir", self.path("out"), *files)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertIn("broken.bmp", result.stderr)
        self.assertIn("File Not Exist (or) File Type is Not Supported as Image File Type!!", result.stderr)
        for i in range(4):
            self.assertEqual(read(self.path("out", f"img{i}.dat")),
                             struct.pack("<II", 5, 4) + expected_rgba(5, 4, i))
        self.assertFalse(os.path.exists(self.path("out", "broken.dat")))

    def test_decrypt_failures_use_the_window_words(self):
        with open(self.path("short.dat"), "wb") as f:
            f.write(b"\x01\x00")
        result = self.run_convert("decrypt", "image", self.path("short.dat"), self.path("short.png"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("short.dat: Failed To Decrypt..", result.stderr)
        result = self.run_convert("decrypt", "audio", self.path("short.dat"), self.path("short.wav"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("short.dat: ", result.stderr)
        self.assertIn("8-byte header", result.stderr)

    def test_a_tiny_jpeg_claiming_a_huge_image_is_refused_at_once(self):
        # cjpeg's file of a 16 x 16 image; its frame header then claims 30000 x 30000 pixels over
        # the first bytes of the scan and an end marker, as a cut download with one appended.
        write_bmp(self.path("small.bmp"), 16, 16, 3)
        subprocess.run(["cjpeg", "-outfile", self.path("small.jpg"), self.path("small.bmp")], check=True)
        with open(self.path("small.jpg"), "rb") as f:
            data = bytearray(f.read())
        sof = data.index(b"\xFF\xC0")
        struct.pack_into(">HH", data, sof + 5, 30000, 30000)
        scan = data.index(b"\xFF\xDA")
        scan_data = scan + 2 + struct.unpack(">H", data[scan + 2:scan + 4])[0]
        with open(self.path("claims.jpg"), "wb") as f:
            f.write(bytes(data[:scan_data + 8]) + b"\xFF\xD9")
        os.remove(self.path("small.bmp"))
        os.remove(self.path("small.jpg"))

        result = subprocess.run([CONVERT, "encrypt", "image", self.path("claims.jpg"), self.path("claims.dat")],
                                capture_output=True, text=True, timeout=5, stdin=subprocess.DEVNULL)

        self.assertEqual(result.returncode, 1)
        self.assertIn("claims.jpg: File Not Exist (or) File Type is Not Supported as Image File Type!!", result.stderr)
        self.assertEqual(os.listdir(self.dir), ["claims.jpg"])

    def test_j1_and_j2_write_the_same_files(self):
        files = []
        for i in range(6):
            files.append(self.path(f"f{i}.bmp"))
            write_bmp(files[-1], 7, 3, i * 3)
        for jobs in ("1", "2"):
            result = self.run_convert("encrypt", "image", "-j", jobs, "--out-dir", self.path("j" + jobs), *files)
            self.assertEqual(result.returncode, 0, result.stderr)
        for i in range(6):
            self.assertEqual(read(self.path("j1", f"f{i}.dat")), read(self.path("j2", f"f{i}.dat")))

    def test_decrypt_batch_uses_the_extension_given(self):
        write_bmp(self.path("p.bmp"), 2, 2, 9)
        self.assertEqual(self.run_convert("encrypt", "image", self.path("p.bmp"), self.path("p.dat")).returncode, 0)
        result = self.run_convert("decrypt", "image", "--out-dir", self.path("png"), "--ext", "png",
                                  "--verbose", self.path("p.dat"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("p.png", result.stdout)
        self.assertEqual(read(self.path("png", "p.png"))[:8], b"\x89PNG\r\n\x1a\n")

    def test_a_name_written_twice_is_refused_before_anything_is_written(self):
        os.makedirs(self.path("a"))
        os.makedirs(self.path("b"))
        write_bmp(self.path("a", "same.bmp"), 2, 2, 1)
        write_bmp(self.path("b", "same.png"), 2, 2, 2)
        result = self.run_convert("encrypt", "image", "--out-dir", self.path("out"),
                                  self.path("a", "same.bmp"), self.path("b", "same.png"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("same.dat", result.stderr)
        self.assertFalse(os.path.exists(self.path("out", "same.dat")))

    def test_usage_errors_print_the_usage_and_exit_2(self):
        cases = [
            [],
            ["encrypt"],
            ["encrypt", "image"],
            ["encrypt", "image", "only-one"],
            ["encrypt", "image", "a", "b", "c"],
            ["convert", "image", "a", "b"],
            ["encrypt", "video", "a", "b"],
            ["encrypt", "image", "--frobnicate", "a", "b"],
            ["encrypt", "image", "-j", "0", "a", "b"],
            ["encrypt", "image", "-j", "x", "a", "b"],
            ["encrypt", "image", "-j"],
            ["decrypt", "image", "--out-dir", "d", "a.dat"],
            ["encrypt", "image", "--ext", "dat", "a", "b"],
            ["encrypt", "image", "--out-dir", "d"],
        ]
        for args in cases:
            with self.subTest(args=args):
                result = self.run_convert(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("Usage: orvantis-kelmrane-convert", result.stderr)
                self.assertEqual(result.stdout, "")

    def test_help_and_version(self):
        result = self.run_convert("--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("Usage: orvantis-kelmrane-convert", result.stdout)
        result = self.run_convert("--version")
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"^orvantis-kelmrane-convert \d+\.\d+\.\d+\n$")

    def test_runs_without_display_or_sound_device(self):
        write_wav(self.path("m.wav"), 8000, 1, [5, 6, 7])
        write_bmp(self.path("m.bmp"), 2, 2, 3)
        # A display that does not exist would abort any X connection; OpenAL logs once it starts.
        env = {"DISPLAY": ":999", "ALSOFT_LOGLEVEL": "3", "ALSOFT_LOGFILE": self.path("openal.log")}
        for args in (["encrypt", "audio", self.path("m.wav"), self.path("m.dat")],
                     ["decrypt", "audio", self.path("m.dat"), self.path("m2.flac")],
                     ["encrypt", "image", self.path("m.bmp"), self.path("i.dat")],
                     ["decrypt", "image", self.path("i.dat"), self.path("i.png")]):
            with self.subTest(args=args[:2]):
                result = self.run_convert(*args, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(self.path("m.dat")), struct.pack("<II3h", 8000, 1, 5, 6, 7))
        self.assertFalse(os.path.exists(self.path("openal.log")), "an audio device was opened")

    def run_on_terminal(self, *args):
        """Runs the converter with standard error on a pseudo-terminal; returns (status, stdout, terminal text)."""
        controller, terminal = pty.openpty()
        process = subprocess.Popen([CONVERT, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=terminal, text=False)
        os.close(terminal)
        seen = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal's last writer is gone
                break
            if not chunk:
                break
            seen += chunk
        os.close(controller)
        stdout = process.stdout.read()
        process.stdout.close()
        return process.wait(timeout=120), stdout.decode(), seen.decode()

    def test_progress_line_on_a_terminal_only(self):
        write_long_sound_data(self.path("long.dat"), 60)
        write_wav(self.path("short.wav"), 8000, 1, [1, 2, 3])
        status, stdout, terminal = self.run_on_terminal(
            "decrypt", "audio", "-j", "1", "--out-dir", self.path("out"), "--ext", "ogg",
            self.path("long.dat"), self.path("missing.dat"))
        self.assertEqual(status, 1, terminal)
        self.assertEqual(stdout, "")
        # One line rewritten in place: files done of total, the file being converted, its percent.
        percents = [int(p) for p in re.findall(r"\r\x1b\[K0/2 done, " + re.escape(self.path("long.dat")) + r" (\d+) %",
                                              terminal)]
        self.assertGreaterEqual(len(percents), 2, terminal)
        self.assertEqual(percents, sorted(percents))
        self.assertGreater(percents[-1], 0, terminal)
        self.assertIn("1/2 done", terminal)
        self.assertIn(self.path("missing.dat") + ": cannot open the source\r\n", terminal)
        self.assertTrue(terminal.endswith("\r\x1b[K2/2 converted, 1 failed\r\n"), repr(terminal[-80:]))
        self.assertTrue(os.path.exists(self.path("out", "long.ogg")))

        status, _, terminal = self.run_on_terminal("--quiet", "encrypt", "audio", self.path("short.wav"),
                                                   self.path("short.dat"))
        self.assertEqual((status, terminal), (0, ""))

        # Through a pipe only the usual lines: none for a success, one per failure.
        os.remove(self.path("out", "long.ogg"))
        result = self.run_convert("decrypt", "audio", "--out-dir", self.path("out"), "--ext", "ogg",
                                  self.path("long.dat"), self.path("missing.dat"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr, self.path("missing.dat") + ": cannot open the source\n")


if __name__ == "__main__":
    unittest.main()
