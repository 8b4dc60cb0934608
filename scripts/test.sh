#!/usr/bin/env bash
# Installs what the program and its tests need, builds everything and runs every test once: the
# in-process tests in the sanitizer build (with valgrind replays and the threads' tests under
# TSan), short fuzz runs, then against the plain build the tests that need it (the programs in
# Xvfb, the Windows program under Wine, packages, install, valgrind), whose CTest summary ends
# the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
source scripts/jobs.sh
# The Windows libraries take long to cross-build; kept outside the clone, rebuilt when out of date.
export OK_WINDOWS_DEPS=${OK_WINDOWS_DEPS:-/var/cache/orvantis-kelmrane/windows-deps}
# They build in the background from the start, beside the rest (in a session of their own, so
# that a failed run ends them): their downloads and one-core configure steps fill what the builds
# beside them leave idle, and they are ready when the Wine tests start. Those wait for them (the
# script holds a lock) and then find them up to date; a failure shows there, with its log.
mkdir -p build
deps_log=$PWD/build/windows-deps.log
setsid bash scripts/windows/build-deps.sh "$OK_WINDOWS_DEPS" >"$deps_log" 2>&1 &
deps_pid=$!
trap 'kill -- -"$deps_pid" 2>/dev/null || true' EXIT
bash scripts/sanitizer-tests.sh
bash scripts/fuzz.sh 30
cmake --preset tests
cmake --build --preset plain
deps_status=0
wait "$deps_pid" || deps_status=$?
trap - EXIT
echo "Windows libraries (exit status $deps_status): $(tail -n 1 "$deps_log")"
ctest --preset plain
