#!/usr/bin/env bash
# Runs scripts/run.sh as a new user would, on a clone of the source tree (what is committed plus
# any edits not yet committed), with GoogleTest hidden, no network and no display: it must build
# the program and the converter, nothing else, and say that a display is missing.
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! unshare -m true 2>/dev/null; then
  echo "SKIP: needs root to hide GoogleTest in a private mount namespace" >&2
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
clone=$scratch/clone
git clone -q "$source_dir" "$clone"
git -C "$clone" checkout -q --detach "$(git -C "$source_dir" rev-parse HEAD)"
git -C "$source_dir" diff --binary HEAD > "$scratch/edits.patch"
if [[ -s "$scratch/edits.patch" ]]; then
  git -C "$clone" apply "$scratch/edits.patch"
fi
git -C "$source_dir" ls-files -z --others --exclude-standard |
  tar -C "$source_dir" --null -T - -cf - | tar -C "$clone" -xf -

# Files of GoogleTest's packages, hidden below: their folders behind an empty one, their other
# files behind /dev/null. Their links point into these, so they end up pointing at nothing.
gtest_packages=()
for pkg in libgtest-dev libgmock-dev googletest; do
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    gtest_packages+=("$pkg")
  fi
done
if ((${#gtest_packages[@]})); then
  dpkg -L "${gtest_packages[@]}" > "$scratch/gtest-files"
else
  : > "$scratch/gtest-files"
fi

cat > "$scratch/hidden.sh" <<'HIDDEN'
set -euo pipefail
scratch=$1 clone=$2
mkdir "$scratch/empty"
while read -r path; do
  if [[ ! -L "$path" && -d "$path" && "$(basename "$path")" =~ gtest|gmock|GTest|googletest ]]; then
    mount --bind "$scratch/empty" "$path"
  fi
done < <(sort "$scratch/gtest-files")
while read -r path; do
  if [[ ! -L "$path" && -f "$path" ]]; then
    mount --bind /dev/null "$path"
  fi
done < "$scratch/gtest-files"

# The old command A configured the tests too: here that must stop where it stopped for the user.
if cmake -S "$clone" -B "$scratch/with-tests" > "$scratch/with-tests.log" 2>&1; then
  echo "FAIL: GoogleTest is still found with its files hidden" >&2
  exit 1
fi
grep -q "Could NOT find GTest" "$scratch/with-tests.log" || {
  cat "$scratch/with-tests.log" >&2
  echo "FAIL: configuring with the tests failed, but not for want of GoogleTest" >&2
  exit 1
}

cd "$scratch"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY bash "$clone/scripts/run.sh" > "$scratch/run.out" 2> "$scratch/run.err" || status=$?
echo "$status" > "$scratch/run.status"
HIDDEN

export CMAKE_BUILD_PARALLEL_LEVEL=2
if command -v ccache > /dev/null; then
  # Every run's clone sits at a new path: compile relative to it so later runs hit the cache.
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$scratch CCACHE_NOHASHDIR=1
fi
start=$SECONDS
unshare -m -n bash "$scratch/hidden.sh" "$scratch" "$clone"
echo "scripts/run.sh took $((SECONDS - start)) s"

status=$(cat "$scratch/run.status")
if [[ "$status" != 1 ]]; then
  cat "$scratch/run.out" "$scratch/run.err" >&2
  fail "scripts/run.sh exited with $status, not 1 for the missing display"
fi
grep -q "^orvantis-kelmrane needs a display and none is set" "$scratch/run.err" || {
  cat "$scratch/run.err" >&2
  fail "scripts/run.sh did not say that the display is missing"
}
! grep -q "^Installing:" "$scratch/run.out" || fail "scripts/run.sh tried to install packages: $(grep '^Installing:' "$scratch/run.out")"

build=$clone/build-run
[[ -x "$build/orvantis-kelmrane" ]] || fail "build-run/orvantis-kelmrane was not built"
[[ -x "$build/orvantis-kelmrane-convert" ]] || fail "build-run/orvantis-kelmrane-convert was not built"
"$build/orvantis-kelmrane-convert" --version > /dev/null || fail "the converter that was built does not run"
built=$(cd "$build" && find . -maxdepth 1 -type f -perm -u+x -printf '%P\n' | sort | tr '\n' ' ')
[[ "$built" == "orvantis-kelmrane orvantis-kelmrane-convert " ]] || fail "built more than the program and the converter: $built"
[[ ! -e "$build/tests" ]] || fail "the tests were configured"
echo "built the program and the converter only, and said the display is missing"
