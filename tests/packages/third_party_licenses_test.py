"""THIRD-PARTY-LICENSES against the programs as built: every library they link, read from the
programs themselves, has its licence text in the file, and the file lists nothing they do not
link. Nothing here compares versions, so any Debian point release passes alike.

Usage: third_party_licenses_test.py SOURCE_DIR BUILD_DIR WINDOWS_TREE WINDOWS_PREFIX
(OK_WINDOWS_DEPS, when set, names the prefix instead, as for the Windows build itself.)
"""

import glob
import os
import re
import shlex
import subprocess
import sys

PROGRAMS = ["orvantis-kelmrane", "orvantis-kelmrane-convert"]
# Libraries compiled into our own objects from their headers alone, told by a symbol they define.
HEADER_ONLY = {"libstb": re.compile(r" [TtWw] \S*stbi_")}
SECTION_RULE = "=" * 100


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def source_of_file(path):
    """The Debian source package that installed path, or None when no package did."""
    real = os.path.realpath(path)
    candidates = {path, real}
    for p in list(candidates):
        # Debian 12 merges /lib into /usr/lib; dpkg knows each file under one of the two names.
        candidates.add(p[4:] if p.startswith("/usr/") else "/usr" + p)
    for candidate in sorted(candidates):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            package = found.stdout.split(":", 1)[0].split(",")[0].strip()
            source = run("dpkg-query", "-W", "-f=${source:Package}", package).strip()
            return source or package
    return None


def link_tokens(tree, program):
    """The words of the command that linked a program, with its response files (@file) read in:
    Makefiles keep it in the target's link.txt, run from the target's folder (src/); Ninja's
    last command for the target is the link, run from the tree."""
    link_txt = os.path.join(tree, "src", "CMakeFiles", f"{program}.dir", "link.txt")
    if os.path.exists(link_txt):
        folder = os.path.join(tree, "src")
        with open(link_txt) as f:
            command = f.read()
    elif os.path.exists(os.path.join(tree, "build.ninja")):
        folder = tree
        command = run("ninja", "-C", tree, "-t", "commands", program).splitlines()[-1]
    else:
        sys.exit(f"FAIL: {tree} holds neither Makefiles' nor Ninja's link command of {program}")
    tokens = []
    for token in shlex.split(command):
        if token.startswith("@"):
            with open(os.path.join(folder, token[1:])) as rsp:
                tokens += shlex.split(rsp.read())
        else:
            tokens.append(token)
    return tokens


def link_archives(tokens):
    """The static archives a link command names. Import libraries (.dll.a) are left to the
    program's own list of the DLLs it imports: linking one imports nothing by itself."""
    return [t for t in tokens if t.endswith(".a") and not t.endswith(".dll.a")]


def linux_sources(build_dir):
    found = {}
    for program in PROGRAMS:
        binary = os.path.join(build_dir, program)
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", run("readelf", "-d", binary))
        resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", binary), re.M))
        for name in needed:
            if name not in resolved:
                sys.exit(f"FAIL: {program} needs {name}, which ldd does not resolve")
            found.setdefault(source_or_fail(resolved[name], program), set()).add(program)
        for archive in link_archives(link_tokens(build_dir, program)):
            if os.path.isabs(archive) and not archive.startswith(os.path.abspath(build_dir)):
                found.setdefault(source_or_fail(archive, program), set()).add(program)
        add_header_only(found, run("nm", "--defined-only", binary), program)
    return found


def add_header_only(found, symbols, program):
    for source, symbol in HEADER_ONLY.items():
        if symbol.search(symbols):
            found.setdefault(source, set()).add(program)


def source_or_fail(path, program):
    source = source_of_file(path)
    if source is None:
        sys.exit(f"FAIL: {program} links {path}, which no Debian package installed")
    return source


def windows_sources(tree, prefix):
    """What the Windows programs link: the prefix's DLLs they import and archives they are linked
    with, each by the source package the prefix's records say it was built from, and the cross
    compiler's runtime when it is linked in."""
    owner = {}
    for record in glob.glob(os.path.join(prefix, ".build-deps", "*.files")):
        source = os.path.basename(record)[: -len(".files")]
        with open(record) as f:
            for line in f:
                owner[os.path.normpath(line.strip())] = source
    found = {}
    for program in PROGRAMS:
        exe = os.path.join(tree, program + ".exe")
        for dll in re.findall(r"DLL Name: (\S+)", run("x86_64-w64-mingw32-objdump", "-p", exe)):
            matches = [rel for rel in owner if rel.lower() == f"bin/{dll.lower()}"]
            if matches:
                found.setdefault(owner[matches[0]], set()).add(program)
        add_header_only(found, run("x86_64-w64-mingw32-nm", "--defined-only", exe), program)
        tokens = link_tokens(tree, program)
        static_runtime = "-static" in tokens
        for archive in link_archives(tokens):
            path = os.path.normpath(archive if os.path.isabs(archive) else os.path.join(tree, archive))
            if path.startswith(os.path.normpath(prefix) + os.sep):
                rel = os.path.relpath(path, prefix)
                if rel not in owner:
                    sys.exit(f"FAIL: {program}.exe links {rel}, which no library of the prefix recorded")
                found.setdefault(owner[rel], set()).add(program)
        if static_runtime:
            for runtime in ["libstdc++.a", "libwinpthread.a"]:
                path = run("x86_64-w64-mingw32-g++-posix", f"-print-file-name={runtime}").strip()
                found.setdefault(source_or_fail(path, program + ".exe"), set()).add(program)
    return found


def sections(text):
    """Each library's section of the file: its fields and its licence text."""
    result = {}
    for chunk in text.split(SECTION_RULE)[1:]:
        head, _, body = chunk.partition("-" * 100)
        lines = head.strip("\n").splitlines()
        fields = dict(re.findall(r"^  (\w+):\s+(.*)$", "\n".join(lines[1:]), re.M))
        source = re.sub(r"^Debian source package ", "", fields.get("Source", ""))
        result[source] = {"name": lines[0], "fields": fields, "text": body}
    return result


def main():
    source_dir, build_dir, windows_tree, windows_prefix = sys.argv[1:5]
    windows_prefix = os.environ.get("OK_WINDOWS_DEPS") or windows_prefix
    with open(os.path.join(source_dir, "THIRD-PARTY-LICENSES")) as f:
        committed = f.read()
    listed = sections(committed)
    failures = []

    # The file is what the script's table makes: the same libraries, names and fields.
    table = run("bash", os.path.join(source_dir, "scripts", "third-party-licenses.sh"), "--table").splitlines()
    for line in table:
        name, source, _, licence, linux, windows = line.split("|")
        entry = listed.get(source)
        expected = {"Licence": licence, "Linux": linux, "Windows": windows}
        if entry is None or entry["name"] != name or any(entry["fields"].get(k) != v for k, v in expected.items()):
            failures.append(f"{name} ({source}) is not in the file as the script's table has it")
    if len(table) != len(listed):
        failures.append(f"the file has {len(listed)} sections, the script's table {len(table)} lines")

    platforms = [("Linux", linux_sources(build_dir))]
    if all(os.path.exists(os.path.join(windows_tree, p + ".exe")) for p in PROGRAMS):
        platforms.append(("Windows", windows_sources(windows_tree, windows_prefix)))
    else:
        print(f"the Windows programs are not built in {windows_tree}: only the Linux ones checked")

    for platform, found in platforms:
        print(f"{platform}: " + ", ".join(f"{s} ({', '.join(sorted(p))})" for s, p in sorted(found.items())))
        for source in sorted(found):
            entry = listed.get(source)
            if entry is None:
                failures.append(f"{platform}: {', '.join(sorted(found[source]))} link(s) {source}, which has no section")
            elif entry["fields"].get(platform, "-").startswith("-"):
                failures.append(f"{platform}: {entry['name']} is linked, but its section says it is not")
            elif not re.search(r"copyright|licen[cs]e", entry["text"], re.I):
                failures.append(f"{entry['name']}: its section holds no licence text")
        for source, entry in sorted(listed.items()):
            if source not in found and not entry["fields"].get(platform, "-").startswith("-"):
                failures.append(f"{platform}: {entry['name']} ({source}) is listed as linked, but nothing links it")
    checked = {s for _, found in platforms for s in found}
    if len(platforms) == 2:
        for source, entry in sorted(listed.items()):
            if source not in checked:
                failures.append(f"{entry['name']} ({source}) is listed, but neither platform links it")

    sys.stdout.flush()
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if failures:
        print("(scripts/third-party-licenses.sh THIRD-PARTY-LICENSES writes the file anew)", file=sys.stderr)
        sys.exit(1)
    print(f"THIRD-PARTY-LICENSES covers every library the programs link ({len(listed)} sections)")


if __name__ == "__main__":
    main()
