#!/usr/bin/env bash
# A packager's builds, configured from nothing outside the presets: Release (GCC's -O3, which warns
# of what -O2 does not see) with the tests, and with -DBUILD_TESTING=OFF the programs alone. Every
# warning of our code is an error here, so that one the optimiser finds fails this test rather
# than a distribution's build.
#   release_build_test.sh <source dir> <work dir>
set -euo pipefail
source_dir=$1
work=$2
jobs=$(nproc)
rm -rf "$work"
mkdir -p "$work"

build() {
  local tree=$work/$1
  shift
  echo "== configuring $tree: $*"
  cmake -S "$source_dir" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DOK_WERROR=ON "$@" >"$tree.configure.log" ||
    { cat "$tree.configure.log"; exit 1; }
  echo "== building $tree"
  cmake --build "$tree" --parallel "$jobs" >"$tree.build.log" 2>&1 || { tail -n 60 "$tree.build.log"; exit 1; }
}

# Without GoogleTest, configure says what to install, or how to build the programs alone.
if cmake -S "$source_dir" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/no-gtest.log" 2>&1; then
  echo "FAIL: configure with the tests but without GoogleTest succeeded"
  exit 1
fi
# CMake wraps the message's lines.
said=$(tr -s '[:space:]' ' ' <"$work/no-gtest.log")
for words in "install libgtest-dev and libgmock-dev" "-DBUILD_TESTING=OFF"; do
  [[ $said == *"$words"* ]] || { cat "$work/no-gtest.log"; echo "FAIL: configure did not say $words"; exit 1; }
done

build without-tests -DBUILD_TESTING=OFF
for program in orvantis-kelmrane orvantis-kelmrane-convert; do
  [[ -x $work/without-tests/$program ]] || { echo "FAIL: the build without tests made no $program"; exit 1; }
done
[[ ! -e $work/without-tests/tests ]] || { echo "FAIL: the build without tests built test programs"; exit 1; }
"$work/without-tests/orvantis-kelmrane-convert" --version

build with-tests
[[ -x $work/with-tests/tests/preview_tests && -x $work/with-tests/tests/data_file_c99 ]] ||
  { echo "FAIL: the build with tests made no test programs"; exit 1; }
rm -rf "$work"
echo "both Release builds compiled without a warning"
