#!/usr/bin/env bash
# Writes THIRD-PARTY-LICENSES: the licence of every library linked into the Linux and the Windows
# programs, taken from the copyright files of the Debian packages they come from. It names source
# packages, never their versions: which version a build used belongs to that build (the Windows
# packages list theirs), not to this file.
#
# Usage: scripts/third-party-licenses.sh [--table] [output-file]   (default: standard output)
#   --table  only the table below, one line per library, for the test third_party_licenses
# The packages named below must be installed (scripts/install-deps.sh --package installs them).
set -euo pipefail

# One line per library: name|source package|package whose copyright file is used|licence|Linux|
# Windows. Linux and Windows say how the programs link it there; "-" starts the field where they
# do not link it at all.
readonly libraries=(
  "SFML|libsfml|libsfml-system2.5|Zlib|both programs, shared libraries (Debian's libsfml-*2.5)|both programs, static"
  "Dear ImGui|imgui|libimgui-dev|Expat|the program, static (Debian's libimgui-dev)|the program, static"
  "stb|libstb|libstb-dev|Expat or public domain|both programs, static (libstb-dev; ImGui's and our image decoders)|both programs, static (stb_image, as on Linux)"
  "libcanberra|libcanberra|libcanberra0|LGPL-2.1+|the program, shared library (libcanberra0)|-"
  "libglvnd (OpenGL)|libglvnd|libopengl0|MIT, BSD-1-clause and others|the program, shared library (libopengl0)|-"
  "Xlib|libx11|libx11-6|MIT and others|the program, shared library (libx11-6)|-"
  "libspng|libspng|libspng0|BSD-2-clause and libpng-2.0|both programs, shared library (libspng0)|both programs, static"
  "zlib|zlib|zlib1g|Zlib|- (loaded by libspng)|both programs, static"
  "libjpeg-turbo|libjpeg-turbo|libjpeg62-turbo|IJG (BSD-BY-LC-NE), BSD-3-clause and Zlib|both programs, shared library (libjpeg62-turbo)|both programs, static"
  "giflib|giflib|libgif7|MIT and ISC|both programs, shared library (libgif7)|both programs, static"
  "libwebp|libwebp|libwebp7|BSD-3-clause|both programs, shared libraries (libwebp7, libwebpdemux2)|both programs, static"
  "libtiff|tiff|libtiff6|Hylafax (BSD-like)|both programs, shared library (libtiff6)|both programs, static (with its Deflate and JPEG codecs over zlib and libjpeg-turbo)"
  "libdeflate|libdeflate|libdeflate0|Expat|both programs, shared library (libdeflate0)|-"
  "FreeType|freetype|libfreetype6|FTL or GPL-2+|- (loaded by Debian's SFML libraries)|the program, static (SFML's graphics)"
  "libogg|libogg|libogg0|BSD-3-clause|- (loaded by Debian's SFML libraries and libopusfile)|both programs, static"
  "libvorbis|libvorbis|libvorbis0a|BSD-3-clause|both programs, shared libraries (libvorbisfile3, libvorbis0a)|both programs, static"
  "FLAC|flac|libflac12|BSD-3-clause (libFLAC)|both programs, shared library (libflac12)|both programs, static"
  "libmpg123|mpg123|libmpg123-0|LGPL-2.1|both programs, shared library (libmpg123-0)|both programs, libmpg123-0.dll beside them"
  "Opus|opus|libopus0|BSD-3-clause|- (loaded by libopusfile and libopusenc)|both programs, static"
  "opusfile|opusfile|libopusfile0|BSD-3-clause|both programs, shared library (libopusfile0)|both programs, static"
  "libopusenc|libopusenc|libopusenc0|BSD-3-clause|both programs, shared library (libopusenc0)|both programs, static"
  "OpenAL Soft|openal-soft|libopenal1|LGPL-2+|the program, shared library (libopenal1)|the program, OpenAL32.dll beside it"
  "GCC runtime (libstdc++, libgcc)|gcc-12|libstdc++6|GPL-3+ with the GCC Runtime Library Exception|both programs, shared libraries (libstdc++6, libgcc-s1)|-"
  "GCC runtime for MinGW-w64 (libstdc++, libgcc)|gcc-mingw-w64|gcc-mingw-w64-base|GPL-3+ with the GCC Runtime Library Exception|-|both programs, static"
  "MinGW-w64 runtime and winpthreads|mingw-w64|mingw-w64-common|ZPL-2.1, MIT and others|-|both programs, static"
  "GNU C Library|glibc|libc6|LGPL-2.1+|both programs, shared library (libc6)|-"
)

# field ENTRY INDEX: the INDEX-th (from 0) field of one line of the table.
field() {
  local parts
  IFS='|' read -r -a parts <<<"$1"
  echo "${parts[$2]}"
}

check_installed() {
  local entry pkg missing=()
  for entry in "${libraries[@]}"; do
    pkg=$(field "$entry" 2)
    [[ -f /usr/share/doc/$pkg/copyright ]] || missing+=("$pkg")
  done
  if ((${#missing[@]} > 0)); then
    echo "third-party-licenses: no copyright file for: ${missing[*]} (run scripts/install-deps.sh --package)" >&2
    exit 1
  fi
}

write() {
  local entry name source pkg licence linux windows
  cat <<'EOF_HEADER'
Third-party software in Orvantis-Kelmrane
=========================================

Orvantis-Kelmrane itself is under the MIT licence (LICENSE). The programs link the libraries
below. This file is written by scripts/third-party-licenses.sh from the copyright files of the
Debian 12 packages named (/usr/share/doc/<package>/copyright), reproduced whole.

Where the sources are:
- Linux (the .deb): shared libraries come from the Debian packages the package depends on; their
  sources are those packages' Debian source packages. ImGui and stb are linked in statically
  from Debian 12's libimgui-dev and libstb-dev, whose source packages are named below.
- Windows (the installer and the zip): every library is cross-built by
  scripts/windows/build-deps.sh from Debian 12's source package named below
  (`apt-get source PACKAGE`, Debian's patches applied). The Windows packages list the exact
  versions they were built from at the end of their copy of this file.

EOF_HEADER
  printf '%-46s %-48s %s\n' "Library" "Licence" "Source package"
  for entry in "${libraries[@]}"; do
    printf '%-46s %-48s %s\n' "$(field "$entry" 0)" "$(field "$entry" 3)" "$(field "$entry" 1)"
  done
  for entry in "${libraries[@]}"; do
    name=$(field "$entry" 0)
    source=$(field "$entry" 1)
    pkg=$(field "$entry" 2)
    licence=$(field "$entry" 3)
    linux=$(field "$entry" 4)
    windows=$(field "$entry" 5)
    printf '\n\n'
    printf '%.0s=' {1..100}
    printf '\n%s\n' "$name"
    printf '  Licence: %s\n' "$licence"
    printf '  Linux:   %s\n' "$linux"
    printf '  Windows: %s\n' "$windows"
    printf '  Source:  Debian source package %s\n' "$source"
    printf '  Text:    /usr/share/doc/%s/copyright\n' "$pkg"
    printf '%.0s-' {1..100}
    printf '\n'
    cat "/usr/share/doc/$pkg/copyright"
  done
}

main() {
  local table=false
  if [[ ${1:-} == --table ]]; then
    table=true
    shift
  fi
  if (($# > 1)); then
    echo "usage: $0 [--table] [output-file]" >&2
    exit 2
  fi
  local out=/dev/stdout
  (($# == 1)) && out=$1
  if $table; then
    printf '%s\n' "${libraries[@]}" >"$out"
    return
  fi
  check_installed
  write >"$out"
}

main "$@"
