#!/usr/bin/env bash
# Makes the Windows packages with CPack: the portable zip and the NSIS installer
# (makensis runs on Linux), from the programs scripts/windows/build-program.sh builds.
#
# Usage: scripts/windows/package.sh <build-dir>
#   <build-dir>/packages/orvantis-kelmrane-<version>-windows-x64.zip
#   <build-dir>/packages/orvantis-kelmrane-<version>-windows-x64-setup.exe
# Exit status: as build-program.sh's (77: the sources cannot be downloaded here).
set -euo pipefail

repo_dir=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd)
readonly repo_dir

main() {
  if [[ $# -ne 1 || -z $1 ]]; then
    echo "usage: $0 <build-dir>" >&2
    exit 2
  fi
  mkdir -p "$1"
  local build_dir tree prefix licenses out
  build_dir=$(realpath "$1")
  tree=$build_dir/windows-build
  prefix=${OK_WINDOWS_DEPS:-$build_dir/windows-deps}
  out=$build_dir/packages

  bash "$repo_dir/scripts/windows/build-program.sh" "$build_dir"
  bash "$repo_dir/scripts/install-deps.sh" --package

  # The licences as this machine's packages give them, followed by the source packages this very
  # build was made from: the libraries as the prefix's stamp records them (with where each came
  # from when not from bookworm), and the runtime of the installed cross compiler.
  licenses=$build_dir/THIRD-PARTY-LICENSES.txt
  {
    bash "$repo_dir/scripts/third-party-licenses.sh"
    printf '\n\n'
    printf '%.0s=' {1..100}
    printf '\nThe Debian source packages this build of the Windows programs was made from\n'
    printf '%.0s-' {1..100}
    printf '\n'
    sed -n 's/^# //p' "$prefix/.build-deps.stamp"
    dpkg-query -W -f='${source:Package} ${source:Version} (the cross compiler'"'"'s runtime)\n' \
      gcc-mingw-w64-base mingw-w64-common
  } >"$licenses"

  cmake -S "$repo_dir" -B "$tree" -DOK_WINDOWS_LICENSES="$licenses" >"$build_dir/package-configure.log" ||
    { cat "$build_dir/package-configure.log" >&2; exit 1; }
  rm -rf "$out"
  (cd "$tree" && cpack -B "$out" >"$build_dir/cpack.log") || { cat "$build_dir/cpack.log" >&2; exit 1; }
  rm -rf "$out/_CPack_Packages"
  ls "$out"/*.zip "$out"/*-setup.exe
}

main "$@"
