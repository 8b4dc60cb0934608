"""Small media files written and read with the standard library, so tests know every byte."""

import struct
import subprocess
import wave
import zlib


def photo_pixels(width, height):
    """RGBA bytes with a gradient, varied alpha and a few sharp edges."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            out += bytes(((x * 255) // max(width - 1, 1), (y * 255) // max(height - 1, 1),
                          (x * y * 37) % 256, 255 if (x + y) % 3 else 128))
    return bytes(out)


def write_png(path, width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def decoded_rgba(path):
    """Every pixel of an image file as RGBA bytes, decoded by ImageMagick."""
    return subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True,
                          timeout=30).stdout


def write_with_ffmpeg(path, width, height, rgba):
    """An image file written by ffmpeg from RGBA pixels, its format by the name's extension (.qoi)."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", f"{width}x{height}",
                    "-i", "-", path], input=rgba, capture_output=True, check=True, timeout=30)


def write_with_ffmpeg_lossless_webp(path, width, height, rgba):
    """A lossless WebP file, alpha included, written by ffmpeg's libwebp encoder."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", f"{width}x{height}",
                    "-i", "-", "-c:v", "libwebp", "-lossless", "1", "-pix_fmt", "bgra", path],
                   input=rgba, capture_output=True, check=True, timeout=30)


def write_with_magick_tiff(path, width, height, rgba):
    """An LZW-compressed RGBA TIFF file written by ImageMagick."""
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgba:-", "-compress", "lzw", path],
                   input=rgba, capture_output=True, check=True, timeout=30)


def decoded_rgba_by_ffmpeg(path):
    """Every pixel of an image file as RGBA bytes, decoded by ffmpeg (for what ImageMagick 6 lacks: QOI)."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
                          capture_output=True, check=True, timeout=30).stdout


def write_wav(path, rate, channels, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def write_long_sound_data(path, seconds):
    """An audio data file of a stereo tone at 44.1 kHz: encoding it as Ogg Vorbis takes seconds."""
    tone = struct.pack("<400h", *[(i * 160 - 32000) for i in range(400)])
    with open(path, "wb") as f:
        f.write(struct.pack("<II", 44100, 2) + tone * (44100 * seconds * 2 // 400))


def read_wav(path):
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        return w.getframerate(), w.getnchannels(), list(struct.unpack("<%dh" % (len(frames) // 2), frames))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write_big_png(path, side):
    """A side x side RGBA PNG made in about a second: one row pattern, Paeth-filtered so that
    decoding it takes a while."""
    row = bytes([4]) + bytes((x * 7) % 256 for x in range(side * 4))
    packer = zlib.compressobj(1)
    idat = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", idat) + chunk(b"IEND", b""))
