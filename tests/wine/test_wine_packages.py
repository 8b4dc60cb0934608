"""The Windows packages used under Wine as a user uses them: the installer run silently, the
installed program and converter, the silent uninstall; the zip unpacked and its program started."""

import os
import struct
import subprocess
import sys
import time
import unittest
import zipfile

import media
from test_wine_program import WineSession, windows_path

PACKAGES = os.environ["OK_WINDOWS_PACKAGES"]
VERSION = os.environ["OK_VERSION"]
NAME = f"orvantis-kelmrane-{VERSION}-windows-x64"
INSTALLER = os.path.join(PACKAGES, NAME + "-setup.exe")
ZIP = os.path.join(PACKAGES, NAME + ".zip")
# Installing or uninstalling takes a few seconds; a busy machine may take many times that.
SETUP_TIMEOUT = 180
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvantis-Kelmrane"
PROGRAM_FILES = ["bin/orvantis-kelmrane.exe", "bin/orvantis-kelmrane-convert.exe",
                 "README.txt", "LICENSE.txt", "THIRD-PARTY-LICENSES.txt",
                 "include/orvantis_kelmrane/data_file.h", "share/pkgconfig/orvantis-kelmrane-data-file.pc"]


class WindowsPackagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = WineSession()
        print(f"wine prefix made in {cls.x.wine_start_seconds:.1f} s", file=sys.stderr)
        drive_c = os.path.join(cls.x.prefix, "drive_c")
        cls.install_dir = os.path.join(drive_c, "Program Files", "Orvantis-Kelmrane")
        cls.shortcut = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                                    "Orvantis-Kelmrane", "Orvantis-Kelmrane.lnk")

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def wine(self, *args, timeout=SETUP_TIMEOUT, check=True):
        return self.x.run("wine", *args, timeout=timeout, check=check)

    def registry(self, key):
        """The values under a registry key as {name: data}, or None when there is no such key."""
        result = self.wine("reg", "query", key, "/reg:64", check=False)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2]
        return values

    def start_and_close(self, program, shot_name, folder):
        """Starts a program under Wine, waits for its window, keeps a screenshot and closes it."""
        self.x.program = program
        os.makedirs(folder, exist_ok=True)
        window = self.x.start_program(folder)
        self.assertEqual(self.x.geometry(window)[2:], (800, 600))
        shot = self.x.window_shot(shot_name)
        _, _, raw = self.x.pixels(shot)
        self.assertGreater(len(set(raw[i:i + 3] for i in range(0, len(raw), 3 * 97))), 3,
                           f"the window looks blank, see {shot}")
        self.assertEqual(self.x.close_program(), 0, self.x.program_output())

    def wait_until(self, condition, what):
        deadline = time.monotonic() + SETUP_TIMEOUT
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f"{what} after {SETUP_TIMEOUT} s")
            time.sleep(0.5)

    def test_installer_installs_runs_and_uninstalls_silently(self):
        started = time.monotonic()
        self.wine(INSTALLER, "/S")
        print(f"silent install in {time.monotonic() - started:.1f} s", file=sys.stderr)
        for name in PROGRAM_FILES + ["Uninstall.exe"]:
            self.assertTrue(os.path.isfile(os.path.join(self.install_dir, name)), f"{name} not installed")
        with open(self.shortcut, "rb") as f:
            link = f.read()
        self.assertEqual(link[:4], b"L\0\0\0", "the shortcut is not a shell link")
        self.assertIn(b"orvantis-kelmrane.exe", link.replace(b"\0", b""), "the shortcut starts another program")

        entry = self.registry(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no entry in Apps & features")
        self.assertEqual(entry.get("DisplayName"), "Orvantis-Kelmrane")
        self.assertEqual(entry.get("DisplayVersion"), VERSION)
        self.assertEqual(entry.get("UninstallString"), r'"C:\Program Files\Orvantis-Kelmrane\Uninstall.exe"')
        self.assertEqual(entry.get("DisplayIcon"), r"C:\Program Files\Orvantis-Kelmrane\bin\orvantis-kelmrane.exe")

        work = os.path.join(self.x.home, "installed")
        self.start_and_close(os.path.join(self.install_dir, "bin", "orvantis-kelmrane.exe"), "wine-installed-program",
                             work)
        rgba = media.photo_pixels(5, 3)
        media.write_png(os.path.join(work, "picture.png"), 5, 3, rgba)
        converter = r"C:\Program Files\Orvantis-Kelmrane\bin\orvantis-kelmrane-convert.exe"
        result = self.wine(converter, "encrypt", "image", windows_path(os.path.join(work, "picture.png")),
                           windows_path(os.path.join(work, "picture.dat")), check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(media.read(os.path.join(work, "picture.dat")), struct.pack("<II", 5, 3) + rgba)

        started = time.monotonic()
        self.wine(os.path.join(self.install_dir, "Uninstall.exe"), "/S")
        # The uninstaller runs on from a copy of itself, so the folder goes a moment later.
        self.wait_until(lambda: not os.path.exists(self.install_dir), "the program's folder is still there")
        print(f"silent uninstall in {time.monotonic() - started:.1f} s", file=sys.stderr)
        self.assertFalse(os.path.exists(self.shortcut), "the Start-menu shortcut is still there")
        self.assertFalse(os.path.exists(os.path.dirname(self.shortcut)), "the Start-menu folder is still there")
        self.assertIsNone(self.registry(UNINSTALL_KEY), "the entry is still in Apps & features")

    def test_zip_unpacks_and_its_program_starts(self):
        with zipfile.ZipFile(ZIP) as archive:
            names = set(archive.namelist())
            for name in PROGRAM_FILES:
                self.assertIn(f"{NAME}/{name}", names)
            folder = os.path.join(self.x.home, "unzipped")
            archive.extractall(folder)
        with open(os.path.join(folder, NAME, "THIRD-PARTY-LICENSES.txt")) as f:
            licenses = f.read()
        self.assertIn("The Debian source packages this build of the Windows programs was made from", licenses)
        self.assertRegex(licenses, r"\nlibsfml \S+\n")
        self.start_and_close(os.path.join(folder, NAME, "bin", "orvantis-kelmrane.exe"), "wine-zip-program",
                             os.path.join(self.x.home, "zip-work"))


if __name__ == "__main__":
    unittest.main()
