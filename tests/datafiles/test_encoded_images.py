"""The PNG, JPEG, WebP and TIFF files Data to Image writes, read back by Pillow: an independent decoder;
and the lossless ones no more than a tenth larger than what the formats' own tools write by default."""

import math
import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest

from PIL import Image, JpegImagePlugin

CONVERT = os.environ["OK_CONVERT"]

# The quantization tables of the JPEG standard's example (Annex K), in natural order.
LUMINANCE = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
]
CHROMINANCE = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
] + [99] * 32


def scaled(table, quality):
    """The table the IJG library makes for a quality setting."""
    scale = 5000 // quality if quality < 50 else 200 - quality * 2
    return [min(max((q * scale + 50) // 100, 1), 255) for q in table]


def photo_like(width, height, seed):
    """Soft colour fields under a grain, with alpha from clear to opaque."""
    rng = random.Random(seed)
    out = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(3):
                v = 128 + 70 * math.sin(x * (0.02 + 0.01 * c) + y * 0.03) + 30 * math.cos(y * 0.05 - x * 0.01 * c)
                out.append(max(0, min(255, int(v + rng.uniform(-4, 4)))))
            out.append((x * 3 + y) % 256)
    return bytes(out)


def drawn(width, height):
    """Flat shapes, hard edges and a soft shadow, as game art has, with clear pixels around them."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            inside = (x - width // 3) ** 2 + (y - height // 2) ** 2 < (height // 3) ** 2
            box = width // 2 < x < width - 10 and 20 < y < height // 2
            shade = max(0, 255 - abs(x - y) * 2)
            if inside:
                out += bytes((200, 40 + y % 64, 30, 255))
            elif box:
                out += bytes((20, 60, 180 + x % 32, 255))
            else:
                out += bytes((shade, shade, shade, shade // 2))
    return bytes(out)


class EncodedImagesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ok-encoded-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def decrypt(self, width, height, rgba, name):
        source = os.path.join(self.dir, "image.dat")
        with open(source, "wb") as f:
            f.write(struct.pack("<II", width, height) + rgba)
        target = os.path.join(self.dir, name)
        result = subprocess.run([CONVERT, "decrypt", "image", source, target], capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        return target

    def test_png_is_8_bit_rgba_not_interlaced_and_exact(self):
        for width, height in ((1, 1), (301, 199)):
            with self.subTest(size=(width, height)):
                rgba = photo_like(width, height, width)
                path = self.decrypt(width, height, rgba, "out.png")
                with open(path, "rb") as f:
                    head = f.read(33)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(head[12:16], b"IHDR")
                w, h, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", head[16:29])
                self.assertEqual((w, h, depth, colour, compression, filtering, interlace), (width, height, 8, 6, 0, 0, 0))
                with Image.open(path) as image:
                    self.assertEqual(image.format, "PNG")
                    self.assertEqual(image.mode, "RGBA")
                    self.assertEqual(image.size, (width, height))
                    self.assertTrue(image.tobytes() == rgba, "the pixels differ")

    def test_webp_is_lossless_and_exact_under_clear_pixels_too(self):
        for width, height, name in ((1, 1, "out.webp"), (301, 199, "out.WebP"), (16383, 2, "widest.webp")):
            with self.subTest(size=(width, height)):
                rgba = photo_like(width, height, width)
                self.assertIn(0, rgba[3::4])
                path = self.decrypt(width, height, rgba, name)
                with open(path, "rb") as f:
                    head = f.read(16)
                self.assertEqual((head[:4], head[8:16]), (b"RIFF", b"WEBPVP8L"))
                with Image.open(path) as image:
                    self.assertEqual(image.format, "WEBP")
                    self.assertEqual(image.size, (width, height))
                    self.assertTrue(image.convert("RGBA").tobytes() == rgba, "the pixels differ")

    def test_tiff_is_rgba_deflate_and_exact(self):
        for width, height, name in ((1, 1, "out.tif"), (301, 199, "out.TIFF"), (2000, 700, "blocks.tiff")):
            with self.subTest(size=(width, height)):
                rgba = photo_like(width, height, width)
                path = self.decrypt(width, height, rgba, name)
                with Image.open(path) as image:
                    self.assertEqual(image.format, "TIFF")
                    self.assertEqual(image.mode, "RGBA")
                    self.assertEqual(image.size, (width, height))
                    self.assertEqual(image.info["compression"], "tiff_adobe_deflate")
                    self.assertEqual(image.tag_v2[338], (2,), "unassociated alpha")
                    self.assertTrue(image.tobytes() == rgba, "the pixels differ")
                # tiffinfo, libtiff's own tool, finds nothing to warn about.
                info = subprocess.run(["tiffinfo", path], capture_output=True, text=True, check=True)
                self.assertEqual(info.stderr, "")

    def assert_within_a_tenth(self, ours, peer):
        self.assertLessEqual(os.path.getsize(ours), os.path.getsize(peer) * 1.10,
                             f"{os.path.getsize(ours)} bytes against the peer's {os.path.getsize(peer)}")

    def test_lossless_webp_is_within_a_tenth_of_cwebps_default_keeping_every_colour(self):
        for name, width, height, rgba in (("photo", 512, 384, photo_like(512, 384, 5)), ("drawn", 400, 300, drawn(400, 300))):
            with self.subTest(name):
                ours = self.decrypt(width, height, rgba, name + ".webp")
                png = os.path.join(self.dir, name + ".png")
                Image.frombytes("RGBA", (width, height), rgba).save(png)
                peer = os.path.join(self.dir, name + "-cwebp.webp")
                # -exact: cwebp's default would blank the colours under clear pixels, which ours keep.
                subprocess.run(["cwebp", "-quiet", "-lossless", "-exact", png, "-o", peer], check=True)
                self.assert_within_a_tenth(ours, peer)

    def test_tiff_is_within_a_tenth_of_libtiffs_default_deflate(self):
        # tiffcp rewrites our file with libtiff's default Deflate level and the same predictor.
        for name, width, height, rgba in (("photo", 512, 384, photo_like(512, 384, 5)), ("drawn", 400, 300, drawn(400, 300))):
            with self.subTest(name):
                ours = self.decrypt(width, height, rgba, name + ".tif")
                peer = os.path.join(self.dir, name + "-tiffcp.tif")
                subprocess.run(["tiffcp", "-c", "zip:p2", ours, peer], check=True)
                self.assert_within_a_tenth(ours, peer)

    def test_jpeg_has_quality_90_no_subsampling_and_close_pixels(self):
        width, height = 120, 80
        rgba = photo_like(width, height, 3)
        path = self.decrypt(width, height, rgba, "out.JPEG")
        with Image.open(path) as image:
            self.assertEqual(image.format, "JPEG")
            self.assertEqual(image.mode, "RGB")
            self.assertEqual(image.size, (width, height))
            self.assertEqual(JpegImagePlugin.get_sampling(image), 0, "4:4:4")
            self.assertEqual(list(image.quantization[0]), scaled(LUMINANCE, 90))
            self.assertEqual(list(image.quantization[1]), scaled(CHROMINANCE, 90))
            decoded = image.tobytes()
        # Alpha is dropped, not blended: even clear pixels keep their colour.
        source = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
        errors = [abs(a - b) for a, b in zip(decoded, source)]
        self.assertLess(sum(errors) / len(errors), 3.0)
        self.assertLess(max(errors), 48)


if __name__ == "__main__":
    unittest.main()
