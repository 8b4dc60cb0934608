"""The package's texts (the .deb's Description, the AppStream metainfo, the manual page) name
every format the decoder and encoder tables hold, each under what it does; and the desktop
entry validates without hints."""

import os
import re
import shutil
import subprocess
import sys
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]

# The name an encoder's extension goes by in the texts.
EXTENSION_NAMES = {".png": "PNG", ".jpg": "JPEG", ".jpeg": "JPEG", ".bmp": "BMP", ".tga": "TGA", ".qoi": "QOI",
                   ".webp": "WebP", ".tif": "TIFF", ".tiff": "TIFF", ".wav": "WAV", ".ogg": "Ogg Vorbis",
                   ".flac": "FLAC", ".opus": "Opus"}
# SFML's own sound codecs; the others register themselves in src/codecs/sound.
SFML_SOUNDS = {".wav", ".ogg", ".flac"}
REGISTERED_NAMES = {"Mp3": "MP3", "Opus": "Opus"}


def source_text(path):
    with open(os.path.join(SOURCE, path)) as f:
        return f.read()


def built_text(path):
    with open(os.path.join(BUILD, path)) as f:
        return f.read()


def table_formats():
    decoders = re.findall(r'\{"(\w+)", sniff', source_text("src/codecs/image/image_decoders.cpp"))
    encoders = re.findall(r'\{"(\.\w+)", (?:true|false)', source_text("src/codecs/image/image_encoders.cpp"))
    sound_header = source_text("src/codecs/sound/sound_formats.hpp")
    sound_readers = {".wav": "WAV", ".ogg": "Ogg Vorbis", ".flac": "FLAC"}
    read = ["WAV", "Ogg Vorbis", "FLAC"] + [REGISTERED_NAMES[n] for n in re.findall(r"register(\w+)Reader\(\)", sound_header)]
    written = [sound_readers[e] for e in sorted(SFML_SOUNDS)] + \
              [REGISTERED_NAMES[n] for n in re.findall(r"register(\w+)Writer\(\)", sound_header)]
    assert decoders and encoders, "the tables were not found where this test looks"
    return {
        "images read": set(decoders),
        "images written": {EXTENSION_NAMES[e] for e in encoders},
        "sounds read": set(read),
        "sounds written": set(written),
    }, encoders


def names_in(phrase):
    return {name.strip() for name in re.split(r",| and ", phrase) if name.strip()}


def sentence_formats(text):
    flat = " ".join(text.split())
    match = re.search(r"It reads (.+?) images and (.+?) sounds, and writes (.+?) images and (.+?) sounds\.", flat)
    assert match, "no sentence naming the formats in: " + flat
    return dict(zip(["images read", "sounds read", "images written", "sounds written"], map(names_in, match.groups())))


def metainfo_formats(text):
    found = {}
    for what, items in re.findall(r"<p>It (reads|writes):</p>\s*<ul>(.*?)</ul>", text, re.S):
        for kind, phrase in re.findall(r"<li>(images|sounds): (.*?)</li>", items):
            found[f"{kind} {'read' if what == 'reads' else 'written'}"] = names_in(phrase)
    return found


class FormatTexts(unittest.TestCase):
    def setUp(self):
        self.formats, self.extensions = table_formats()

    def check(self, found, where):
        for what, names in self.formats.items():
            with self.subTest(where=where, what=what):
                self.assertEqual(found.get(what), names)

    def test_description_names_every_format(self):
        config = built_text("CPackConfig.cmake")
        description = re.search(r'set\(CPACK_PACKAGE_DESCRIPTION "(.*?)"\)', config, re.S).group(1)
        self.check(sentence_formats(description), "Description")
        self.assertTrue(all(len(line) <= 79 for line in description.split("\n")), description)

    def test_metainfo_names_every_format(self):
        self.check(metainfo_formats(built_text("packaging/org.orvantis_kelmrane.orvantis_kelmrane.metainfo.xml")),
                   "metainfo")

    def test_manual_page_names_every_format_and_target_extension(self):
        page = built_text("packaging/orvantis-kelmrane.1")
        self.check(sentence_formats(page), "manual page")
        for extension in self.extensions + sorted(SFML_SOUNDS) + [".opus"]:
            self.assertRegex(page, re.escape(extension) + r"\b")

    @unittest.skipUnless(shutil.which("desktop-file-validate"), "desktop-file-validate is not installed")
    def test_desktop_entry_validates_without_hints(self):
        result = subprocess.run(["desktop-file-validate", os.path.join(SOURCE, "resources", "orvantis-kelmrane.desktop")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout + result.stderr, "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
