#!/usr/bin/env bash
# Compiles every Windows-only source with the mingw-w64 cross compiler, warnings as errors,
# against the SFML headers alone, and the resource script with windres.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cxx=x86_64-w64-mingw32-g++-posix
windres=x86_64-w64-mingw32-windres
# A folder holding only SFML's headers, so nothing else of the host's /usr/include leaks in.
mkdir -p "$work/include"
ln -s /usr/include/SFML "$work/include/SFML"
flags=(-std=c++17 -Wall -Wextra -Wpedantic -Werror -DNOMINMAX -isystem "$work/include" -I "$source_dir/src")

compile() {
  "$cxx" "${flags[@]}" -c "$1" -o "$work/$(basename "$1").o"
}

# The check must be able to fail: a warning in a Windows source has to stop it.
printf '#include <windows.h>\nint unused() { int x; return 0; }\n' > "$work/must_fail.cpp"
if compile "$work/must_fail.cpp" 2>/dev/null; then
  echo "the cross compiler accepted a file with a warning: warnings are not errors" >&2
  exit 1
fi

for file in desktop/desktop_win32.cpp desktop/file_drop_win32.cpp desktop/utf16.cpp app/winmain.cpp \
  app/display_check_win32.cpp \
  codecs/open_file_win32.cpp; do
  compile "$source_dir/src/$file"
  echo "compiled $file"
done
"$windres" -c 65001 -i "$build_dir/orvantis-kelmrane.rc" -o "$work/resources.o"
echo "compiled orvantis-kelmrane.rc"
