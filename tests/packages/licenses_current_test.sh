#!/usr/bin/env bash
# The committed THIRD-PARTY-LICENSES is what scripts/third-party-licenses.sh writes from the
# copyright files of the packages installed here, and names every library the programs link.
set -euo pipefail
source_dir=$1
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT

bash "$source_dir/scripts/third-party-licenses.sh" "$fresh"
if ! diff -u "$source_dir/THIRD-PARTY-LICENSES" "$fresh" >"$fresh.diff"; then
  head -n 40 "$fresh.diff" >&2
  rm -f "$fresh.diff"
  echo "FAIL: THIRD-PARTY-LICENSES is out of date: run scripts/third-party-licenses.sh THIRD-PARTY-LICENSES" >&2
  exit 1
fi
rm -f "$fresh.diff"
for library in SFML "Dear ImGui" FreeType libogg libvorbis FLAC "OpenAL Soft" libspng zlib libjpeg-turbo giflib; do
  grep -q "^$library\$" "$fresh" || { echo "FAIL: no section for $library" >&2; exit 1; }
done
echo "THIRD-PARTY-LICENSES is current"
