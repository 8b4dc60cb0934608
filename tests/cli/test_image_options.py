"""--flip-y, --premultiply and --unpremultiply, both ways, checked against Pillow:
transpose(FLIP_TOP_BOTTOM), convert("RGBa") and RGBa's convert("RGBA"); --quality against the
reference encoders' own programs, cwebp and cjpeg."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from PIL import Image

CONVERT = os.environ["OK_CONVERT"]


def every_alpha_image(width, height):
    """Every colour value against every alpha value, in rows that differ from each other."""
    data = bytearray()
    for y in range(height):
        for x in range(width):
            data += bytes(((x * 7 + y) % 256, (255 - x * 3 - y * 5) % 256, (x * y) % 256, (x + y * 11) % 256))
    return Image.frombytes("RGBA", (width, height), bytes(data))


def write_bmp(path, image):
    """A 32-bit bottom-up BMP with an alpha mask (BITMAPV4HEADER), which Pillow does not write."""
    width, height = image.size
    red, green, blue, alpha = image.split()
    pixels = Image.merge("RGBA", (blue, green, red, alpha)).transpose(Image.Transpose.FLIP_TOP_BOTTOM).tobytes()
    header = struct.pack("<IiiHHIIiiII4I", 108, width, height, 1, 32, 3, len(pixels), 2835, 2835, 0, 0,
                         0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000) + struct.pack("<I", 0x73524742) + bytes(48)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 108 + len(pixels), 0, 0, 14 + 108) + header + pixels)


def data_file(image):
    return struct.pack("<II", *image.size) + image.tobytes()


def webp_chunks(data):
    """The fourccs of a WebP file's chunks: VP8 holds lossy pixels, VP8L lossless ones."""
    chunks, at = [], 12
    while at + 8 <= len(data):
        size = struct.unpack_from("<I", data, at + 4)[0]
        chunks.append(data[at:at + 4])
        at += 8 + size + size % 2
    return chunks


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ImageOptionsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ok-image-options-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def convert(self, *args, status=0):
        result = subprocess.run([CONVERT, *args], capture_output=True, text=True, timeout=120,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, status, result.stderr)
        return result

    def test_image_to_data_as_pillow_makes_it(self):
        # 300 x 7500: 1200-byte rows, so the 2 MiB blocks hold 1747 rows and the file takes five,
        # the last one partial. BMP delivers its rows bottom up, PNG top down.
        image = every_alpha_image(300, 7500)
        flipped = image.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
        cases = [
            ([], image.tobytes()),
            (["--flip-y"], flipped.tobytes()),
            (["--premultiply"], image.convert("RGBa").tobytes()),
            (["--flip-y", "--premultiply"], flipped.convert("RGBa").tobytes()),
        ]
        image.save(self.path("source.png"))
        write_bmp(self.path("source.bmp"), image)
        for source in ["png", "bmp"]:
            for options, pixels in cases:
                with self.subTest(source=source, options=options):
                    self.convert("encrypt", "image", *options, self.path("source." + source), self.path("out.dat"))
                    written = read(self.path("out.dat"))
                    self.assertEqual(written[:8], struct.pack("<II", 300, 7500))
                    self.assertTrue(written[8:] == pixels, "the pixels differ from Pillow's")

    def test_data_to_image_as_pillow_reads_it(self):
        image = every_alpha_image(256, 3000)
        with open(self.path("in.dat"), "wb") as f:
            f.write(data_file(image))
        as_premultiplied = Image.frombytes("RGBa", image.size, image.tobytes())
        cases = [
            ([], image.tobytes()),
            (["--flip-y"], image.transpose(Image.Transpose.FLIP_TOP_BOTTOM).tobytes()),
            (["--unpremultiply"], as_premultiplied.convert("RGBA").tobytes()),
            (["--unpremultiply", "--flip-y"],
             as_premultiplied.convert("RGBA").transpose(Image.Transpose.FLIP_TOP_BOTTOM).tobytes()),
        ]
        for options, pixels in cases:
            with self.subTest(options=options):
                self.convert("decrypt", "image", *options, self.path("in.dat"), self.path("out.png"))
                with Image.open(self.path("out.png")) as written:
                    self.assertEqual((written.mode, written.size), ("RGBA", image.size))
                    self.assertTrue(written.tobytes() == pixels, "the pixels differ from Pillow's")

    def test_a_flipped_file_cut_short_lacks_its_top_rows(self):
        # The file holds the bottom row first: what is cut off is the top of the image.
        image = every_alpha_image(5, 4)
        flipped = image.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
        with open(self.path("cut.dat"), "wb") as f:
            f.write(data_file(flipped)[:8 + 5 * 4 * 2 + 6])
        self.convert("decrypt", "image", "--flip-y", self.path("cut.dat"), self.path("out.png"))
        with Image.open(self.path("out.png")) as written:
            pixels = written.tobytes()
        row = 5 * 4
        top_down = image.tobytes()
        expected = bytes(row) + top_down[row:row + 6] + bytes(row - 6) + top_down[2 * row:]
        self.assertEqual(pixels, expected)

    def test_flipped_both_ways_comes_back_as_it_was(self):
        image = every_alpha_image(33, 17)
        image.save(self.path("a.png"))
        self.convert("encrypt", "image", "--flip-y", self.path("a.png"), self.path("a.dat"))
        self.convert("decrypt", "image", "--flip-y", self.path("a.dat"), self.path("b.png"))
        with Image.open(self.path("b.png")) as back:
            self.assertEqual(back.tobytes(), image.tobytes())

    def test_quality_writes_what_the_reference_encoders_write(self):
        # Smooth colour and alpha, as lossy formats are for; cwebp and cjpeg get the same pixels.
        image = Image.linear_gradient("L").resize((300, 200))
        image = Image.merge("RGBA", (image, image.transpose(Image.Transpose.ROTATE_180),
                                     image.transpose(Image.Transpose.FLIP_LEFT_RIGHT), image.point(lambda v: 255 - v // 2)))
        with open(self.path("in.dat"), "wb") as f:
            f.write(data_file(image))
        image.save(self.path("in.png"))
        image.convert("RGB").save(self.path("in.ppm"))
        for quality in ["1", "60", "100"]:
            with self.subTest(quality=quality):
                self.convert("decrypt", "image", "--quality", quality, self.path("in.dat"), self.path("out.webp"))
                subprocess.run(["cwebp", "-quiet", "-q", quality, "-exact", self.path("in.png"), "-o",
                                self.path("cwebp.webp")], check=True)
                self.assertEqual(read(self.path("out.webp")), read(self.path("cwebp.webp")))
                self.assertEqual(webp_chunks(read(self.path("out.webp"))), [b"VP8X", b"ALPH", b"VP8 "])
                self.convert("decrypt", "image", "--quality", quality, self.path("in.dat"), self.path("out.JPG"))
                # Baseline: 8-bit tables even at the lowest qualities, as every JPEG reader takes.
                cjpeg = subprocess.run(["cjpeg", "-quality", quality, "-sample", "1x1", "-baseline", self.path("in.ppm")],
                                       check=True, capture_output=True).stdout
                self.assertEqual(read(self.path("out.JPG")), cjpeg)
        # Without --quality a WebP stays lossless: the data file comes back exactly.
        self.convert("decrypt", "image", self.path("in.dat"), self.path("lossless.webp"))
        self.assertEqual(webp_chunks(read(self.path("lossless.webp"))), [b"VP8L"])
        self.convert("encrypt", "image", self.path("lossless.webp"), self.path("back.dat"))
        self.assertEqual(read(self.path("back.dat")), read(self.path("in.dat")))

    def test_effort_writes_what_cwebp_writes_at_that_level(self):
        # Grain over soft fields, where the levels differ; cwebp gets the same pixels.
        image = Image.effect_noise((160, 120), 40).convert("L")
        image = Image.merge("RGBA", (image, Image.linear_gradient("L").resize((160, 120)),
                                     image.transpose(Image.Transpose.FLIP_LEFT_RIGHT), image.point(lambda v: v | 128)))
        with open(self.path("in.dat"), "wb") as f:
            f.write(data_file(image))
        image.save(self.path("in.png"))
        sizes = {}
        for effort in ["0", "3", "6", "9", None]:
            with self.subTest(effort=effort):
                options = ["--effort", effort] if effort else []
                self.convert("decrypt", "image", *options, self.path("in.dat"), self.path("out.webp"))
                subprocess.run(["cwebp", "-quiet", "-lossless", "-z", effort or "3", "-exact", self.path("in.png"),
                                "-o", self.path("cwebp.webp")], check=True)
                self.assertEqual(read(self.path("out.webp")), read(self.path("cwebp.webp")))
                self.convert("encrypt", "image", self.path("out.webp"), self.path("back.dat"))
                self.assertEqual(read(self.path("back.dat")), read(self.path("in.dat")))
                sizes[effort] = os.path.getsize(self.path("out.webp"))
        self.assertGreater(sizes["0"], sizes[None], "the fastest level is the larger file")

    def test_options_that_do_not_fit_the_conversion_are_usage_errors(self):
        cases = [
            (["encrypt", "audio", "--flip-y", "a.wav", "a.dat"], "go with image"),
            (["decrypt", "image", "--premultiply", "a.dat", "a.png"], "--premultiply goes with encrypt"),
            (["encrypt", "image", "--unpremultiply", "a.png", "a.dat"], "--unpremultiply goes with decrypt"),
            (["info", "--flip-y", "a.png"], "info converts nothing"),
            (["info", "--quality", "50", "a.png"], "info converts nothing"),
            (["decrypt", "image", "--quality", "50", "a.dat", "a.png"], "--quality goes with a .webp or .jpg target"),
            (["decrypt", "image", "--quality", "50", "--out-dir", "o", "--ext", "tif", "a.dat"],
             "--quality goes with a .webp or .jpg target"),
            (["encrypt", "image", "--quality", "50", "a.png", "a.dat"], "--quality goes with decrypt image"),
            (["decrypt", "audio", "--quality", "50", "a.dat", "a.ogg"], "--quality goes with decrypt image"),
            (["info", "--effort", "3", "a.png"], "info converts nothing"),
            (["decrypt", "image", "--effort", "3", "a.dat", "a.jpg"], "--effort goes with a .webp target"),
            (["decrypt", "image", "--effort", "3", "--out-dir", "o", "--ext", "tif", "a.dat"],
             "--effort goes with a .webp target"),
            (["decrypt", "image", "--effort", "3", "--quality", "80", "a.dat", "a.webp"],
             "--effort goes with lossless WebP, not with --quality"),
            (["encrypt", "image", "--effort", "3", "a.png", "a.dat"], "--effort goes with decrypt image"),
        ] + [(["decrypt", "image", "--quality", value, "a.dat", "a.webp"], "--quality needs a whole number from 1 to 100")
             for value in ["0", "101", "-5", "7.5", "high", ""]
        ] + [(["decrypt", "image", "--effort", value, "a.dat", "a.webp"], "--effort needs a whole number from 0 to 9")
             for value in ["10", "-1", "2.5", "max", ""]]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertIn(message, self.convert(*args, status=2).stderr)


if __name__ == "__main__":
    unittest.main()
