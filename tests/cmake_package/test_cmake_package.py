"""The installed CMake package as a game's build uses it: find_package, the data files it writes,
what a rebuild converts again, its version check, its errors, and an install tree that was moved."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from media import photo_pixels, read, write_png, write_wav

BUILD_DIR = os.environ["OK_BUILD_DIR"]
SOURCE_DIR = os.environ["OK_SOURCE_DIR"]
CONSUMER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "consumer")
READER_CONSUMER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reader_consumer")
# What the reader consumers print for hero.png and theme.wav as the converter writes them.
LOADED_IMAGE = "5 x 3 whole\n" + photo_pixels(5, 3).hex() + "\n"
LOADED_SOUND = "22050 Hz, 2 channels, 4 frames\n0 1 -1 32767 -32768 1234 -4321 7 \n"

IMAGES = {"hero.png": (5, 3), "title screen.png": (4, 4), "ui.button.png": (2, 7)}
# What the converter's --out-dir form writes for the consumer's sources, by folder.
OUTPUTS = ["assets/hero.dat", "assets/title screen.dat", "assets/ui.button.dat", "assets/theme.snd",
           "previews/logo.png"]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL, **kwargs)


def check_run(args, **kwargs):
    result = run(args, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} exited with {result.returncode}:\n{result.stdout}\n{result.stderr}")
    return result


def install(prefix):
    check_run(["cmake", "--install", BUILD_DIR, "--prefix", prefix])


def write_assets(folder):
    os.makedirs(folder)
    for name, (width, height) in IMAGES.items():
        write_png(os.path.join(folder, name), width, height, photo_pixels(width, height))
    write_wav(os.path.join(folder, "theme.wav"), 22050, 2, [0, 1, -1, 32767, -32768, 1234, -4321, 7])
    with open(os.path.join(folder, "logo.dat"), "wb") as f:
        f.write(struct.pack("<II", 3, 2) + photo_pixels(3, 2))


def convert_by_hand(convert, assets, reference):
    images = [os.path.join(assets, name) for name in IMAGES]
    check_run([convert, "encrypt", "image", "--out-dir", os.path.join(reference, "assets"), *images])
    check_run([convert, "encrypt", "audio", "--out-dir", os.path.join(reference, "assets"), "--ext", "snd",
               os.path.join(assets, "theme.wav")])
    check_run([convert, "decrypt", "image", "--out-dir", os.path.join(reference, "previews"), "--ext", "png",
               os.path.join(assets, "logo.dat")])


def package_dir(prefix):
    """<libdir>/cmake/OrvantisKelmrane: libdir is lib, or lib/<multiarch> when installed to /usr."""
    for root, _, names in os.walk(os.path.join(prefix, "lib")):
        if "OrvantisKelmraneConfig.cmake" in names:
            return root
    raise AssertionError(f"no OrvantisKelmraneConfig.cmake under {prefix}/lib")


def files_under(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in names]
    return sorted(found)


def conversions_run(output):
    return sorted(line.split("Converting ", 1)[1] for line in output.splitlines() if "Converting " in line)


class CMakePackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ok-cmake-package-")
        cls.prefix = os.path.join(cls.dir, "prefix")
        install(cls.prefix)
        cls.convert = os.path.join(cls.prefix, "bin", "orvantis-kelmrane-convert")
        cls.assets = os.path.join(cls.dir, "assets")
        write_assets(cls.assets)
        cls.reference = os.path.join(cls.dir, "reference")
        convert_by_hand(cls.convert, cls.assets, cls.reference)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def configure(self, source, build, prefix, generator="Unix Makefiles", *definitions):
        return run(["cmake", "-S", source, "-B", build, "-G", generator, f"-DCMAKE_PREFIX_PATH={prefix}",
                    f"-DASSETS={self.assets}", *definitions])

    def build(self, build):
        return check_run(["cmake", "--build", build, "-j2"]).stdout

    def mtimes(self, build):
        return {name: os.stat(os.path.join(build, name)).st_mtime_ns for name in OUTPUTS}

    def assert_matches_reference(self, build):
        written = (["assets/" + name for name in files_under(os.path.join(build, "assets"))]
                   + ["previews/" + name for name in files_under(os.path.join(build, "previews"))])
        self.assertEqual(sorted(written), sorted(OUTPUTS))
        self.assertEqual(files_under(self.reference), sorted(OUTPUTS), "the converter named its files otherwise")
        for name in OUTPUTS:
            self.assertEqual(read(os.path.join(build, name)), read(os.path.join(self.reference, name)), name)

    def test_reference_is_the_data_file_format(self):
        self.assertEqual(read(os.path.join(self.reference, "assets", "hero.dat")),
                         struct.pack("<II", 5, 3) + photo_pixels(5, 3))
        self.assertEqual(read(os.path.join(self.reference, "assets", "theme.snd")),
                         struct.pack("<II8h", 22050, 2, 0, 1, -1, 32767, -32768, 1234, -4321, 7))

    def check_builds(self, generator):
        build = os.path.join(self.dir, "build-" + generator.replace(" ", "-"))
        configured = self.configure(CONSUMER, build, self.prefix, generator)
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)

        first = self.build(build)
        self.assertEqual(conversions_run(first),
                         ["hero.png to hero.dat", "logo.dat to logo.png", "theme.wav to theme.snd",
                          "title screen.png to title screen.dat", "ui.button.png to ui.button.dat"])
        self.assert_matches_reference(build)

        before = self.mtimes(build)
        time.sleep(1.1)  # past any file system's timestamp granularity
        os.utime(os.path.join(self.assets, "title screen.png"))
        second = self.build(build)
        self.assertEqual(conversions_run(second), ["title screen.png to title screen.dat"])
        after = self.mtimes(build)
        self.assertEqual([name for name in OUTPUTS if after[name] != before[name]], ["assets/title screen.dat"])
        self.assert_matches_reference(build)

        third = self.build(build)
        self.assertEqual(conversions_run(third), [], third)
        self.assertEqual(self.mtimes(build), after)
        if generator == "Ninja":
            self.assertIn("no work to do", third)

        # A new converter may write other bytes: every file is converted again.
        time.sleep(1.1)
        os.utime(self.convert)
        fourth = self.build(build)
        self.assertEqual(len(conversions_run(fourth)), len(OUTPUTS), fourth)
        rewritten = self.mtimes(build)
        self.assertTrue(all(rewritten[name] != after[name] for name in OUTPUTS), rewritten)

    def test_make_converts_only_what_changed(self):
        self.check_builds("Unix Makefiles")

    def test_ninja_converts_only_what_changed(self):
        if not shutil.which("ninja"):
            self.skipTest("ninja-build is not installed")
        self.check_builds("Ninja")

    def test_package_files_name_no_folder_of_this_machine(self):
        folder = package_dir(self.prefix)
        self.assertEqual(os.path.basename(os.path.dirname(folder)), "cmake")
        names = files_under(folder)
        for expected in ["OrvantisKelmraneConfig.cmake", "OrvantisKelmraneConfigVersion.cmake",
                         "OrvantisKelmraneDataFiles.cmake", "OrvantisKelmraneTargets.cmake"]:
            self.assertIn(expected, names)
        for name in names:
            text = read(os.path.join(folder, name)).decode()
            for path in (self.prefix, os.path.realpath(BUILD_DIR), os.path.realpath(SOURCE_DIR)):
                self.assertNotIn(path, text, f"{name} names {path}")

    def test_moved_install_tree_still_works(self):
        first = os.path.join(self.dir, "first-place")
        install(first)
        moved = os.path.join(self.dir, "other", "place")
        os.makedirs(os.path.dirname(moved))
        os.rename(first, moved)
        build = os.path.join(self.dir, "build-moved")
        configured = self.configure(CONSUMER, build, moved)
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        cache = read(os.path.join(build, "CMakeCache.txt")).decode()
        self.assertIn(f"OrvantisKelmrane_DIR:PATH={package_dir(moved)}\n", cache)
        self.build(build)
        self.assert_matches_reference(build)

    def test_c_and_cxx_games_load_what_the_converter_wrote(self):
        build = os.path.join(self.dir, "build-reader")
        configured = self.configure(READER_CONSUMER, build, self.prefix)
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        self.build(build)
        image = check_run([os.path.join(build, "load_c"), os.path.join(build, "assets", "hero.dat")])
        self.assertEqual(image.stdout, LOADED_IMAGE)
        sound = check_run([os.path.join(build, "load_cxx"), os.path.join(build, "assets", "theme.snd")])
        self.assertEqual(sound.stdout, LOADED_SOUND)
        # FLIP_Y and PREMULTIPLY: rows bottom to top, colour x alpha / 255 rounded; the same bytes
        # as the converter's options, both ways.
        rows = [photo_pixels(5, 3)[y * 20:(y + 1) * 20] for y in range(3)]
        flipped = b"".join(reversed(rows))
        premultiplied = bytearray(flipped)
        for i in range(0, len(premultiplied), 4):
            for c in range(3):
                product = premultiplied[i + c] * premultiplied[i + 3] + 128
                premultiplied[i + c] = ((product >> 8) + product) >> 8
        self.assertEqual(read(os.path.join(build, "gl", "hero.dat")), struct.pack("<II", 5, 3) + premultiplied)
        by_hand = os.path.join(self.dir, "reader-by-hand")
        os.makedirs(by_hand)
        check_run([self.convert, "decrypt", "image", "--flip-y", "--unpremultiply",
                   os.path.join(self.assets, "logo.dat"), os.path.join(by_hand, "logo.png")])
        self.assertEqual(read(os.path.join(build, "gl-previews", "logo.png")), read(os.path.join(by_hand, "logo.png")))
        check_run([self.convert, "decrypt", "image", "--quality", "60", os.path.join(self.assets, "logo.dat"),
                   os.path.join(by_hand, "logo.webp")])
        self.assertEqual(read(os.path.join(build, "web-previews", "logo.webp")), read(os.path.join(by_hand, "logo.webp")))
        check_run([self.convert, "decrypt", "image", "--effort", "0", os.path.join(self.assets, "logo.dat"),
                   os.path.join(by_hand, "fast.webp")])
        self.assertEqual(read(os.path.join(build, "fast-previews", "logo.webp")), read(os.path.join(by_hand, "fast.webp")))
        plain = os.path.join(by_hand, "plain.png")
        check_run([self.convert, "decrypt", "image", os.path.join(self.assets, "logo.dat"), plain])
        self.assertNotEqual(read(plain), read(os.path.join(by_hand, "logo.png")), "the options changed nothing")

        # A file cut inside its header is a named result, not a crash.
        cut = os.path.join(self.dir, "cut.dat")
        with open(cut, "wb") as f:
            f.write(b"\x05\x00\x00")
        result = run([os.path.join(build, "load_c"), cut])
        self.assertEqual((result.returncode, result.stdout), (1, "shorter than the 8-byte header\n"))

    def test_pkg_config_gives_the_reader_from_wherever_the_tree_is(self):
        moved = os.path.join(self.dir, "pkg-config", "moved")
        install(os.path.join(self.dir, "pkg-config", "first"))
        os.rename(os.path.join(self.dir, "pkg-config", "first"), moved)
        modules = os.path.join(moved, "share", "pkgconfig")
        text = read(os.path.join(modules, "orvantis-kelmrane-data-file.pc")).decode()
        self.assertNotIn(self.dir, text)
        env = dict(os.environ, PKG_CONFIG_PATH=modules)
        cflags = check_run(["pkg-config", "--cflags", "orvantis-kelmrane-data-file"], env=env).stdout.split()
        self.assertEqual(check_run(["pkg-config", "--modversion", "orvantis-kelmrane-data-file"], env=env).stdout,
                         "1.0.0\n")
        program = os.path.join(self.dir, "pkg-config", "load_c")
        check_run(["cc", "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", *cflags,
                   os.path.join(READER_CONSUMER, "load.c"), "-o", program])
        loaded = check_run([program, os.path.join(self.reference, "assets", "hero.dat")])
        self.assertEqual(loaded.stdout, LOADED_IMAGE)

    def write_project(self, name, body):
        folder = os.path.join(self.dir, "projects", name)
        os.makedirs(folder)
        with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.20)\nproject(Game LANGUAGES NONE)\n" + body)
        return folder

    def test_version_check_accepts_the_same_major_version_only(self):
        for wanted, found in [("1", True), ("1.0", True), ("1.0.0", True), ("0.9", False), ("1.1", False),
                              ("2.0", False)]:
            with self.subTest(wanted=wanted):
                folder = self.write_project("version-" + wanted, f"find_package(OrvantisKelmrane {wanted} REQUIRED)\n")
                result = self.configure(folder, os.path.join(folder, "build"), self.prefix)
                self.assertEqual(result.returncode == 0, found, result.stdout + result.stderr)

    def test_calls_that_would_lose_data_or_cannot_work_stop_the_configure(self):
        cases = [
            ("decrypt-without-extension",
             "KIND image DIRECTION decrypt OUTPUT_DIRECTORY out SOURCES ${ASSETS}/logo.dat",
             "DIRECTION decrypt needs an EXTENSION"),
            ("unknown-kind", "KIND video DIRECTION encrypt OUTPUT_DIRECTORY out SOURCES ${ASSETS}/hero.png",
             "KIND is video, not image or audio"),
            ("unknown-direction", "KIND image DIRECTION copy OUTPUT_DIRECTORY out SOURCES ${ASSETS}/hero.png",
             "DIRECTION is copy, not encrypt or decrypt"),
            ("no-sources", "KIND image DIRECTION encrypt OUTPUT_DIRECTORY out", "SOURCES is missing"),
            ("folder-in-extension",
             "KIND image DIRECTION encrypt OUTPUT_DIRECTORY out EXTENSION a/b SOURCES ${ASSETS}/hero.png",
             "EXTENSION needs an extension without a folder separator"),
            ("same-name-twice",
             "KIND image DIRECTION encrypt OUTPUT_DIRECTORY out SOURCES ${ASSETS}/hero.png ${ASSETS}/sub/hero.png",
             "would be written from both"),
            ("premultiply-on-decrypt",
             "KIND image DIRECTION decrypt OUTPUT_DIRECTORY out EXTENSION png PREMULTIPLY SOURCES ${ASSETS}/logo.dat",
             "PREMULTIPLY goes with DIRECTION encrypt"),
            ("unpremultiply-on-encrypt",
             "KIND image DIRECTION encrypt OUTPUT_DIRECTORY out UNPREMULTIPLY SOURCES ${ASSETS}/hero.png",
             "UNPREMULTIPLY goes with DIRECTION decrypt"),
            ("flip-audio", "KIND audio DIRECTION encrypt OUTPUT_DIRECTORY out FLIP_Y SOURCES ${ASSETS}/theme.wav",
             "FLIP_Y, PREMULTIPLY and UNPREMULTIPLY go with KIND image"),
            ("quality-out-of-range",
             "KIND image DIRECTION decrypt OUTPUT_DIRECTORY out EXTENSION webp QUALITY 101 SOURCES ${ASSETS}/logo.dat",
             "QUALITY is '101', not a whole number from 1 to 100"),
            ("quality-on-png",
             "KIND image DIRECTION decrypt OUTPUT_DIRECTORY out EXTENSION png QUALITY 80 SOURCES ${ASSETS}/logo.dat",
             "QUALITY goes with KIND image DIRECTION decrypt and EXTENSION webp or jpg"),
            ("effort-out-of-range",
             "KIND image DIRECTION decrypt OUTPUT_DIRECTORY out EXTENSION webp EFFORT 10 SOURCES ${ASSETS}/logo.dat",
             "EFFORT is '10', not a whole number from 0 to 9"),
            ("effort-on-jpg",
             "KIND image DIRECTION decrypt OUTPUT_DIRECTORY out EXTENSION jpg EFFORT 3 SOURCES ${ASSETS}/logo.dat",
             "EFFORT goes with KIND image DIRECTION decrypt and EXTENSION webp, without QUALITY"),
            ("effort-with-quality",
             "KIND image DIRECTION decrypt OUTPUT_DIRECTORY out EXTENSION webp QUALITY 80 EFFORT 3 SOURCES ${ASSETS}/logo.dat",
             "EFFORT goes with KIND image DIRECTION decrypt and EXTENSION webp, without QUALITY"),
            ("onto-itself",
             "KIND image DIRECTION decrypt OUTPUT_DIRECTORY ${ASSETS} EXTENSION dat SOURCES ${ASSETS}/logo.dat",
             "would be written over itself"),
        ]
        for name, arguments, message in cases:
            with self.subTest(name):
                folder = self.write_project(name, "find_package(OrvantisKelmrane 1.0 REQUIRED)\n"
                                            f"orvantis_kelmrane_add_data_files(TARGET assets {arguments})\n")
                result = self.configure(folder, os.path.join(folder, "build"), self.prefix)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn(message, " ".join(result.stderr.split()))

    def test_two_calls_writing_one_file_stop_the_configure(self):
        folder = self.write_project("clash-across-calls", """find_package(OrvantisKelmrane 1.0 REQUIRED)
orvantis_kelmrane_add_data_files(TARGET textures KIND image DIRECTION encrypt OUTPUT_DIRECTORY out
  SOURCES ${ASSETS}/hero.png)
orvantis_kelmrane_add_data_files(TARGET sounds KIND audio DIRECTION encrypt OUTPUT_DIRECTORY out
  SOURCES ${ASSETS}/hero.wav)
""")
        result = self.configure(folder, os.path.join(folder, "build"), self.prefix)
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn("would be written from both", " ".join(result.stderr.split()))


if __name__ == "__main__":
    unittest.main()
