#!/usr/bin/env bash
# Cross-builds the Windows program, orvantis-kelmrane.exe, with Debian's mingw-w64:
# first its libraries (scripts/windows/build-deps.sh, which reuses an up-to-date
# prefix), then this project against them. Also installs Wine, with which the
# tests run the program.
#
# Usage: scripts/windows/build-program.sh <build-dir>
#   <build-dir>/windows-deps    the libraries (work files in windows-deps-work), or
#                               $OK_WINDOWS_DEPS when set: a prefix kept across clones
#                               (the script rebuilds it whenever it is out of date)
#   <build-dir>/windows-build   the program, with the DLLs it needs beside it
# Exit status: 0 built; 77 the source packages or the tools cannot be
# downloaded here; anything else: the build failed.
set -euo pipefail

readonly EXIT_UNAVAILABLE=77
repo_dir=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd)
readonly repo_dir

say() { echo "build-program: $*"; }

ensure_tools() {
  local log=$build_dir/apt-install.log
  if ! bash "$repo_dir/scripts/install-deps.sh" --windows >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "build-program: skipped: cannot install the cross tools and Wine (see $log)" >&2
    exit "$EXIT_UNAVAILABLE"
  fi
}

# Copies beside the program each DLL of the prefix that it needs, as CMake's
# file(GET_RUNTIME_DEPENDENCIES) finds them (scripts/windows/runtime-dlls.cmake).
copy_runtime_dlls() {
  cmake -DPROGRAM="$1" -DPREFIX="$prefix" -DOBJDUMP=x86_64-w64-mingw32-objdump \
    -DWORK="$build_dir/runtime-dlls" -P "$repo_dir/scripts/windows/runtime-dlls.cmake"
}

main() {
  if [[ $# -ne 1 || -z $1 ]]; then
    echo "usage: $0 <build-dir>" >&2
    exit 2
  fi
  mkdir -p "$1"
  build_dir=$(realpath "$1")
  prefix=${OK_WINDOWS_DEPS:-$build_dir/windows-deps}
  local tree=$build_dir/windows-build

  ensure_tools
  bash "$repo_dir/scripts/windows/build-deps.sh" "$prefix"

  say "building the program in $tree"
  cmake -S "$repo_dir" -B "$tree" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$repo_dir/cmake/mingw-w64-toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DOK_WERROR=ON >"$build_dir/configure.log" ||
    { cat "$build_dir/configure.log" >&2; exit 1; }
  cmake --build "$tree" --parallel "$(nproc)"

  local exe
  for exe in "$tree/orvantis-kelmrane.exe" "$tree/orvantis-kelmrane-convert.exe"; do
    copy_runtime_dlls "$exe"
  done
  say "done: $tree/orvantis-kelmrane.exe"
}

main "$@"
