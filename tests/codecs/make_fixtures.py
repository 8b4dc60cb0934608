#!/usr/bin/env python3
"""Writes the decoder tests' image files into a folder as <name>.image, each beside
<name>.expected: the data file Image to Data must write for it (width, height, RGBA rows), from
Pillow's decode where Pillow reads the format, else from the pixels the file was made of. An empty
file "complete" marks a finished folder. The subfolder "refused" holds damaged files and files
whose header claims a large image over a few bytes, <name>.image each, that must be refused.

    make_fixtures.py FOLDER
"""
import math
import os
import random
import struct
import subprocess
import sys
import zlib

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tiff_layout import with_data_last  # noqa: E402  (tests/support, shared with the converter's tests)

W, H = 37, 23


def pattern(mode="RGBA"):
    """Gradients and a checker, with every kind of alpha: 0 (colour kept), partial and 255."""
    im = Image.new("RGBA", (W, H))
    px = im.load()
    for y in range(H):
        for x in range(W):
            a = 0 if (x + y) % 7 == 0 else (255 if (x * y) % 3 else (x * 13 + y * 5) % 256)
            px[x, y] = ((x * 7 + y * 3) % 256, (y * 11) % 256, ((x ^ y) * 9) % 256, a)
    return im if mode == "RGBA" else im.convert(mode)


def data_file(width, height, rgba):
    return struct.pack("<II", width, height) + bytes(rgba)


def pillow_expected(path, top_bits=False):
    with Image.open(path) as im:
        # Loaded first: Pillow applies a TIFF's orientation tag as it loads, swapping the sides.
        im.load()
        if im.mode in ("I", "I;16", "I;16B"):
            # 16-bit grey: Image to Data keeps the top 8 bits of each sample.
            grey = [v >> 8 for v in im.getdata()]
            rgba = bytearray()
            for v in grey:
                rgba += bytes((v, v, v, 255))
            return data_file(im.width, im.height, rgba)
        rgba = im.convert("RGBA")
        return data_file(rgba.width, rgba.height, rgba.tobytes())


def magick(folder, name, source_mode, arguments, target):
    source = os.path.join(folder, name + ".source.png")
    pattern(source_mode).save(source)
    subprocess.run(["convert", source] + arguments + [target], check=True)
    os.remove(source)


# --- Pillow and ImageMagick writers ------------------------------------------------------------

def pillow_cases(folder):
    out = {}

    def save(name, im, ext, **options):
        path = os.path.join(folder, name + "." + ext)
        im.save(path, **options)
        out[name] = path

    save("png_rgba", pattern(), "png")
    save("png_rgb", pattern("RGB"), "png")
    save("png_gray", pattern("L"), "png")
    save("png_gray_alpha", pattern("LA"), "png")
    palette = pattern("RGB").quantize(16)
    save("png_palette_trns", palette, "png", transparency=bytes(range(0, 256, 16)))
    save("png_gray_trns", pattern("L"), "png", transparency=77)
    # The colour of pixel (1, 1): a colour key, not an alpha channel.
    save("png_rgb_trns", pattern("RGB"), "png", transparency=(10, 11, 0))
    grey16 = b"".join(struct.pack("<H", v * 251 + 13) for v in pattern("L").getdata())
    save("png_gray16", Image.frombytes("I;16", (W, H), grey16), "png")
    save("png_1bit", pattern("L").point(lambda v: 255 if v > 100 else 0).convert("1"), "png")
    save("jpeg_baseline", pattern("RGB"), "jpg", quality=90)
    save("jpeg_444", pattern("RGB"), "jpg", quality=95, subsampling=0)
    save("jpeg_progressive", pattern("RGB"), "jpg", progressive=True)
    save("jpeg_gray", pattern("L"), "jpg")
    save("jpeg_cmyk", pattern("CMYK"), "jpg")
    save("bmp_1bit", pattern("L").point(lambda v: 255 if v > 100 else 0).convert("1"), "bmp")
    save("bmp_8bit", pattern("RGB").quantize(200), "bmp")
    save("bmp_24bit", pattern("RGB"), "bmp")
    save("bmp_32bit", pattern(), "bmp")
    save("tga_rgb", pattern("RGB"), "tga")
    save("tga_rgba", pattern(), "tga")
    save("tga_rgba_rle", pattern(), "tga", compression="tga_rle")
    save("tga_gray", pattern("L"), "tga")
    save("tga_colour_mapped", pattern("RGB").quantize(40), "tga")
    save("tga_colour_mapped_rle", pattern("RGB").quantize(40), "tga", compression="tga_rle")
    save("webp_lossless_rgba", pattern(), "webp", lossless=True, exact=True)
    save("webp_lossless_rgb", pattern("RGB"), "webp", lossless=True)
    save("webp_lossy_rgb", pattern("RGB"), "webp", quality=80)
    save("webp_lossy_alpha", pattern(), "webp", quality=80)
    second = pattern().transpose(Image.Transpose.ROTATE_180)
    save("webp_animated_pillow", pattern(), "webp", save_all=True, append_images=[second], duration=100, lossless=True)
    for compression in ("raw", "tiff_lzw", "tiff_adobe_deflate", "packbits"):
        save("tiff_rgba_" + compression, pattern(), "tif", compression=compression)
    save("tiff_rgb_jpeg", pattern("RGB"), "tif", compression="jpeg", quality=90)
    save("tiff_rgb", pattern("RGB"), "tif")
    save("tiff_gray", pattern("L"), "tif", compression="tiff_lzw")
    save("tiff_gray_alpha", pattern("LA"), "tif", compression="tiff_adobe_deflate")
    save("tiff_palette", pattern("RGB").quantize(40), "tif")
    save("tiff_1bit", pattern("L").point(lambda v: 255 if v > 100 else 0).convert("1"), "tif")
    save("tiff_1bit_g4", pattern("L").point(lambda v: 255 if v > 100 else 0).convert("1"), "tif", compression="group4")
    save("tiff_gray16", Image.frombytes("I;16", (W, H), grey16), "tif")
    gif = pattern("RGB").quantize(64)
    save("gif_transparency", gif, "gif", transparency=5, interlace=0)
    save("gif_interlaced", gif, "gif", interlace=1)
    return out


def magick_cases(folder):
    cases = [
        ("png_rgba16", "RGBA", ["-depth", "16"], "png"),
        ("png_rgb16", "RGB", ["-depth", "16"], "png"),
        ("png_interlaced", "RGBA", ["-interlace", "PNG"], "png"),
        ("bmp_4bit", "RGB", ["-colors", "16", "-type", "palette", "-compress", "none"], "bmp3:"),
        ("bmp_rle8", "RGB", ["-colors", "200", "-type", "palette", "-compress", "RLE"], "bmp3:"),
        ("bmp_rgb565", "RGB", ["-define", "bmp:subtype=RGB565"], "bmp:"),
        ("bmp_v5_alpha", "RGBA", [], "bmp:"),
        ("psd_rgba", "RGBA", [], "psd:"),
        ("psd_rgba_raw", "RGBA", ["-compress", "none"], "psd:"),
        ("psd_rgb", "RGB", [], "psd:"),
        ("psd_gray", "L", [], "psd:"),
        ("jpeg_magick", "RGB", [], "jpg"),
        ("webp_magick_lossless", "RGBA", ["-define", "webp:lossless=true"], "webp"),
        ("tiff_magick_rgba16", "RGBA", ["-depth", "16", "-compress", "zip"], "tif"),
        ("tiff_magick_rgb16", "RGB", ["-depth", "16", "-compress", "lzw"], "tif"),
        ("tiff_magick_associated_alpha", "RGBA", ["-define", "tiff:alpha=associated"], "tif"),
        ("tiff_magick_palette", "RGB", ["-colors", "16", "-type", "palette"], "tif"),
        ("tiff_magick_big_endian", "RGBA", ["-endian", "MSB", "-depth", "16"], "tif"),
    ]
    out = {**jpeg_tool_cases(folder), **webp_tool_cases(folder), **tiff_tool_cases(folder)}
    for name, mode, arguments, ext in cases:
        if ext.endswith(":"):
            path = os.path.join(folder, name + "." + ext[:-1].rstrip("3"))
            target = ext + path
        else:
            path = os.path.join(folder, name + "." + ext)
            target = path
        magick(folder, name, mode, arguments, target)
        out[name] = path
    return out


# --- WebP files from libwebp's tools and ImageMagick --------------------------------------------

def cwebp(folder, name, source, arguments):
    path = os.path.join(folder, name + ".webp")
    subprocess.run(["cwebp", "-quiet"] + arguments + [source, "-o", path], check=True)
    return path


def webp_tool_cases(folder):
    rgba = os.path.join(folder, "webp_source.png")
    pattern().save(rgba)
    small = os.path.join(folder, "webp_small_source.png")
    pattern().crop((0, 0, 20, 10)).save(small)
    out = {
        "webp_cwebp_lossy": cwebp(folder, "webp_cwebp_lossy", rgba, ["-q", "75"]),
        "webp_cwebp_lossless_exact": cwebp(folder, "webp_cwebp_lossless_exact", rgba, ["-lossless", "-exact"]),
        "webp_cwebp_lossy_alpha_filtered": cwebp(folder, "webp_cwebp_lossy_alpha_filtered", rgba,
                                                 ["-q", "60", "-alpha_filter", "best", "-alpha_q", "50"]),
    }
    # An animation whose first frame, 20 x 10 at (4, 2), covers a part of its 37 x 23 canvas.
    first = cwebp(folder, "webp_frame_1", small, ["-lossless"])
    second = cwebp(folder, "webp_frame_2", rgba, ["-q", "70"])
    animated = os.path.join(folder, "webp_animated_offset.webp")
    subprocess.run(["webpmux", "-frame", first, "+100+4+2+0-b", "-frame", second, "+100+0+0+1", "-loop", "0",
                    "-o", animated], check=True, capture_output=True)
    out["webp_animated_offset"] = animated
    for path in (rgba, small, first, second):
        os.remove(path)
    return out


# --- TIFF files rearranged by libtiff's tools ----------------------------------------------------

def tiff_tool_cases(folder):
    source = os.path.join(folder, "tiff_source.tif")
    pattern().save(source)
    out = {}

    def tiffcp(name, arguments):
        path = os.path.join(folder, name + ".tif")
        subprocess.run(["tiffcp"] + arguments + [source, path], check=True)
        out[name] = path
        return path

    tiffcp("tiff_tiled_16", ["-t", "-w", "16", "-l", "16", "-c", "lzw"])
    tiffcp("tiff_tiled_deflate", ["-t", "-w", "32", "-l", "16", "-c", "zip"])
    tiffcp("tiff_strips_of_5_rows", ["-r", "5", "-c", "packbits"])
    # Every orientation the tag can say, on strips and on tiles.
    for orientation in range(1, 9):
        path = tiffcp("tiff_orientation_%d" % orientation, ["-r", "4"])
        subprocess.run(["tiffset", "-s", "274", str(orientation), path], check=True)
    path = tiffcp("tiff_tiled_orientation_6", ["-t", "-w", "16", "-l", "16"])
    subprocess.run(["tiffset", "-s", "274", "6", path], check=True)
    # Two images: the first is read.
    second = os.path.join(folder, "tiff_second.tif")
    pattern("RGB").transpose(Image.Transpose.ROTATE_180).save(second)
    path = os.path.join(folder, "tiff_two_images.tif")
    subprocess.run(["tiffcp", source, second, path], check=True)
    out["tiff_two_images"] = path
    os.remove(second)
    os.remove(source)
    return out


# --- ffmpeg's writers --------------------------------------------------------------------------

def ffmpeg(folder, name, source_mode, ext, arguments=()):
    source = os.path.join(folder, name + ".source.png")
    pattern(source_mode).save(source)
    path = os.path.join(folder, name + "." + ext)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source] + list(arguments) + [path], check=True)
    os.remove(source)
    return path


def ffmpeg_cases(folder):
    """QOI, which Pillow does not read: lossless, so the expected pixels are the source's."""
    out = {}
    for name, mode in (("qoi_rgba", "RGBA"), ("qoi_rgb", "RGB")):
        expected = data_file(W, H, pattern(mode).convert("RGBA").tobytes())
        out[name] = (ffmpeg(folder, name, mode, "qoi"), expected)
    return out


# --- JPEG files from libjpeg-turbo's tools, and JPEG segments rearranged -----------------------

def jpeg_segments(data):
    """(marker, start, end) of every segment after SOI; a scan's entropy-coded data, restart
    markers included, is one entry with the marker None."""
    out = []
    i = 2
    while i < len(data):
        while data[i + 1] == 0xFF:
            i += 1
        marker = data[i + 1]
        if marker == 0xD9:
            out.append((marker, i, i + 2))
            break
        end = i + 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
        out.append((marker, i, end))
        i = end
        if marker == 0xDA:
            while not (data[i] == 0xFF and data[i + 1] != 0 and not 0xD0 <= data[i + 1] <= 0xD7):
                i += 1
            out.append((None, end, i))
    return out


def first_scan(data):
    return next((start, end) for marker, start, end in jpeg_segments(data) if marker is None)


def cjpeg(folder, name, arguments, image=None):
    ppm = os.path.join(folder, name + ".ppm")
    (image or pattern("RGB")).save(ppm)
    path = os.path.join(folder, name + ".jpg")
    subprocess.run(["cjpeg"] + arguments + ["-outfile", path, ppm], check=True)
    os.remove(ppm)
    return path


def jpegtran(folder, name, source, arguments):
    path = os.path.join(folder, name + ".jpg")
    subprocess.run(["jpegtran"] + arguments + ["-outfile", path, source], check=True)
    return path


def rewrite(path, change):
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(change(data))
    return path


def with_unknown_app(data):
    """An APP9 segment (of no kind libjpeg knows) and a comment after SOI."""
    app = b"made by hand: not a known application segment".ljust(200, b"\x5a")
    comment = b"just a comment"
    return (data[:2] + b"\xFF\xE9" + struct.pack(">H", len(app) + 2) + app +
            b"\xFF\xFE" + struct.pack(">H", len(comment) + 2) + comment + data[2:])


def with_fill_bytes(data):
    """0xFF fill bytes before every marker, restart markers inside the scan included."""
    out = bytearray(data[:2])
    for marker, start, end in jpeg_segments(data):
        if marker is None:
            scan = data[start:end]
            for rst in range(0xD0, 0xD8):
                scan = scan.replace(bytes((0xFF, rst)), bytes((0xFF, 0xFF, 0xFF, rst)))
            out += scan
        else:
            out += b"\xFF\xFF\xFF" + data[start:end]
    return bytes(out)


def with_header_padding(data):
    """Zero bytes after the APP0 segment, as some cameras leave: libjpeg skips them."""
    app0 = next(end for marker, start, end in jpeg_segments(data) if marker == 0xE0)
    return data[:app0] + b"\0\0\0" + data[app0:]


def with_stray_byte_before_end(data):
    return data[:-2] + b"\0" + data[-2:]


def flat_below_top():
    """Patterned top rows over a flat grey: arithmetic coding spends no bytes on the flat part,
    so the data ends long before the image does."""
    im = Image.new("RGB", (64, 512), (128, 128, 128))
    im.paste(pattern("RGB"), (0, 0))
    return im


def jpeg_tool_cases(folder):
    out = {}
    # Restart markers after every MCU: libjpeg-turbo's cjpeg writes them, Pillow cannot.
    out["jpeg_restart"] = cjpeg(folder, "jpeg_restart", ["-restart", "1B"])
    out["jpeg_cjpeg_progressive"] = cjpeg(folder, "jpeg_cjpeg_progressive", ["-progressive"])
    out["jpeg_arithmetic"] = cjpeg(folder, "jpeg_arithmetic", ["-arithmetic"])
    out["jpeg_arithmetic_progressive"] = cjpeg(folder, "jpeg_arithmetic_progressive", ["-arithmetic", "-progressive"])
    out["jpeg_arithmetic_restart"] = cjpeg(folder, "jpeg_arithmetic_restart", ["-arithmetic", "-restart", "1"])
    out["jpeg_arithmetic_flat"] = cjpeg(folder, "jpeg_arithmetic_flat", ["-arithmetic"], flat_below_top())
    baseline = cjpeg(folder, "jpeg_cjpeg_baseline", ["-quality", "85"])
    out["jpeg_jpegtran_optimized_restart"] = jpegtran(folder, "jpeg_jpegtran_optimized_restart", baseline,
                                                      ["-optimize", "-restart", "2"])
    out["jpeg_jpegtran_progressive"] = jpegtran(folder, "jpeg_jpegtran_progressive", baseline, ["-progressive"])
    out["jpeg_unknown_app"] = rewrite(jpegtran(folder, "jpeg_unknown_app", baseline, []), with_unknown_app)
    out["jpeg_fill_bytes"] = rewrite(cjpeg(folder, "jpeg_fill_bytes", ["-restart", "1"]), with_fill_bytes)
    out["jpeg_header_padding"] = rewrite(jpegtran(folder, "jpeg_header_padding", baseline, []), with_header_padding)
    out["jpeg_stray_byte_before_end"] = rewrite(jpegtran(folder, "jpeg_stray_byte_before_end", baseline, []),
                                                with_stray_byte_before_end)
    os.remove(baseline)
    return out


# --- Files to be refused -----------------------------------------------------------------------

HUGE = 30000  # 30000 x 30000 x 4 bytes is within the 32-bit limit


def garbage(count, seed):
    """Bytes that are neither 0xFF nor a marker."""
    rng = random.Random(seed)
    return bytes(rng.randrange(0, 255) for _ in range(count))


def cut_in_scan(data):
    start, end = first_scan(data)
    return data[:(start + end) // 2] + b"\xFF\xD9"


def garbage_in_scan(data):
    start, end = first_scan(data)
    middle = (start + end) // 2
    return data[:middle] + garbage(64, 1) + data[middle:]


def restart_marker_removed(data):
    start, end = first_scan(data)
    at = data.index(b"\xFF\xD2", start)
    return data[:at] + data[at + 2:]


def claiming_huge_size(data):
    """The frame header claims HUGE x HUGE; a few bytes of the scan follow, then the end marker."""
    sof = next(start for marker, start, end in jpeg_segments(data) if marker in (0xC0, 0xC1, 0xC2, 0xC9, 0xCA))
    start, end = first_scan(data)
    head = bytearray(data[:start + 8])
    struct.pack_into(">HH", head, sof + 5, HUGE, HUGE)
    return bytes(head) + b"\xFF\xD9"


def damaged_jpeg_cases(folder):
    pillow = os.path.join(folder, "pillow.jpg")
    pattern("RGB").save(pillow, quality=90)
    progressive = os.path.join(folder, "pillow_progressive.jpg")
    pattern("RGB").save(progressive, progressive=True)
    restart = cjpeg(folder, "restart", ["-restart", "1B"])
    sources = {}
    for name, path in (("baseline", pillow), ("progressive", progressive), ("restart", restart)):
        with open(path, "rb") as f:
            sources[name] = f.read()
        os.remove(path)
    baseline = sources["baseline"]
    cases = {
        "jpeg_cut_in_scan_end_appended": cut_in_scan(baseline),
        "jpeg_progressive_cut_end_appended": cut_in_scan(sources["progressive"]),
        "jpeg_restart_cut_end_appended": cut_in_scan(sources["restart"]),
        "jpeg_cut_in_scan": cut_in_scan(baseline)[:-2],
        "jpeg_end_marker_missing": baseline[:-2],
        "jpeg_garbage_in_scan": garbage_in_scan(baseline),
        "jpeg_progressive_garbage_in_scan": garbage_in_scan(sources["progressive"]),
        "jpeg_garbage_in_restart_interval": garbage_in_scan(sources["restart"]),
        "jpeg_restart_marker_removed": restart_marker_removed(sources["restart"]),
        "jpeg_huge_baseline": claiming_huge_size(baseline),
        "jpeg_huge_progressive": claiming_huge_size(sources["progressive"]),
        "jpeg_huge_restart": claiming_huge_size(sources["restart"]),
    }
    return cases


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def huge_header_cases():
    """Each format's header claiming HUGE x HUGE pixels, over a body of a few bytes."""
    few = bytes(range(1, 17))
    bmp_info = struct.pack("<IiiHHIIiiII", 40, HUGE, HUGE, 1, 24, 0, 0, 2835, 2835, 0, 0)
    bmp_rle_info = struct.pack("<IiiHHIIiiII", 40, HUGE, HUGE, 1, 8, 1, 0, 2835, 2835, 2, 0)
    rle_palette = b"\0\0\0\0\xFF\xFF\xFF\0"
    # Two runs of 255 pixels, and no end of bitmap.
    rle_codes = b"\xFF\x01\xFF\x00"

    def bmp(info, body):
        offset = 14 + len(info)
        return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + body

    gif_screen = b"GIF89a" + struct.pack("<HHBBB", HUGE, HUGE, 0x80, 0, 0) + b"\0\0\0\xFF\xFF\xFF"
    gif_frame = b"," + struct.pack("<HHHHB", 0, 0, HUGE, HUGE, 0) + b"\x02\x04\x84\x8F\xA9\x05\x00;"

    def psd(compression, body):
        header = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, HUGE, HUGE, 8, 3)
        return header + struct.pack(">III", 0, 0, 0) + struct.pack(">H", compression) + body

    def tga(image_type):
        return struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, HUGE, HUGE, 32, 8) + few

    pic_header = struct.pack(">I", 0x5380F634) + struct.pack(">f", 3.71) + b"made by hand".ljust(80, b"\0")
    pic_header += b"PICT" + struct.pack(">HHfhh", HUGE, HUGE, 1.0, 3, 0) + bytes((0, 8, 2, 0xF0))
    # VP8L: signature 0x2F, then 14 bits of width - 1, 14 of height - 1, alpha, version 0.
    vp8l = b"\x2F" + struct.pack("<I", (HUGE // 2 - 1) | (HUGE // 2 - 1) << 14 | 1 << 28) + few
    qoi_head = b"qoif" + struct.pack(">II", HUGE, HUGE) + bytes((4, 0))
    return {
        "webp_huge": b"RIFF" + struct.pack("<I", 4 + 8 + len(vp8l)) + b"WEBP" + b"VP8L" +
                     struct.pack("<I", len(vp8l)) + vp8l,
        "tiff_huge": tiff_claiming(HUGE, HUGE, False),
        "tiff_tiled_huge": tiff_claiming(HUGE, HUGE, True),
        "qoi_huge": qoi_head + b"\xFE\x01\x02\x03" + b"\xFD" * 12 + bytes(7) + b"\x01",
        "png_huge": b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", HUGE, HUGE, 8, 6, 0, 0, 0)) +
                    png_chunk(b"IDAT", zlib.compress(bytes(64))) + png_chunk(b"IEND", b""),
        "bmp_huge": bmp(bmp_info, few),
        "bmp_rle8_huge": bmp(bmp_rle_info + rle_palette, rle_codes),
        "pnm_p6_huge": b"P6\n%d %d\n255\n" % (HUGE, HUGE) + few,
        "pnm_p3_huge": b"P3\n%d %d\n255\n" % (HUGE, HUGE) + b"1 2 3 4 5 6\n",
        "hdr_huge": b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (HUGE, HUGE) +
                    bytes((2, 2, HUGE >> 8, HUGE & 255)) + few,
        "gif_huge": gif_screen + gif_frame,
        "psd_raw_huge": psd(0, few),
        "psd_packbits_huge": psd(1, few),
        "tga_huge": tga(2),
        "tga_rle_huge": tga(10),
        "pic_huge": pic_header + few,
    }


def damaged_qoi_cases(folder):
    qoi = ffmpeg(folder, "qoi", "RGBA", "qoi")
    with open(qoi, "rb") as f:
        data = f.read()
    os.remove(qoi)
    body = data[14:-8]
    return {
        # The reference decoder repeats the last pixel to the end of a file cut short.
        "qoi_cut_in_chunks": data[:14 + len(body) // 2] + bytes(7) + b"\x01",
        "qoi_end_marker_missing": data[:-8],
        "qoi_end_marker_wrong": data[:-1] + b"\x02",
        "qoi_five_channels": data[:12] + b"\x05" + data[13:],
        "qoi_colour_space_2": data[:13] + b"\x02" + data[14:],
        "qoi_zero_width": data[:4] + bytes(4) + data[8:],
        # A run of 62 where the end marker belongs.
        "qoi_chunk_after_the_last_pixel": data[:-8] + b"\xFD" + data[-8:],
    }


def damaged_webp_cases(folder):
    cases = {}
    for kind, options in (("lossy", {"quality": 80}), ("lossless", {"lossless": True}),
                          ("animated", {"save_all": True, "append_images": [pattern()], "lossless": True})):
        path = os.path.join(folder, kind + ".webp")
        pattern().save(path, **options)
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        # The RIFF size still claims the whole file.
        cases["webp_%s_cut" % kind] = data[:len(data) * 2 // 3]
        if kind == "animated":
            # The canvas widened to 20000 in the VP8X chunk: more than any frame libwebp writes.
            cases["webp_animated_canvas_too_wide"] = data[:24] + (20000 - 1).to_bytes(3, "little") + data[27:]
    return cases


def damaged_tiff_cases(folder):
    cases = {}
    for kind, options in (("lzw", {"compression": "tiff_lzw"}), ("deflate", {"compression": "tiff_adobe_deflate"}),
                          ("raw", {}), ("jpeg", {"compression": "jpeg"})):
        path = os.path.join(folder, kind + ".tif")
        (pattern("RGB") if kind == "jpeg" else pattern()).save(path, **options)
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        # Pillow writes the directory after the strips: the strips' second half zeroed, the
        # directory kept; or the file cut in the strips, the directory lost.
        ifd = struct.unpack("<I", data[4:8])[0]
        if kind == "lzw":
            cases["tiff_lzw_strips_cut"] = data[:8] + data[8:ifd][:(ifd - 8) // 2].ljust(ifd - 8, b"\0") + data[ifd:]
        cases["tiff_%s_file_cut" % kind] = data[:ifd // 2]
    # The pixel data cut with the byte counts saying so, as a writer that stopped early but closed
    # its file leaves it: only the decoder running out of data shows it, and none of the bytes it
    # did not write may reach a data file.
    large = pattern("RGB").resize((W * 10, H * 10))
    bilevel = large.convert("L").point(lambda v: 255 if v > 100 else 0).convert("1")
    source = os.path.join(folder, "source.tif")
    # G4 and JPEG in one strip: a reader that decodes the strip whole gets it back partly filled.
    for kind, image, arguments in (("g4", bilevel, ["-c", "g4", "-r", str(H * 10)]),
                                   ("jpeg", large, ["-c", "jpeg", "-r", str(H * 10)]),
                                   ("tiled_deflate", large, ["-c", "zip", "-t", "-w", "64", "-l", "64"])):
        image.save(source)
        path = os.path.join(folder, kind + ".tif")
        subprocess.run(["tiffcp"] + arguments + [source, path], check=True)
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        for percent in (10, 50, 90):
            cases["tiff_%s_data_cut_to_%d" % (kind, percent)] = with_data_last(data, kept=percent / 100)
        if kind == "g4":
            # The one strip's tags claiming a hundred times the rows its codes hold.
            cases["tiff_g4_claims_100_times_its_rows"] = with_data_last(data, {257: H * 1000, 278: H * 1000})
    # A 16 x 16 JPEG strip whose frame header, like the tags, claims 16384 x 16384.
    pattern("RGB").crop((0, 0, 16, 16)).save(source)
    subprocess.run(["tiffcp", "-c", "jpeg", "-r", "16", source, source + ".jpeg"], check=True)
    with open(source + ".jpeg", "rb") as f:
        data = bytearray(with_data_last(f.read(), {256: 16384, 257: 16384, 278: 16384}))
    os.remove(source + ".jpeg")
    frame = data.index(b"\xFF\xC0", 8 + 2 + 12 * struct.unpack_from("<H", data, 8)[0])
    struct.pack_into(">HH", data, frame + 5, 16384, 16384)
    cases["tiff_jpeg_frame_claims_16384"] = bytes(data)
    os.remove(source)
    return cases


def tiff_claiming(width, height, tiled):
    """A grey 8-bit TIFF claiming width x height pixels, over 16 bytes of uncompressed data."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 1)]
    if tiled:
        entries += [(322, 3, 256), (323, 3, 256), (324, 4, 8), (325, 4, 16)]
    else:
        entries += [(273, 4, 8), (278, 4, height), (279, 4, 16)]
    ifd = struct.pack("<H", len(entries)) + b"".join(struct.pack("<HHII", tag, kind, 1, value)
                                                      for tag, kind, value in sorted(entries)) + bytes(4)
    return b"II*\0" + struct.pack("<I", 24) + bytes(range(16)) + ifd


def refused_cases(folder):
    refused = os.path.join(folder, "refused")
    os.makedirs(refused, exist_ok=True)
    cases = {**damaged_jpeg_cases(refused), **huge_header_cases()}
    # Cut in the middle of its run-length packets, yet long enough for the pixels it claims.
    rle = os.path.join(refused, "rle.tga")
    pattern().save(rle, compression="tga_rle")
    with open(rle, "rb") as f:
        data = f.read()
    os.remove(rle)
    cases["tga_rle_cut"] = data[:len(data) // 2]
    cases.update(damaged_qoi_cases(refused))
    cases.update(damaged_webp_cases(refused))
    cases.update(damaged_tiff_cases(refused))
    for name, data in cases.items():
        with open(os.path.join(refused, name + ".image"), "wb") as f:
            f.write(data)


# --- Files made by hand: the expected pixels are those they were made of ----------------------

def pnm_cases(folder):
    rgb = pattern("RGB")
    grey = pattern("L")
    out = {}

    def write(name, data, expected):
        path = os.path.join(folder, name + ".pnm")
        with open(path, "wb") as f:
            f.write(data)
        out[name] = (path, expected)

    def expected_of(samples_rgb):
        rgba = bytearray()
        for r, g, b in samples_rgb:
            rgba += bytes((r, g, b, 255))
        return data_file(W, H, rgba)

    bits = [1 if v > 100 else 0 for v in grey.getdata()]
    bit_rgb = [((0, 0, 0) if b else (255, 255, 255)) for b in bits]
    rows = ["".join(str(b) for b in bits[y * W:(y + 1) * W]) for y in range(H)]
    # Plain bitmaps may run the digits together; a comment sits in the header.
    write("pnm_p1", b"P1\n# made by hand\n%d %d\n" % (W, H) + "\n".join(rows).encode() + b"\n", expected_of(bit_rgb))
    packed = bytearray()
    for y in range(H):
        for x0 in range(0, W, 8):
            byte = 0
            for i in range(8):
                if x0 + i < W and bits[y * W + x0 + i]:
                    byte |= 0x80 >> i
            packed.append(byte)
    write("pnm_p4", b"P4\n%d %d\n" % (W, H) + bytes(packed), expected_of(bit_rgb))
    g = list(grey.getdata())
    write("pnm_p2", b"P2 %d %d 255\n" % (W, H) + " ".join(map(str, g)).encode() + b"\n", expected_of([(v, v, v) for v in g]))
    write("pnm_p5", b"P5\n%d %d\n255\n" % (W, H) + bytes(g), expected_of([(v, v, v) for v in g]))
    c = list(rgb.getdata())
    write("pnm_p3", b"P3\n%d %d\n255\n" % (W, H) + "\n".join("%d %d %d" % p for p in c).encode(), expected_of(c))
    write("pnm_p6", b"P6\n%d %d\n255\n" % (W, H) + bytes(v for p in c for v in p), expected_of(c))
    # 16-bit samples with low bytes that would round the other way: only the top byte counts.
    wide = [tuple(v * 256 + (200 if v % 2 else 17) for v in p) for p in c]
    write("pnm_p6_16bit", b"P6\n%d %d\n65535\n" % (W, H) + b"".join(struct.pack(">HHH", *p) for p in wide),
          expected_of([tuple(v >> 8 for v in p) for p in wide]))
    write("pnm_p5_16bit", b"P5\n%d %d\n65535\n" % (W, H) + b"".join(struct.pack(">H", p[0]) for p in wide),
          expected_of([(p[0] >> 8,) * 3 for p in wide]))
    # Other maxvals scale as Pillow does.
    small = [tuple(v * 15 // 255 for v in p) for p in c]
    write("pnm_p6_maxval15", b"P6\n%d %d\n15\n" % (W, H) + bytes(v for p in small for v in p), None)
    return out


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def rgbe_to_8bit(m, e):
    """stb_image's mapping, in its single precision: (m * 2^(e - 136)) ^ (1 / 2.2) * 255 + 0.5."""
    if e == 0:
        return 0
    linear = f32(m * f32(math.ldexp(1.0, e - 136)))
    z = f32(f32(f32(math.pow(linear, f32(1.0 / 2.2))) * 255) + 0.5)
    return int(min(max(z, 0), 255))


def hdr_cases(folder):
    out = {}
    width, height = 40, 5  # wide enough for run-length scanlines
    pixels = [[((x * 5 + y) % 256, (x * 3) % 256, (255 - x * 6) % 256, 120 + (x + y) % 20 if x != 3 else 0)
               for x in range(width)] for y in range(height)]
    expected = bytearray()
    for row in pixels:
        for r, g, b, e in row:
            expected += bytes((rgbe_to_8bit(r, e), rgbe_to_8bit(g, e), rgbe_to_8bit(b, e), 255))
    header = b"#?RADIANCE\n# made by hand\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (height, width)
    flat = b"".join(bytes(p) for row in pixels for p in row)

    def rle_scanline(row):
        data = bytearray((2, 2, width >> 8, width & 255))
        for component in range(4):
            values = [p[component] for p in row]
            i = 0
            while i < width:
                run = 1
                while i + run < width and run < 127 and values[i + run] == values[i]:
                    run += 1
                if run >= 3:
                    data += bytes((128 + run, values[i]))
                    i += run
                else:
                    dump = values[i:i + min(4, width - i)]
                    data += bytes((len(dump),)) + bytes(dump)
                    i += len(dump)
        return bytes(data)

    for name, body in (("hdr_flat", flat), ("hdr_rle", b"".join(rle_scanline(row) for row in pixels))):
        path = os.path.join(folder, name + ".hdr")
        with open(path, "wb") as f:
            f.write(header + body)
        out[name] = (path, data_file(width, height, expected))
    return out


def pic_cases(folder):
    """Softimage PIC: one uncompressed RGB packet, then a mixed-run alpha packet."""
    width, height = 6, 3
    pixels = [[((x * 40) % 256, (y * 90) % 256, (x * y * 30) % 256, 255 if x < 3 else 64 * y) for x in range(width)]
              for y in range(height)]
    header = struct.pack(">I", 0x5380F634) + struct.pack(">f", 3.71) + b"made by hand".ljust(80, b"\0")
    header += b"PICT" + struct.pack(">HHfhh", width, height, 1.0, 3, 0)
    # Packets: chained, size 8, type uncompressed, channels R|G|B; then last, type mixed, A.
    header += bytes((1, 8, 0, 0xE0)) + bytes((0, 8, 2, 0x10))
    body = bytearray()
    for row in pixels:
        for r, g, b, a in row:
            body += bytes((r, g, b))
        # Alpha: a literal run of 3 (count - 1 = 2), then a repeat of 3 (127 + 3).
        body += bytes((2,)) + bytes(p[3] for p in row[:3])
        body += bytes((127 + 3, row[3][3]))
    expected = bytearray(v for row in pixels for p in row for v in p)
    path = os.path.join(folder, "pic_rgba.pic")
    with open(path, "wb") as f:
        f.write(header + body)
    return {"pic_rgba": (path, data_file(width, height, expected))}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    if os.path.exists(os.path.join(folder, "complete")):
        os.remove(os.path.join(folder, "complete"))
    made = {}
    for name, path in {**pillow_cases(folder), **magick_cases(folder)}.items():
        made[name] = (path, None)
    made.update(pnm_cases(folder))
    made.update(hdr_cases(folder))
    made.update(pic_cases(folder))
    made.update(ffmpeg_cases(folder))
    refused_cases(folder)
    for name, (path, expected) in made.items():
        with open(os.path.join(folder, name + ".expected"), "wb") as f:
            f.write(expected if expected is not None else pillow_expected(path))
        os.replace(path, os.path.join(folder, name + ".image"))
    open(os.path.join(folder, "complete"), "w").close()


if __name__ == "__main__":
    main()
