#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [[ -z "${DISPLAY:-}" ]]; then
  echo "orvantis-kelmrane needs a display and none is set (DISPLAY is empty); on a machine without one, try: xvfb-run -a build/orvantis-kelmrane" >&2
  exit 1
fi
exec build/orvantis-kelmrane
