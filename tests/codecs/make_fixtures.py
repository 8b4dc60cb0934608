#!/usr/bin/env python3
"""Writes the decoder tests' image files into a folder as <name>.image, each beside
<name>.expected: the data file Image to Data must write for it (width, height, RGBA rows), from
Pillow's decode where Pillow reads the format, else from the pixels the file was made of. An empty
file "complete" marks a finished folder.

    make_fixtures.py FOLDER
"""
import math
import os
import struct
import subprocess
import sys

from PIL import Image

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
    ]
    out = {}
    # Restart markers after every MCU: libjpeg-turbo's cjpeg writes them, Pillow cannot.
    ppm = os.path.join(folder, "jpeg_restart.ppm")
    pattern("RGB").save(ppm)
    out["jpeg_restart"] = os.path.join(folder, "jpeg_restart.jpg")
    subprocess.run(["cjpeg", "-restart", "1B", "-outfile", out["jpeg_restart"], ppm], check=True)
    os.remove(ppm)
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
    for name, (path, expected) in made.items():
        with open(os.path.join(folder, name + ".expected"), "wb") as f:
            f.write(expected if expected is not None else pillow_expected(path))
        os.replace(path, os.path.join(folder, name + ".image"))
    open(os.path.join(folder, "complete"), "w").close()


if __name__ == "__main__":
    main()
