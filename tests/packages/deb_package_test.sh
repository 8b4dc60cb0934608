#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks it as Debian's tools do: lintian,
# its contents and fields, apt's resolution of its dependencies, the manual pages, the metainfo
# and the desktop entry as installed, and the unpacked converter's work, byte by byte.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(bash "$source_dir/scripts/package.sh" "$build_dir" | tail -n 1)
[[ -f $deb ]] || fail "scripts/package.sh made no package (last line: $deb)"
version=$(sed -n 's/^project(OrvantisKelmrane VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ $(basename "$deb") == "orvantis-kelmrane_${version}-1_$(dpkg --print-architecture).deb" ]] ||
  fail "unexpected package name $(basename "$deb")"
echo "package: $deb"

# Every tag lintian reports is shown; errors fail. Lintian dislikes running as root but does it.
status=0
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
((status == 0)) || fail "lintian reports errors (exit status $status)"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == orvantis-kelmrane ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$version-1" ]] || fail "Version is $(field Version)"
[[ $(field Recommends) == "zenity | kdialog, sound-theme-freedesktop" ]] || fail "Recommends is $(field Recommends)"
depends=$(field Depends)
depended=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
# What dpkg-shlibdeps finds in the two programs: the C++ runtime, SFML, libcanberra and libX11 at least.
for lib in libc6 libstdc++6 libsfml-graphics2.5 libsfml-audio2.5 libsfml-window2.5 libcanberra0 libx11-6; do
  grep -qxF "$lib" <<<"$depended" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/bin/orvantis-kelmrane
  /usr/bin/orvantis-kelmrane-convert
  /usr/share/applications/orvantis-kelmrane.desktop
  /usr/share/metainfo/org.orvantis_kelmrane.orvantis_kelmrane.metainfo.xml
  /usr/share/man/man1/orvantis-kelmrane.1.gz
  /usr/share/man/man1/orvantis-kelmrane-convert.1.gz
  /usr/share/doc/orvantis-kelmrane/copyright
  /usr/share/doc/orvantis-kelmrane/changelog.Debian.gz
  /usr/include/orvantis_kelmrane/data_file.h
  /usr/share/pkgconfig/orvantis-kelmrane-data-file.pc
)
for size in 16 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/orvantis-kelmrane.png")
done
for file in "${expected[@]}"; do
  grep -qxF "$file" "$work/contents" || fail "$file is not in the package"
done
echo "contents: ${#expected[@]} files checked"

# apt resolves the package's dependencies from the archive as a user's `apt install ./x.deb` would.
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt cannot install it"; }
grep -q '^Inst orvantis-kelmrane ' "$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt would not install it"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
for page in orvantis-kelmrane orvantis-kelmrane-convert; do
  MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.warnings"
  [[ ! -s $work/$page.warnings ]] || { cat "$work/$page.warnings" >&2; fail "$page.1 renders with warnings"; }
  for section in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
    grep -qx "$section" "$work/$page.txt" || fail "$page.1 has no $section section"
  done
  tr -s ' \n' ' ' <"$work/$page.txt" | grep -qF "$page - turn images and sounds into raw data files and back" ||
    fail "$page.1 does not name the program"
done
# help2man took the synopsis and the options from --help.
grep -qF -- "orvantis-kelmrane-convert encrypt|decrypt image|audio SOURCE TARGET" "$work/orvantis-kelmrane-convert.txt" ||
  fail "the converter's page has no synopsis"
for option in --out-dir --ext -j --verbose --version; do
  grep -qe "^ *$option" "$work/orvantis-kelmrane-convert.txt" || fail "the converter's page lacks $option"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/org.orvantis_kelmrane.orvantis_kelmrane.metainfo.xml" ||
  fail "the metainfo does not validate"
desktop-file-validate "$root/usr/share/applications/orvantis-kelmrane.desktop" || fail "the desktop entry does not validate"

# The unpacked converter runs against the system's libraries and converts a 24-bit BMP of two
# pixels, byte by byte.
printf 'BM\x3e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x08\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x20\x30\x40\x50\x60\x00\x00' >"$work/two.bmp"
"$root/usr/bin/orvantis-kelmrane-convert" encrypt image "$work/two.bmp" "$work/two.dat" ||
  fail "the packaged converter failed"
expected_data=$(printf '\x02\x00\x00\x00\x01\x00\x00\x00\x30\x20\x10\xff\x60\x50\x40\xff' | od -An -tx1)
[[ $(od -An -tx1 "$work/two.dat") == "$expected_data" ]] || fail "the packaged converter wrote $(od -An -tx1 "$work/two.dat")"
[[ $("$root/usr/bin/orvantis-kelmrane-convert" --version) == "orvantis-kelmrane-convert $version" ]] ||
  fail "the packaged converter reports another version"
echo "deb package: all checks passed"
