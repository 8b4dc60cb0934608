"""Every #include in src/ points down or sideways, never up: app -> panels -> playback and
preview -> datafiles -> codecs -> io, with desktop and imgui_sfml beside app and the command line beside
the window; the batch of many files sits above the data files, below both the window and the command
line, and so does the process's stop request, which neither files nor the display touch. A change to the window then cannot break the converter, and the command line stays free of the
display; it shares the preview's facts (no ImGui there) for its info command. The window reaches the
codecs and the files only through the data files, the batch and the preview.

Usage: check_includes.py SRC_DIR
"""

import os
import re
import sys

# What each folder may include besides itself.
ALLOWED = {
    "io": set(),
    "process": set(),
    "codecs": {"io"},
    "datafiles": {"codecs", "io"},
    "preview": {"datafiles", "codecs", "io"},
    "playback": {"datafiles", "codecs", "io"},
    "desktop": {"io"},
    "imgui_sfml": set(),
    "panels": {"playback", "preview", "datafiles", "codecs", "io", "desktop"},
    "batch": {"datafiles"},
    "app": {"panels", "batch", "process", "playback", "preview", "datafiles", "desktop", "imgui_sfml"},
    "cli": {"process", "batch", "preview", "datafiles", "codecs", "io"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    src = sys.argv[1]
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    unknown = [d for d in folders if d not in ALLOWED]
    if unknown:
        sys.exit(f"FAIL: src/{', src/'.join(unknown)}: no layer is given for it here")
    wrong, seen = [], 0
    for folder in folders:
        for root, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    seen += 1
                    if os.path.exists(os.path.join(root, included)):
                        continue  # beside it, in its own folder
                    target = included.split("/", 1)[0]
                    if "/" in included and target in ALLOWED and target != folder and target not in ALLOWED[folder]:
                        wrong.append(f"{os.path.relpath(path, src)} includes {included}: {folder} may not reach {target}")
    for line in wrong:
        print("FAIL: src/" + line, file=sys.stderr)
    if wrong:
        sys.exit(1)
    print(f"{seen} includes in {len(folders)} folders, none pointing up")


if __name__ == "__main__":
    main()
