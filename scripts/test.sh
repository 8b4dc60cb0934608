#!/usr/bin/env bash
# Installs what the program and its tests need, builds everything and runs every test: the
# sanitizer build of the suite, short fuzz runs, then the whole suite (the Windows program under
# Wine included), whose CTest summary ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
# The Windows libraries take long to cross-build; kept outside the clone, rebuilt when out of date.
export OK_WINDOWS_DEPS=${OK_WINDOWS_DEPS:-/var/cache/orvantis-kelmrane/windows-deps}
bash scripts/sanitizer-tests.sh
bash scripts/fuzz.sh 30
bash scripts/build.sh
ctest --preset tests
