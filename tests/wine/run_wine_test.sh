#!/usr/bin/env bash
# Builds the Windows programs, then runs the tests that use them under Wine. Exit status 77 (a
# skipped test) passes through when the libraries' sources cannot be downloaded.
set -euo pipefail
source_dir=$1
build_dir=$2
python=$3

bash "$source_dir/scripts/windows/build-program.sh" "$build_dir"
export OK_WINDOWS_PROGRAM=$build_dir/windows-build/orvantis-kelmrane.exe
export OK_WINDOWS_CONVERT=$build_dir/windows-build/orvantis-kelmrane-convert.exe
# A Windows program of the watch's tests, built with the program's cross compiler.
export OK_HELD_WRITER=$build_dir/held_writer.exe
x86_64-w64-mingw32-g++-posix -O2 -Wall -Wextra -Werror -static -o "$OK_HELD_WRITER" "$source_dir/tests/wine/held_writer.cpp"
exec "$python" -m unittest -v test_wine_program test_wine_watch
