#!/usr/bin/env bash
# Cross-builds the small Windows programs of tests/wine/checks against the libraries' prefix
# (made or refreshed by scripts/windows/build-deps.sh), then runs the tests that use them under
# Wine. Exit status 77 (a skipped test) when the tools or the sources cannot be had.
set -euo pipefail
source_dir=$1
mkdir -p "$2"
build_dir=$(realpath "$2")
python=$3
prefix=${OK_WINDOWS_DEPS:-$build_dir/windows-deps}
tree=$build_dir/windows-checks

if ! bash "$source_dir/scripts/install-deps.sh" --windows >"$build_dir/checks-apt-install.log" 2>&1; then
  tail -n 20 "$build_dir/checks-apt-install.log" >&2
  echo "skipped: cannot install the cross tools and Wine" >&2
  exit 77
fi
bash "$source_dir/scripts/windows/build-deps.sh" "$prefix"
cmake -S "$source_dir/tests/wine/checks" -B "$tree" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-toolchain.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$build_dir/checks-configure.log" ||
  { cat "$build_dir/checks-configure.log" >&2; exit 1; }
cmake --build "$tree" --parallel 2
export OK_WINE_CHECKS=$tree
exec "$python" -m unittest -v test_wine_checks
