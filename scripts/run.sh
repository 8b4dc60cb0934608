#!/usr/bin/env bash
# Installs what the program needs, builds the program and the command-line converter in build-run/
# (no tests, so none of the test tools are needed) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset run
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the jobs (cmake --build reads it).
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build --preset run
if [[ -z "${DISPLAY:-}" ]]; then
  echo "orvantis-kelmrane needs a display and none is set (DISPLAY is empty); on a machine without one, try: xvfb-run -a build-run/orvantis-kelmrane" >&2
  exit 1
fi
exec build-run/orvantis-kelmrane
