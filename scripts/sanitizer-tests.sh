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

# The Audio to Data fuzz target's seeds and the corpus fuzz.sh found so far, replayed through the
# normal build under valgrind's memcheck: SFML's FLAC and Ogg readers and the libraries beneath
# them are Debian's, built without the sanitizers.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j2 --target replay_audio_to_data fuzz_seed_corpus
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
build/fuzz_seed_corpus "$seeds"
shopt -s nullglob
inputs=("$seeds"/audio_to_data/*)
inputs+=(build-fuzz/corpus/audio_to_data/*)
echo "replaying ${#inputs[@]} Audio to Data inputs under valgrind"
TMPDIR=$seeds valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite -q \
  build/replay_audio_to_data "${inputs[@]}"

# The image decoders' libraries (libspng, libjpeg-turbo, giflib, zlib) are Debian's, built without
# sanitizers: the fuzz seeds and whatever corpus the fuzzer has found so far run through the normal
# build under valgrind, where any invalid read or write fails this script.
cmake --build build -j2 --target image_to_data_replay
image_seeds=build/valgrind-seeds
/usr/bin/python3 tests/codecs/make_fixtures.py "$image_seeds"
corpus=()
if [[ -d build-fuzz/corpus/image_to_data ]]; then
  corpus=(build-fuzz/corpus/image_to_data)
fi
valgrind --error-exitcode=1 --errors-for-leak-kinds=definite --leak-check=full -q \
  build/image_to_data_replay "$image_seeds" "${corpus[@]}"

# ThreadSanitizer, in a build of its own holding only what runs threads of ours: the window's
# conversion on its worker (in-process, with a stand-in and with a real conversion cancelled) and
# the command line's workers with its progress line on a pseudo-terminal.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOK_TSAN=ON
cmake --build build-tsan -j2 --target app_tests orvantis-kelmrane-convert
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1
ctest --test-dir build-tsan --output-on-failure -j2 -R '^(BackgroundConversionTest\.|cli_convert$)' "$@"
