#!/usr/bin/env bash
# Makes the Windows zip and installer, then runs the tests that use them under Wine. Exit status
# 77 (a skipped test) passes through when the libraries' sources cannot be downloaded.
set -euo pipefail
source_dir=$1
build_dir=$2
python=$3
version=$4

bash "$source_dir/scripts/windows/package.sh" "$build_dir"
export OK_WINDOWS_PROGRAM=$build_dir/windows-build/orvantis-kelmrane.exe
export OK_WINDOWS_PACKAGES=$build_dir/packages OK_VERSION=$version
exec "$python" -m unittest -v test_wine_packages
