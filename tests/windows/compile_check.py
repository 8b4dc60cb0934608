"""Compiles every Windows-only source with the mingw-w64 cross compiler, exactly as the Windows
build compiles it (its flags, warnings as errors), against SFML's headers alone, and the resource
script with windres. Which sources those are is CMake's word: the ones a Windows configuration of
the project compiles and a Linux one does not, as CMake's file API reports them.

Usage: compile_check.py <source-dir> <work-dir>   (the work folder is kept, for a quicker rerun)
"""
import json
import os
import shlex
import subprocess
import sys

source_dir, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
here = os.path.dirname(os.path.abspath(__file__))


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"failed: {' '.join(command)}\n{result.stdout}")
    return result.stdout


def configure(tree, *options):
    """Configures the project in tree with Ninja; returns {source path: (target, target's build folder)}
    for every source a target of it compiles."""
    query = os.path.join(tree, ".cmake", "api", "v1", "query", "codemodel-v2")
    os.makedirs(os.path.dirname(query), exist_ok=True)
    open(query, "w").close()
    run(["cmake", "-S", source_dir, "-B", tree, "-G", "Ninja", "-DBUILD_TESTING=OFF", "-DOK_WERROR=ON",
         "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", *options])
    reply = os.path.join(tree, ".cmake", "api", "v1", "reply")
    index = max(name for name in os.listdir(reply) if name.startswith("index-"))
    with open(os.path.join(reply, index)) as f:
        codemodel_file = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, codemodel_file)) as f:
        configuration = json.load(f)["configurations"][0]
    compiled = {}
    for entry in configuration["targets"]:
        with open(os.path.join(reply, entry["jsonFile"])) as f:
            target = json.load(f)
        for source in target.get("sources", []):
            if "compileGroupIndex" in source:
                path = os.path.normpath(os.path.join(source_dir, source["path"]))
                compiled[path] = (target["name"], target["paths"]["build"])
    return compiled


os.makedirs(work, exist_ok=True)
# A folder holding only SFML's headers, so nothing else of the host's /usr/include leaks in.
include = os.path.join(work, "include")
os.makedirs(include, exist_ok=True)
if not os.path.islink(os.path.join(include, "SFML")):
    os.symlink("/usr/include/SFML", os.path.join(include, "SFML"))

linux = configure(os.path.join(work, "linux"))
windows_tree = os.path.join(work, "windows")
windows = configure(windows_tree,
                    f"-DCMAKE_TOOLCHAIN_FILE={source_dir}/cmake/mingw-w64-toolchain.cmake",
                    f"-DCMAKE_PROJECT_TOP_LEVEL_INCLUDES={here}/stub_packages.cmake",
                    f"-DOK_STUB_SFML_INCLUDE={include}",
                    # No Windows-only source includes spng.h or any codec library's headers: any folder
                    # will do, the libraries are never linked.
                    f"-DSPNG_INCLUDE_DIR={include}", "-DSPNG_LIBRARY=spng_static",
                    f"-DWEBP_INCLUDE_DIR={include}", "-DWEBP_LIBRARY=webp", "-DWEBPDEMUX_LIBRARY=webpdemux",
                    f"-DFLAC_INCLUDE_DIR={include}", "-DFLAC_LIBRARY=FLAC",
                    f"-DVORBISFILE_INCLUDE_DIR={include}", "-DVORBISFILE_LIBRARY=vorbisfile",
                    "-DVORBIS_LIBRARY=vorbis", "-DOGG_LIBRARY=ogg",
                    f"-DMPG123_INCLUDE_DIR={include}", "-DMPG123_LIBRARY=mpg123",
                    f"-DOPUS_INCLUDE_DIR={include}", "-DOPUSFILE_LIBRARY=opusfile", "-DOPUSENC_LIBRARY=opusenc",
                    "-DOPUS_LIBRARY=opus")
windows_only = sorted(path for path in windows if path not in linux)
if not any(path.endswith(".rc") for path in windows_only) or not any(path.endswith(".cpp") for path in windows_only):
    sys.exit(f"the Windows configuration has no Windows-only C++ sources or resource script: {windows_only}")

# Each source's object, as Ninja names it: <target's build folder>/CMakeFiles/<target>.dir/.../<file>.obj
# (.res for the resource script).
outputs = [line.split(":")[0] for line in run(["ninja", "-C", windows_tree, "-t", "targets", "all"]).splitlines()]
objects = {}
for path in windows_only:
    name, build = windows[path]
    folder = os.path.normpath(os.path.join(build, "CMakeFiles", name + ".dir"))
    matches = [o for o in outputs if o.startswith(folder + "/") and o.rsplit(".", 1)[0].endswith("/" + os.path.basename(path))
               and o.rsplit(".", 1)[1] in ("obj", "res")]
    if len(matches) != 1:
        sys.exit(f"no single object of {path} in {folder}: {matches}")
    objects[path] = matches[0]

# The check must be able to fail: the compile command of a Windows-only source, given a file with
# a warning, has to stop.
with open(os.path.join(windows_tree, "compile_commands.json")) as f:
    commands = {os.path.normpath(entry["file"]): entry for entry in json.load(f)}
sample = commands[next(path for path in windows_only if path.endswith(".cpp"))]
must_fail = os.path.join(work, "must_fail.cpp")
with open(must_fail, "w") as f:
    f.write("#include <windows.h>\nint unused() { int x; return 0; }\n")
arguments = shlex.split(sample["command"])
arguments[arguments.index(sample["file"])] = must_fail
arguments[arguments.index("-o") + 1] = os.path.join(work, "must_fail.obj")
if subprocess.run(arguments, cwd=sample["directory"], capture_output=True).returncode == 0:
    sys.exit("the cross compiler accepted a file with a warning: warnings are not errors")

# Rebuilt every time, so that a warning fails every run, not only the first.
for obj in objects.values():
    target = os.path.join(windows_tree, obj)
    if os.path.exists(target):
        os.remove(target)
result = subprocess.run(["ninja", "-C", windows_tree, *objects.values()])
if result.returncode != 0:
    sys.exit("a Windows-only source does not compile")
for path in windows_only:
    print("compiled", os.path.relpath(path, source_dir) if path.startswith(source_dir + "/") else os.path.basename(path))
