"""A classic little-endian TIFF laid out again with its directory first and its strips or tiles
last, so that cutting the file cuts the pixel data and nothing else; tags may be changed on the way
(a lying size). Only the first image is kept."""

import struct

STRIP_OFFSETS, STRIP_BYTE_COUNTS = 273, 279
TILE_OFFSETS, TILE_BYTE_COUNTS = 324, 325
TYPE_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8}
FORMATS = {3: "H", 4: "I"}


def read_entries(data):
    """{tag: (type, count, value bytes)} of the first directory."""
    assert data[:4] == b"II*\0", "a classic little-endian TIFF"
    ifd = struct.unpack_from("<I", data, 4)[0]
    entries = {}
    for i in range(struct.unpack_from("<H", data, ifd)[0]):
        tag, kind, count, field = struct.unpack_from("<HHI4s", data, ifd + 2 + 12 * i)
        size = TYPE_SIZES[kind] * count
        if size > 4:
            offset = struct.unpack("<I", field)[0]
            entries[tag] = (kind, count, data[offset:offset + size])
        else:
            entries[tag] = (kind, count, field[:size])
    return entries


def values(entry):
    kind, count, raw = entry
    return list(struct.unpack("<%d%s" % (count, FORMATS[kind]), raw))


def with_data_last(data, changes=None, kept=1.0):
    """The file again, directory first; changes maps a tag to its new single LONG value. kept below
    1 keeps that fraction of the pixel data, the byte counts saying what is left (a strip or tile
    past the cut keeps none), as a writer that stopped early but closed its file would leave it."""
    entries = read_entries(data)
    offsets_tag, counts_tag = (TILE_OFFSETS, TILE_BYTE_COUNTS) if TILE_OFFSETS in entries else \
        (STRIP_OFFSETS, STRIP_BYTE_COUNTS)
    chunks = [data[o:o + c] for o, c in zip(values(entries[offsets_tag]), values(entries[counts_tag]))]
    left = int(sum(map(len, chunks)) * kept)
    for i, chunk in enumerate(chunks):
        chunks[i] = chunk[:left]
        left -= len(chunks[i])
    for tag, value in (changes or {}).items():
        entries[tag] = (4, 1, struct.pack("<I", value))
    entries[offsets_tag] = (4, len(chunks), bytes(4 * len(chunks)))
    entries[counts_tag] = (4, len(chunks), struct.pack("<%dI" % len(chunks), *map(len, chunks)))

    tags = sorted(entries)
    directory_end = 8 + 2 + 12 * len(tags) + 4
    # The values that do not fit in an entry follow the directory, then the pixel data.
    outside = sum((len(entries[t][2]) + 1) & ~1 for t in tags if len(entries[t][2]) > 4)
    position = directory_end + outside
    chunk_offsets = []
    for chunk in chunks:
        chunk_offsets.append(position)
        position += len(chunk)
    entries[offsets_tag] = (4, len(chunks), struct.pack("<%dI" % len(chunks), *chunk_offsets))

    directory = struct.pack("<H", len(tags))
    extra = b""
    for tag in tags:
        kind, count, raw = entries[tag]
        if len(raw) > 4:
            field = struct.pack("<I", directory_end + len(extra))
            extra += raw + bytes(len(raw) & 1)
        else:
            field = raw.ljust(4, b"\0")
        directory += struct.pack("<HHI", tag, kind, count) + field
    return b"II*\0" + struct.pack("<I", 8) + directory + bytes(4) + extra + b"".join(chunks)


def pixel_data_start(data):
    """Where with_data_last's pixel data begins."""
    entries = read_entries(data)
    tag = TILE_OFFSETS if TILE_OFFSETS in entries else STRIP_OFFSETS
    return min(values(entries[tag]))


def cut_in_pixels(data, fraction):
    """A with_data_last file ended at fraction of its pixel data."""
    start = pixel_data_start(data)
    return data[:start + int((len(data) - start) * fraction)]
