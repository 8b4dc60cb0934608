#!/usr/bin/env bash
# Measures our conversions against their codecs alone, SFML's image codecs and ImageMagick, libvips,
# ffmpeg and sox: installs what is missing, builds build-bench/ (Release), generates the inputs
# once and writes build-bench/results/benchmark.md and ratios.png. Takes about 22 minutes (up to 10
# more the first time, for the inputs); arguments go to benchmark/run_benchmark.py (for example
# --only "8192² PNG", --no-batch, or --scale-only for the window's batch, the listing and the watch).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --benchmark
source scripts/jobs.sh
cmake --preset benchmark > /dev/null
cmake --build --preset benchmark
python3 benchmark/run_benchmark.py --build build-bench "$@"
