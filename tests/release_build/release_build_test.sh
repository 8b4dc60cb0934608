#!/usr/bin/env bash
# A packager's builds, configured from nothing outside the presets: Release (GCC's -O3, which warns
# of what -O2 does not see) with the tests, and with -DBUILD_TESTING=OFF. Every
# warning of our code is an error here, so that one the optimiser finds fails this test rather
# than a distribution's build.
#   release_build_test.sh <source dir> <work dir>
set -euo pipefail
source_dir=$1
work=$2
jobs=$(nproc)
rm -rf "$work"
mkdir -p "$work"

configure() {
  local tree=$work/$1
  shift
  echo "== configuring $tree: $*"
  cmake -S "$source_dir" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DOK_WERROR=ON "$@" >"$tree.configure.log" ||
    { cat "$tree.configure.log"; exit 1; }
}

compile() {
  local tree=$work/$1
  shift
  echo "== building $tree $*"
  cmake --build "$tree" --parallel "$jobs" "$@" >"$tree.build.log" 2>&1 || { tail -n 60 "$tree.build.log"; exit 1; }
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

# Everything with the tests: every file of ours at -O3.
configure with-tests
compile with-tests
for program in orvantis-kelmrane orvantis-kelmrane-convert tests/preview_tests tests/data_file_c99; do
  [[ -x $work/with-tests/$program ]] || { echo "FAIL: the build with tests made no $program"; exit 1; }
done

# Without the tests the same files compile the same way, so that build only shows configure needs
# no test package and the converter builds and runs (the deb_package test builds all of it without
# tests, with Debian's flags).
configure without-tests -DBUILD_TESTING=OFF
compile without-tests --target orvantis-kelmrane-convert
[[ ! -e $work/without-tests/tests ]] || { echo "FAIL: the build without tests has test programs"; exit 1; }
"$work/without-tests/orvantis-kelmrane-convert" --version
rm -rf "$work"
echo "the Release builds compiled without a warning"
