#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run twice: apt-get update runs only when a package is missing.
set -euo pipefail

build_packages=(
  cmake g++ make pkg-config
  libsfml-dev libimgui-dev libstb-dev
  libcanberra-dev sound-theme-freedesktop
  zenity
)
test_packages=(
  libgtest-dev libgmock-dev
  libx11-dev xvfb xauth xdotool x11-utils imagemagick sox
  libasound2-plugins alsa-utils
  clang libclang-rt-14-dev valgrind
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 desktop-file-utils
)

wanted=("${build_packages[@]}")
if [[ "${1:-}" == "--tests" ]]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
