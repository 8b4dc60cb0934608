"""Small Windows programs of ours under Wine (tests/wine/checks): our UTF-8 file helpers with names
outside any ANSI code page, and the codecs' libraries of the Windows prefix. What they wrote is
looked at from the Unix side, where Wine keeps names as UTF-8: a name mangled on the way shows."""

import os
import shutil
import subprocess
import tempfile
import unittest

import media

CHECKS = os.environ["OK_WINE_CHECKS"]
STEM = "\u00dcn\u00efc\u00f8d\u00e9 \u56fe"
# A fresh prefix takes about 10 s; a busy machine may take many times that.
WINE_START_TIMEOUT = 300


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class WineChecksTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="ok-wine-checks-")
        cls.env = dict(os.environ, WINEPREFIX=os.path.join(cls.home, "wine-prefix"), WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        # Console programs: no display wanted.
        cls.env.pop("DISPLAY", None)
        try:
            subprocess.run(["wineboot", "-i"], env=cls.env, capture_output=True, timeout=WINE_START_TIMEOUT,
                           check=True)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, capture_output=True, timeout=60, check=False)
        shutil.rmtree(cls.home, ignore_errors=True)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="run-", dir=self.home)

    def work(self, name):
        return os.path.join(self.folder, name)

    def run_check(self, program):
        result = subprocess.run(["wine", os.path.join(CHECKS, program), windows_path(self.folder)], env=self.env,
                                capture_output=True, timeout=120)
        output = result.stdout.decode("utf-8", "replace") + result.stderr.decode("utf-8", "replace")
        self.assertEqual(result.returncode, 0, output)
        self.assertIn("0 failed", output)

    def test_non_ascii_names_through_open_file_and_the_target_file_helpers(self):
        with open(self.work(STEM + " from Unix.txt"), "wb") as f:
            f.write(b"made on the Unix side\n")
        self.run_check("wide_paths_check.exe")
        # No temporary file is left, and every name arrived as the UTF-8 it was given in.
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted([STEM + ".dat", STEM + ".png", STEM + " from Unix.txt"]))
        self.assertEqual(read(self.work(STEM + ".png")), b"written by openFile\n")
        self.assertEqual(read(self.work(STEM + ".dat")), b"replaced through a temporary name\n")

    def test_each_codec_library_gives_back_the_image_it_encoded(self):
        self.run_check("codec_libraries_check.exe")
        self.assertEqual(sorted(os.listdir(self.folder)), ["giflib.gif", "libjpeg-turbo.jpg", "libspng.png"])

        png = bytes(v for y in range(5) for x in range(7) for v in (x * 36, y * 50, x * y * 9 % 256, 255 - x * 20))
        self.assertEqual(media.decoded_rgba(self.work("libspng.png")), png)

        palette = [(0, 0, 0), (255, 0, 0), (0, 160, 0), (20, 40, 250)]
        gif = bytes(v for y in range(4) for x in range(6) for v in palette[(x + 2 * y) % 4] + (255,))
        self.assertEqual(media.decoded_rgba(self.work("giflib.gif")), gif)

        jpeg = [v for y in range(8) for x in range(16) for v in (x * 16, y * 32, 96, 255)]
        decoded = media.decoded_rgba(self.work("libjpeg-turbo.jpg"))
        self.assertEqual(len(decoded), len(jpeg))
        self.assertLessEqual(max(abs(a - b) for a, b in zip(decoded, jpeg)), 32)


if __name__ == "__main__":
    unittest.main()
