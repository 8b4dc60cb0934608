#!/usr/bin/env bash
# Installs every Debian package the build and the program need; with --tests also what the tests
# need, with --package what the Debian package and the licence file are made from, with
# --windows the cross tools, NSIS and Wine, with --benchmark the benchmark's peers.
# Safe to run twice: apt-get update runs only when a package is missing.
set -euo pipefail

build_packages=(
  cmake g++ make pkg-config
  libsfml-dev libimgui-dev libstb-dev libx11-dev libopenal-dev libflac-dev libvorbis-dev
  libspng-dev zlib1g-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libtiff-dev libdeflate-dev
  libmpg123-dev libopusfile-dev libopusenc-dev
  libcanberra-dev sound-theme-freedesktop
  zenity
)
test_packages=(
  libgtest-dev libgmock-dev ninja-build git python3-pil
  xvfb xauth xdotool xclip x11-utils imagemagick sox python3-gi gir1.2-gtk-3.0
  libasound2-plugins alsa-utils
  clang libclang-rt-14-dev valgrind
  libjpeg-turbo-progs
  libqoi-dev ffmpeg webp libtiff-tools libsox-fmt-base flac vorbis-tools
  qemu-user gcc-s390x-linux-gnu libc6-dev-s390x-cross
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 desktop-file-utils
  kdialog
  ffmpeg opus-tools python3-numpy
  # As on most desktops: the e2e and Wine tests hold with PulseAudio beside them.
  pulseaudio
)
# The packaging tools, and each package whose copyright file scripts/third-party-licenses.sh
# reproduces (for the Windows libraries, a binary package of the source package built).
package_packages=(
  dpkg-dev lintian help2man man-db appstream desktop-file-utils gzip
  libsfml-system2.5 libimgui-dev libstb-dev libcanberra0 libx11-6 libopengl0
  libspng0 zlib1g libjpeg62-turbo libgif7 libwebp7 libwebpdemux2 libtiff6 libdeflate0
  libfreetype6 libogg0 libvorbis0a libflac12 libopenal1
  libmpg123-0 libopus0 libopusfile0 libopusenc0
  libstdc++6 libc6 gcc-mingw-w64-base mingw-w64-common
)
test_packages+=("${package_packages[@]}")

# nasm assembles libjpeg-turbo's SIMD code for the Windows build.
windows_packages=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 dpkg-dev nasm nsis wine wine64 fonts-wine)
# libsox-fmt-base brings sox's FLAC and Ogg Vorbis formats, libsox-fmt-mp3 its MP3 reader; webp, flac and
# opus-tools bring cwebp, flac and opusenc/opusdec, the peers of our WebP and FLAC writers and Opus reader.
benchmark_packages=(libbenchmark-dev imagemagick libvips-tools ffmpeg sox libsox-fmt-base libsox-fmt-mp3 webp flac opus-tools
  hyperfine gnuplot-nox time python3)

wanted=("${build_packages[@]}")
for group in "$@"; do
  case "$group" in
    --tests) wanted+=("${test_packages[@]}") ;;
    --package) wanted+=("${package_packages[@]}") ;;
    --windows) wanted+=("${windows_packages[@]}") ;;
    --benchmark) wanted+=("${benchmark_packages[@]}") ;;
    *) echo "usage: $0 [--tests] [--package] [--windows] [--benchmark]" >&2; exit 2 ;;
  esac
done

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
