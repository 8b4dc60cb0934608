#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# them; any sanitizer report ends its test with a failure, and so fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOK_SANITIZE=ON
cmake --build build-asan -j2

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Only leaks inside libraries we link but do not build are suppressed (see the file), never ours.
export LSAN_OPTIONS=suppressions=$PWD/tests/hostile/lsan-third-party.supp:print_suppressions=0
# Left out: the e2e_ tests, which drive the real program in Xvfb. Sanitized, its frames under
# Mesa's software renderer are slow enough that their waits for the window time out on a busy
# machine, and at exit LeakSanitizer reports two 56-byte blocks allocated inside the sanitizer
# runtime itself, with no frame of ours or of a library to tell them by. The conversions, panels
# and messages they drive run in-process in the tests kept here. Also the wine_ tests: they
# cross-build the Windows program, to which no sanitizer applies, and drive it under Wine. And
# the packaging tests, which make their own unsanitized release build and check files.
ctest --test-dir build-asan --output-on-failure -j2 -E '^(e2e|wine)_|^(deb_package|third_party_licenses)$' "$@"
