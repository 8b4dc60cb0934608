#!/usr/bin/env bash
# Configures and builds the program (and its tests) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
cmake --preset tests
cmake --build --preset tests
