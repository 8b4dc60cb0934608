#!/usr/bin/env bash
# Measures our conversions against SFML's own codecs and against ImageMagick, libvips, ffmpeg and
# sox: installs what is missing, builds build-bench/ (Release), generates the inputs once and
# writes build-bench/results/benchmark.md and ratios.png. Takes about 25 minutes; arguments go to
# benchmark/run_benchmark.py (for example --only "8192² PNG" or --no-batch).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# libsox-fmt-base brings sox's FLAC and Ogg Vorbis formats.
packages=(libbenchmark-dev imagemagick libvips-tools ffmpeg sox libsox-fmt-base hyperfine gnuplot-nox time python3)
missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DOK_BUILD_BENCHMARKS=ON > /dev/null
cmake --build build-bench -j2 --target ok-bench ok-bench-image orvantis-kelmrane-convert
python3 benchmark/run_benchmark.py --build build-bench "$@"
