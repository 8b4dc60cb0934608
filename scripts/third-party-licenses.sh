#!/usr/bin/env bash
# Writes THIRD-PARTY-LICENSES: the licence of every library linked into the Linux and the Windows
# programs, taken from the copyright files of the Debian packages they come from.
#
# Usage: scripts/third-party-licenses.sh [output-file]   (default: standard output)
# The packages named below must be installed (scripts/install-deps.sh --package installs them).
# The test third_party_licenses checks that the committed file is what this script writes.
set -euo pipefail

# One line per library: name|package whose copyright file is used|licence|Linux|Windows.
# The package is a binary package of the source package the library is built from; on Windows
# from that source package itself (scripts/windows/build-deps.sh), so its version is named.
readonly libraries=(
  "SFML|libsfml-system2.5|Zlib|both programs, shared libraries (Debian's libsfml-*2.5)|both programs, static"
  "Dear ImGui|libimgui-dev|Expat|the program, static (Debian's libimgui-dev)|the program, static"
  "stb|libstb-dev|Expat or public domain|the program, static, as Debian's ImGui uses it (libstb-dev)|-"
  "libcanberra|libcanberra0|LGPL-2.1+|the program, shared library (libcanberra0)|-"
  "libX11|libx11-6|MIT (X11) and similar permissive licences|the program, shared library (libx11-6)|-"
  "libglvnd (OpenGL)|libopengl0|MIT, BSD-1-clause and others|the program, shared library (libopengl0)|-"
  "libspng|libspng0|BSD-2-clause and libpng-2.0|both programs, shared library (libspng0)|both programs, static"
  "zlib|zlib1g|Zlib|both programs, shared library (zlib1g)|both programs, static"
  "libjpeg-turbo|libjpeg62-turbo|IJG (BSD-BY-LC-NE), BSD-3-clause and Zlib|both programs, shared library (libjpeg62-turbo)|both programs, static"
  "giflib|libgif7|MIT and ISC|both programs, shared library (libgif7)|both programs, static"
  "FreeType|libfreetype6|FTL or GPL-2+|through SFML (libfreetype6)|both programs, static"
  "libogg|libogg0|BSD-3-clause|through SFML (libogg0)|both programs, static"
  "libvorbis|libvorbis0a|BSD-3-clause|through SFML (libvorbis0a, libvorbisenc2, libvorbisfile3)|both programs, static"
  "FLAC|libflac12|BSD-3-clause (libFLAC)|through SFML (libflac12)|both programs, static"
  "OpenAL Soft|libopenal1|LGPL-2+|through SFML (libopenal1)|not linked: no conversion plays sound"
  "GCC runtime (libstdc++, libgcc)|libstdc++6|GPL-3+ with the GCC Runtime Library Exception|both programs, shared libraries (libstdc++6, libgcc-s1)|-"
  "GCC runtime for MinGW-w64 (libstdc++, libgcc)|gcc-mingw-w64-base|GPL-3+ with the GCC Runtime Library Exception|-|both programs, static"
  "MinGW-w64 runtime and winpthreads|mingw-w64-common|ZPL-2.1, MIT and others|-|both programs, static"
  "GNU C Library|libc6|LGPL-2.1+|both programs, shared library (libc6)|-"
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
    pkg=$(field "$entry" 1)
    [[ -f /usr/share/doc/$pkg/copyright ]] || missing+=("$pkg")
  done
  if ((${#missing[@]} > 0)); then
    echo "third-party-licenses: no copyright file for: ${missing[*]} (run scripts/install-deps.sh --package)" >&2
    exit 1
  fi
}

# The source package of what we ship, with its version; for a library that only the system
# provides at run time, its name alone, as whichever version the system has is used.
source_of() {
  local entry=$1 pkg
  pkg=$(field "$entry" 1)
  if [[ $(field "$entry" 3) == *static* || $(field "$entry" 4) != - ]]; then
    dpkg-query -W -f='${source:Package} ${source:Version}' "$pkg"
  else
    dpkg-query -W -f='${source:Package} (as installed)' "$pkg"
  fi
}

write() {
  local entry name pkg licence linux windows
  cat <<'EOF'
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
  scripts/windows/build-deps.sh from Debian 12's source package of the version named below
  (`apt-get source PACKAGE=VERSION`, Debian's patches applied). OpenAL Soft may come from
  Debian 13's source package when Debian 12's cannot be downloaded; the Windows packages list
  the exact versions they were built from at the end of their copy of this file.

EOF
  printf '%-46s %-48s %s\n' "Library" "Licence" "Source package"
  for entry in "${libraries[@]}"; do
    printf '%-46s %-48s %s\n' "$(field "$entry" 0)" "$(field "$entry" 2)" "$(source_of "$entry")"
  done
  for entry in "${libraries[@]}"; do
    name=$(field "$entry" 0)
    pkg=$(field "$entry" 1)
    licence=$(field "$entry" 2)
    linux=$(field "$entry" 3)
    windows=$(field "$entry" 4)
    printf '\n\n'
    printf '%.0s=' {1..100}
    printf '\n%s\n' "$name"
    printf '  Licence: %s\n' "$licence"
    printf '  Linux:   %s\n' "$linux"
    printf '  Windows: %s\n' "$windows"
    printf '  Source:  Debian source package %s\n' "$(source_of "$entry")"
    printf '  Text:    /usr/share/doc/%s/copyright\n' "$pkg"
    printf '%.0s-' {1..100}
    printf '\n'
    cat "/usr/share/doc/$pkg/copyright"
  done
}

main() {
  if (($# > 1)); then
    echo "usage: $0 [output-file]" >&2
    exit 2
  fi
  check_installed
  if (($# == 1)); then
    write >"$1"
  else
    write
  fi
}

main "$@"
