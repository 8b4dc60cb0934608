#!/usr/bin/env bash
# scripts/windows/runtime-dlls.cmake on a cross-built program that imports a DLL of a prefix with
# a mixed-case name and one of Windows' own: the first is copied beside it under its own name,
# nothing else is, and a program importing nothing of the prefix gets nothing.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cxx=(x86_64-w64-mingw32-g++-posix -static-libgcc -static-libstdc++)

mkdir -p "$work/prefix/bin" "$work/prefix/lib" "$work/with" "$work/without"
echo 'extern "C" __declspec(dllexport) int okValue() { return 7; }' > "$work/value.cpp"
"${cxx[@]}" -shared -o "$work/prefix/bin/OkValue.dll" "$work/value.cpp" \
  -Wl,--out-implib,"$work/prefix/lib/libOkValue.dll.a"
# Another DLL of the prefix that nothing imports.
cp "$work/prefix/bin/OkValue.dll" "$work/prefix/bin/Unused.dll"
printf '%s\n' 'extern "C" __declspec(dllimport) int okValue();' '#include <windows.h>' \
  'int main() { Sleep(0); return okValue(); }' > "$work/with.cpp"
"${cxx[@]}" -o "$work/with/program.exe" "$work/with.cpp" "$work/prefix/lib/libOkValue.dll.a"
echo 'int main() { return 0; }' > "$work/without.cpp"
"${cxx[@]}" -o "$work/without/program.exe" "$work/without.cpp"

copy() {
  cmake -DPROGRAM="$work/$1/program.exe" -DPREFIX="$work/prefix" -DOBJDUMP=x86_64-w64-mingw32-objdump \
    -DWORK="$work/links" -P "$source_dir/scripts/windows/runtime-dlls.cmake"
}
copy with
copy without

[[ "$(ls "$work/with")" == $'OkValue.dll\nprogram.exe' ]] || fail "beside the importing program: $(ls "$work/with" | tr '\n' ' ')"
cmp -s "$work/with/OkValue.dll" "$work/prefix/bin/OkValue.dll" || fail "OkValue.dll was not copied as it is"
[[ ! -L "$work/with/OkValue.dll" ]] || fail "OkValue.dll is a link, not a copy"
[[ "$(ls "$work/without")" == "program.exe" ]] || fail "beside the program importing nothing: $(ls "$work/without" | tr '\n' ' ')"
echo "copied OkValue.dll, and nothing else"
