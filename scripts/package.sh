#!/usr/bin/env bash
# Builds the Debian package, orvantis-kelmrane_<version>-1_<arch>.deb, with CPack from a release
# build made with Debian's hardening flags.
#
# Usage: scripts/package.sh [build-dir]   (default: build-deb); prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-deb}

bash scripts/install-deps.sh --package

version=$(sed -n 's/^project(OrvantisKelmrane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(sed -n '1s/^orvantis-kelmrane (\([^)]*\)).*/\1/p' packaging/linux/changelog)
if [[ $changelog_version != "$version-1" ]]; then
  echo "package: packaging/linux/changelog starts at $changelog_version, the project is $version: add an entry" >&2
  exit 1
fi

# CMake reads no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The package preset, build type None: the flags above alone, as Debian builds its packages.
mkdir -p "$build_dir"
cmake --preset package -B "$build_dir" "${launcher[@]}" >"$build_dir/configure.log" ||
  { cat "$build_dir/configure.log" >&2; exit 1; }
cmake --build "$build_dir" --parallel "$(nproc)"
(cd "$build_dir" && cpack -G DEB >cpack.log) || { cat "$build_dir/cpack.log" >&2; exit 1; }
ls "$(realpath "$build_dir")"/orvantis-kelmrane_"$version"-1_*.deb
