"""orvantis-kelmrane-convert on damaged and hostile image files made by other writers (Pillow,
libtiff's tiffcp, libwebp's cwebp): what each ends in, what it leaves, how long it takes and how
much memory it takes at its peak."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from PIL import Image, ImageDraw

from tiff_layout import cut_in_pixels, pixel_data_start, with_data_last

CONVERT = os.environ["OK_CONVERT"]
# A sanitized converter's peak memory is mostly the sanitizer's: only its results are checked.
SANITIZED = os.environ.get("OK_SANITIZED") == "1"
REFUSED = "File Not Exist (or) File Type is Not Supported as Image File Type!!"
# A hostile file ends as soon as the row where its data runs out is decoded: well inside this.
LONGEST_SECONDS = 10
MIB = 1024 * 1024
IMAGE_WIDTH, IMAGE_LENGTH, ROWS_PER_STRIP = 256, 257, 278


def drawing(mode, width, height):
    """Lines and boxes: something for every codec to work on, made fast."""
    image = Image.new(mode, (width, height), "white")
    draw = ImageDraw.Draw(image)
    for i in range(0, max(width, height), 23):
        draw.line((i, 0, width - i // 2, height), fill="black" if mode == "1" else (i % 256, 90, 200), width=3)
        draw.rectangle((i // 3, i // 4, i // 3 + 9, i // 4 + 5), outline="black" if mode == "1" else "red")
    return image


class DamagedImagesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ok-damaged-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def tiffcp(self, image, arguments, **save_options):
        """image saved by Pillow, rewritten by tiffcp with arguments, as it comes."""
        image.save(self.path("pillow.tif"), **save_options)
        subprocess.run(["tiffcp", *arguments, self.path("pillow.tif"), self.path("tiffcp.tif")], check=True)
        with open(self.path("tiffcp.tif"), "rb") as f:
            data = f.read()
        os.remove(self.path("pillow.tif"))
        os.remove(self.path("tiffcp.tif"))
        return data

    def assertPeakBelow(self, peak, bound):
        if not SANITIZED:
            self.assertLess(peak, bound)

    def measured(self, *args):
        """The converter's exit status, standard error, seconds and peak resident memory in bytes."""
        with open(self.path("stderr"), "w+b") as stderr:
            started = time.monotonic()
            process = subprocess.Popen([CONVERT, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=stderr)
            _, status, usage = os.wait4(process.pid, 0)
            seconds = time.monotonic() - started
            process.returncode = os.waitstatus_to_exitcode(status)
            stderr.seek(0)
            text = stderr.read().decode()
        os.remove(self.path("stderr"))
        return process.returncode, text, seconds, usage.ru_maxrss * 1024

    def tiff_cases(self):
        """name -> (file, (width, height) it converts to or None when refused)."""
        fax = self.tiffcp(drawing("1", 1728, 2200), ["-c", "g4", "-r", "2200"], compression="group4")
        jpeg = self.tiffcp(drawing("RGB", 400, 300), ["-c", "jpeg", "-r", "300"], compression="jpeg")
        tiles = self.tiffcp(drawing("RGB", 400, 300), ["-c", "zip", "-t", "-w", "64", "-l", "64"])
        strips = self.tiffcp(drawing("RGB", 400, 300), ["-c", "lzw", "-r", "16"])
        cases = {}
        for kind, data, size in (("g4", fax, (1728, 2200)), ("jpeg", jpeg, (400, 300)), ("tiles", tiles, (400, 300)),
                                 ("strips", strips, (400, 300))):
            cases[kind + "_whole"] = (with_data_last(data), size)
            for percent in (10, 50, 90):
                # The file cut short; or its data cut with the byte counts saying so, which only the
                # decoder running out of data shows.
                cases["%s_file_cut_at_%d" % (kind, percent)] = (cut_in_pixels(with_data_last(data), percent / 100), None)
                cases["%s_data_cut_to_%d" % (kind, percent)] = (with_data_last(data, kept=percent / 100), None)

        # One strip of 800 rows of a 16000-pixel fax line, its tags claiming 16000 rows (and 32000
        # x 32000): libtiff's G4 decoder runs out of codes at row 800.
        for side in (16000, 32000):
            page = self.tiffcp(drawing("1", side, 800), ["-c", "g4", "-r", "800"], compression="group4")
            cases["g4_%d_claimed_over_800_rows" % side] = (
                with_data_last(page, {IMAGE_WIDTH: side, IMAGE_LENGTH: side, ROWS_PER_STRIP: side}), None)
        # A 16 x 16 JPEG strip whose frame header, like the tags, claims 16384 x 16384.
        small = self.tiffcp(drawing("RGB", 16, 16), ["-c", "jpeg", "-r", "16"], compression="jpeg")
        lying = bytearray(with_data_last(small, {IMAGE_WIDTH: 16384, IMAGE_LENGTH: 16384, ROWS_PER_STRIP: 16384}))
        frame = lying.index(b"\xFF\xC0", pixel_data_start(bytes(lying)))
        struct.pack_into(">HH", lying, frame + 5, 16384, 16384)
        cases["jpeg_16384_claimed_over_16_rows"] = (bytes(lying), None)
        # Valid and tiny for its size: a blank page as fax machines store it, white as zero bits,
        # one code a row.
        Image.new("1", (8000, 8000), 0).save(self.path("blank.tif"), compression="group4")
        subprocess.run(["tiffcp", "-c", "g4", "-r", "8000", self.path("blank.tif"), self.path("page.tif")], check=True)
        subprocess.run(["tiffset", "-s", "262", "0", self.path("page.tif")], check=True)
        with open(self.path("page.tif"), "rb") as f:
            blank = with_data_last(f.read())
        os.remove(self.path("blank.tif"))
        os.remove(self.path("page.tif"))
        self.assertLess(len(blank), 1500)
        cases["g4_blank_8000_page"] = (blank, (8000, 8000))
        return cases

    def test_each_damaged_tiff_is_refused_quickly_and_leaves_nothing(self):
        for name, (data, size) in self.tiff_cases().items():
            with self.subTest(name):
                folder = self.path(name)
                os.mkdir(folder)
                source, target = os.path.join(folder, "source.tif"), os.path.join(folder, "target.dat")
                with open(source, "wb") as f:
                    f.write(data)
                status, stderr, seconds, _ = self.measured("encrypt", "image", source, target)
                self.assertLess(seconds, LONGEST_SECONDS)
                info = subprocess.run([CONVERT, "info", source], capture_output=True, text=True, timeout=60)
                if size is None:
                    self.assertEqual((status, stderr), (1, "%s: %s\n" % (source, REFUSED)))
                    self.assertIn("damaged or cut short", info.stdout)
                    self.assertEqual(info.returncode, 1)
                    self.assertEqual(os.listdir(folder), ["source.tif"])
                else:
                    self.assertEqual((status, stderr), (0, ""))
                    self.assertEqual(info.returncode, 0, info.stdout)
                    width, height = size
                    self.assertEqual(os.path.getsize(target), 8 + width * height * 4)
                    with open(target, "rb") as f:
                        written = f.read()
                    self.assertEqual(written[:8], struct.pack("<II", width, height))
                    with Image.open(source) as image:
                        # Pillow reads the fax pages and JPEG strips through libtiff as well.
                        self.assertEqual(written[8:], image.convert("RGBA").tobytes())
                shutil.rmtree(folder)

    def test_an_animation_canvas_around_a_small_frame_costs_rows_not_canvases(self):
        # libwebp's one-pixel lossless still as the only frame of an animation on a 16383 x 16383
        # canvas: a valid file of under a hundred bytes for a 1 GiB data file.
        Image.new("RGBA", (1, 1), (200, 100, 50, 255)).save(self.path("pixel.png"))
        subprocess.run(["cwebp", "-quiet", "-lossless", self.path("pixel.png"), "-o", self.path("pixel.webp")],
                       check=True)
        with open(self.path("pixel.webp"), "rb") as f:
            still = f.read()

        def chunk(tag, body):
            return tag + struct.pack("<I", len(body)) + body + bytes(len(body) & 1)

        side = (16383 - 1).to_bytes(3, "little")
        canvas = bytes((0x12, 0, 0, 0)) + side + side  # animation, alpha
        frame = bytes(9) + bytes(3) + (100).to_bytes(3, "little") + bytes((0x02,)) + still[12:]  # 1 x 1 at 0, 0
        body = b"WEBP" + chunk(b"VP8X", canvas) + chunk(b"ANIM", bytes(6)) + chunk(b"ANMF", frame)
        source = self.path("canvas.webp")
        with open(source, "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
        self.assertLess(os.path.getsize(source), 100)
        checked = subprocess.run(["webpinfo", source], capture_output=True, text=True)
        self.assertIn("Canvas size 16383 x 16383", checked.stdout)
        self.assertIn("No error detected", checked.stdout)

        status, stderr, seconds, peak = self.measured("encrypt", "image", source, self.path("canvas.dat"))
        self.assertEqual((status, stderr), (0, ""))
        self.assertPeakBelow(peak, 64 * MIB)
        self.assertEqual(os.path.getsize(self.path("canvas.dat")), 8 + 16383 * 16383 * 4)
        with open(self.path("canvas.dat"), "rb") as f:
            self.assertEqual(f.read(8 + 16383 * 4 * 2), struct.pack("<II", 16383, 16383) + bytes((200, 100, 50, 255))
                             + bytes(16383 * 4 * 2 - 4))
            f.seek(-4096, os.SEEK_END)
            self.assertEqual(f.read(), bytes(4096))
        os.remove(self.path("canvas.dat"))
        status, _, _, peak = self.measured("info", source)
        self.assertEqual(status, 0)
        self.assertPeakBelow(peak, 64 * MIB)

    def test_a_tiled_tiff_costs_one_tile_not_a_band_of_them(self):
        Image.new("RGB", (1, 1), (10, 20, 30)).save(self.path("pixel.tif"))
        subprocess.run(["tiffcp", "-c", "zip", "-t", "-w", "8192", "-l", "8192", self.path("pixel.tif"),
                        self.path("tile.tif")], check=True)
        status, stderr, _, peak = self.measured("encrypt", "image", self.path("tile.tif"), self.path("tile.dat"))
        self.assertEqual((status, stderr), (0, ""))
        with open(self.path("tile.dat"), "rb") as f:
            self.assertEqual(f.read(), struct.pack("<II", 1, 1) + bytes((10, 20, 30, 255)))
        tile_bytes = 8192 * 8192 * 3
        self.assertPeakBelow(peak, tile_bytes * 1.2)


if __name__ == "__main__":
    unittest.main()
