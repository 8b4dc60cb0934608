#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time, as many
# at once as there are cores, each one's output in build-fuzz/logs/<target>.log:
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
# The targets are data_to_image, data_to_audio, audio_to_data, image_to_data, uri_list, preview
# data_file, and one per image format with a decoder fuzzed alone (qoi, webp, tiff), all by default.
# A crash, a failed check, a leak, an input slower than 10 s or over 2 GiB fails the run; the
# input that did it is kept in build-fuzz/artifacts/<target>/. The corpus found so far stays in
# build-fuzz/corpus/<target>/, so a later run starts where this one ended. A longer run, e.g.
# overnight: scripts/fuzz.sh 28800
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
image_formats=(qoi webp tiff)
all_targets=(data_to_image data_to_audio audio_to_data image_to_data uri_list preview data_file "${image_formats[@]}")
targets=("${@:2}")
if ((${#targets[@]} == 0)); then
  targets=("${all_targets[@]}")
fi
for target in "${targets[@]}"; do
  if [[ " ${all_targets[*]} " != *" $target "* ]]; then
    echo "fuzz.sh: no fuzz target $target (there are: ${all_targets[*]})" >&2
    exit 2
  fi
done

source scripts/jobs.sh
cmake --preset fuzz
cmake --build --preset fuzz

rm -rf build-fuzz/seeds
build-fuzz/tests/fuzz_seed_corpus build-fuzz/seeds
# Image to Data starts from a valid file of every format and kind of coding the decoder tests use.
mkdir -p build-fuzz/seeds/image_to_data
/usr/bin/python3 tests/codecs/make_fixtures.py build-fuzz/fixtures
cp build-fuzz/fixtures/*.image build-fuzz/seeds/image_to_data/
# Each format's own target starts from that format's fixtures, the refused ones included.
for format in "${image_formats[@]}"; do
  mkdir -p "build-fuzz/seeds/$format"
  for seed in build-fuzz/fixtures/"${format}"_*.image build-fuzz/fixtures/refused/"${format}"_*.image; do
    cp "$seed" "build-fuzz/seeds/$format/$(basename "$seed")"
  done
done
# Audio to Data also starts from short MP3 and Opus files, as ffmpeg makes them.
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=0.3" -ac 2 -c:a libmp3lame -b:a 32k \
  build-fuzz/seeds/audio_to_data/tone.mp3
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=0.3" -ac 2 -c:a libopus -b:a 16k \
  build-fuzz/seeds/audio_to_data/tone.opus
# The drop's file list starts from lists as file managers send them.
mkdir -p build-fuzz/seeds/uri_list
printf 'file:///home/me/a%%20b.png\r\n' >build-fuzz/seeds/uri_list/one
printf '# dragged\r\nfile://localhost/tmp/%%C3%%A9t%%C3%%A9.wav\r\nfile:/srv/x.dat\r\n' >build-fuzz/seeds/uri_list/three
printf 'file:///a\nhttps://example.com/b\n' >build-fuzz/seeds/uri_list/mixed
# The preview reads all of them: images, sounds and both data files.
mkdir -p build-fuzz/seeds/preview
for kind in data_to_image data_to_audio audio_to_data image_to_data; do
  for seed in build-fuzz/seeds/$kind/*; do
    cp "$seed" "build-fuzz/seeds/preview/${kind}_$(basename "$seed")"
  done
done

# The games' reader starts from both kinds of data file.
mkdir -p build-fuzz/seeds/data_file
for kind in data_to_image data_to_audio; do
  for seed in build-fuzz/seeds/$kind/*; do
    cp "$seed" "build-fuzz/seeds/data_file/${kind}_$(basename "$seed")"
  done
done

source scripts/sanitizer-options.sh
# One fuzzer runs on one core: as many run at once as there are cores, each for its own time.
fuzz_target() {
  local target=$1 corpus=build-fuzz/corpus/$1 artifacts=build-fuzz/artifacts/$1
  # The harness makes its scratch folder here; one left by a crash goes with the next run.
  local scratch=build-fuzz/scratch/$1
  rm -rf "$scratch"
  mkdir -p "$corpus" "$artifacts" "$scratch"
  TMPDIR=$PWD/$scratch build-fuzz/tests/fuzz_$target -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "build-fuzz/seeds/$target"
}
mkdir -p build-fuzz/logs
declare -A target_of=()
failed=()
for target in "${targets[@]}"; do
  while ((${#target_of[@]} >= $(nproc))); do
    wait -n -p pid && status=0 || status=$?
    ((status == 0)) || failed+=("${target_of[$pid]}")
    unset "target_of[$pid]"
  done
  echo "fuzzing $target for $seconds s (build-fuzz/logs/$target.log)"
  fuzz_target "$target" >"build-fuzz/logs/$target.log" 2>&1 &
  target_of[$!]=$target
done
while ((${#target_of[@]} > 0)); do
  wait -n -p pid && status=0 || status=$?
  ((status == 0)) || failed+=("${target_of[$pid]}")
  unset "target_of[$pid]"
done
for target in "${targets[@]}"; do
  echo "== $target: $(grep -E '^stat::number_of_executed_units' "build-fuzz/logs/$target.log" || echo 'no final stats')"
done
if ((${#failed[@]} > 0)); then
  for target in "${failed[@]}"; do
    echo "== the end of $target's log:"
    tail -n 40 "build-fuzz/logs/$target.log"
  done
  echo "fuzzing failed: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzzing found nothing"
