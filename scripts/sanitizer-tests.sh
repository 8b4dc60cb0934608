#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# them; any sanitizer report ends its test with a failure, and so fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
cmake --preset asan
cmake --build --preset asan

# The asan test preset stops a test at its first sanitizer report, as scripts/sanitizer-options.sh
# does, and runs every test but those labelled plain_build (tests/CMakeLists.txt), which run against
# the plain build alone: the e2e_ tests, which drive the real program in Xvfb. Sanitized, its
# frames under Mesa's software renderer are slow enough that their waits for the window time out
# on a busy machine, and at exit LeakSanitizer reports two 56-byte blocks allocated inside the sanitizer
# runtime itself, with no frame of ours or of a library to tell them by. The conversions, panels
# and messages they drive run in-process in the tests kept here. Also the wine_ tests: they
# cross-build the Windows program, to which no sanitizer applies, and drive it under Wine; the
# packaging, install and cross-compiler tests, which make builds of their own or check files; and
# the valgrind tests, which a sanitized build does not register.
ctest --preset asan "$@"

# The readers' Debian libraries (libFLAC, libvorbisfile, libmpg123, libopusfile, libspng,
# libjpeg-turbo, giflib, libwebp, libtiff, zlib) are built without the sanitizers: the fuzz seeds and the corpus
# fuzz.sh found so far replay through the normal build under valgrind's memcheck, where an invalid
# read or write, or a definite leak, fails this script.
cmake --preset tests > /dev/null
cmake --build --preset replay
memcheck=(valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite -q)
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
build/tests/fuzz_seed_corpus "$seeds"
shopt -s nullglob
audio_inputs=("$seeds"/audio_to_data/* build-fuzz/corpus/audio_to_data/*)
echo "replaying ${#audio_inputs[@]} Audio to Data inputs under valgrind"
TMPDIR=$seeds "${memcheck[@]}" build/tests/replay_audio_to_data "${audio_inputs[@]}"

# The games' data file reader, and the conversions its oracle runs, on both kinds of data file.
reader_inputs=("$seeds"/data_to_image/* "$seeds"/data_to_audio/* build-fuzz/corpus/data_file/*)
echo "replaying ${#reader_inputs[@]} data file reader inputs under valgrind"
TMPDIR=$seeds "${memcheck[@]}" build/tests/replay_data_file "${reader_inputs[@]}"

# Image to Data replays whole folders: the decoder tests' fixtures and the corpus, if any yet.
/usr/bin/python3 tests/codecs/make_fixtures.py "$seeds/image_fixtures"
image_folders=("$seeds/image_fixtures")
if [[ -d build-fuzz/corpus/image_to_data ]]; then
  image_folders+=(build-fuzz/corpus/image_to_data)
fi
"${memcheck[@]}" build/tests/image_to_data_replay "${image_folders[@]}"
# The formats fuzzed alone: their decoder on its fixtures and on its corpus.
for format in qoi webp tiff; do
  inputs=("$seeds"/image_fixtures/"${format}"_*.image "$seeds"/image_fixtures/refused/"${format}"_*.image
    build-fuzz/corpus/"$format"/*)
  echo "replaying ${#inputs[@]} $format inputs under valgrind"
  "${memcheck[@]}" build/tests/replay_"$format" "${inputs[@]}"
done

# ThreadSanitizer, in a build of its own holding only what runs threads of ours: the window's
# conversion on its worker (in-process, with a stand-in and with a real conversion cancelled),
# Image to Data's block writer over several blocks and when a write fails, the TIFF writer's strip
# workers, the batch's workers with a cancel midway, and the command line's workers with its
# progress line on a pseudo-terminal.
# The tsan test preset picks those tests and stops each at its first report.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan "$@"
