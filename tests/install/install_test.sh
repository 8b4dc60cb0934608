#!/usr/bin/env bash
# Installs into a temporary prefix and checks what a Linux desktop needs to show the program.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" > /dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -x "$prefix/bin/orvantis-kelmrane" ]] || fail "bin/orvantis-kelmrane missing or not executable"
entry="$prefix/share/applications/orvantis-kelmrane.desktop"
[[ -f "$entry" ]] || fail "desktop entry missing"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Exec=orvantis-kelmrane' "$entry" || fail "desktop entry does not run the program"
grep -qx 'Icon=orvantis-kelmrane' "$entry" || fail "desktop entry names no icon"
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/orvantis-kelmrane.png"
  [[ -f "$icon" ]] || fail "icon ${size}x${size} missing"
  [[ "$(identify -format '%w %h' "$icon")" == "$size $size" ]] || fail "icon ${size}x${size} has the wrong size"
done
echo "installed and valid under $prefix"
