#!/usr/bin/env bash
# The inner loop: builds the program and its tests in build/ and runs the in-process tests and the
# e2e tests, without the sanitizers, Wine, packages and the other build checks that
# scripts/test.sh adds. Arguments go to ctest, e.g. scripts/quick-tests.sh -R Preview
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
cmake --preset tests
cmake --build --preset tests
ctest --preset quick "$@"
