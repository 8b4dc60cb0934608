#!/usr/bin/env bash
# Cross-builds the Windows (x86_64, mingw-w64) libraries that the Windows
# build of orvantis-kelmrane links against, from Debian source packages, as
# Debian ships no Windows builds of them:
#   static SFML (system, window, graphics, audio) with freetype, ogg, vorbis
#   and FLAC; OpenAL Soft as OpenAL32.dll; static Dear ImGui with its OpenGL2
#   backend, found with find_package(imgui CONFIG) as imgui::imgui; static
#   zlib, libspng, libjpeg-turbo (with its SIMD code), giflib, libwebp (with
#   libwebpdemux) and libtiff (over the zlib and libjpeg-turbo above) for our
#   codecs, found with find_package(ZLIB), find_library(spng_static),
#   find_package(JPEG), find_package(GIF), find_library(webp webpdemux) and
#   find_package(TIFF).
#
# Usage: scripts/windows/build-deps.sh <prefix-dir>
# Downloads, sources and build trees go to <prefix-dir>/../windows-deps-work.
# Each library is rebuilt only when its recipe, its source package's version,
# a library it is built against or the toolchain changed; the files of its
# previous build are removed first. Libraries that do not need each other are
# built at the same time, each installed into a staging folder of its own and
# then copied into the prefix, so that the files of each stay known.
# Exit status: 0 built or already up to date; 77 the source packages (or the
# cross tools) cannot be downloaded here; anything else: the build failed.
set -euo pipefail

readonly EXIT_UNAVAILABLE=77
script_path=$(readlink -f "${BASH_SOURCE[0]}")
readonly script_path
repo_dir=$(cd "$(dirname "$script_path")/../.." && pwd)
readonly repo_dir
readonly toolchain=$repo_dir/cmake/mingw-w64-toolchain.cmake
readonly imgui_project=$repo_dir/scripts/windows/imgui
readonly tools=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 cmake make dpkg-dev xz-utils nasm)
# What every library is compiled and linked with: a new version rebuilds them all.
readonly toolchain_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)
# Source packages, in build order; each is built by build_<name, with _ for ->.
readonly packages=(freetype libogg libvorbis flac openal-soft libsfml imgui zlib libspng libjpeg-turbo giflib
  libwebp tiff mpg123 opus opusfile libopusenc)
# What each is built against: a rebuilt library also rebuilds these users of it.
declare -rA built_against=([libvorbis]="libogg" [libsfml]="freetype libogg libvorbis flac openal-soft"
  [libspng]="zlib" [tiff]="zlib libjpeg-turbo" [opusfile]="libogg opus" [libopusenc]="opus")
readonly newer_release=trixie
# The prefix's summary, "# <name> <version>[ from ...]" a line for each library
# (scripts/windows/package.sh lists them); "# incomplete" while a build runs.
# Per library, in $records_name: <name>.key (what it was built from), .files
# (what it installed, relative to the prefix) and .source (its summary line).
readonly stamp_name=.build-deps.stamp
readonly records_name=.build-deps

say() { echo "build-deps: $*"; }
fail() {
  echo "build-deps: error: $*" >&2
  exit 1
}
unavailable() {
  echo "build-deps: skipped: $*" >&2
  exit "$EXIT_UNAVAILABLE"
}

# Runs a command with its output appended to a log; shows the log's end if it fails.
run_logged() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "'$*' failed, full log: $log"
  fi
}

ensure_tools() {
  local missing=() pkg
  for pkg in "${tools[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    return
  fi
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"; } >>"$log_dir/apt-install.log" 2>&1; then
    unavailable "cannot install ${missing[*]} (see $log_dir/apt-install.log)"
  fi
}

# apt-get on a private state of ours (sources, lists, caches), so that the
# machine's own apt configuration and lists stay untouched.
apt_private() {
  local state=$work/apt/$1
  shift
  apt-get -o Dir::Etc::SourceList="$state/sources.list" \
    -o Dir::Etc::SourceParts="$state/sources.list.d" \
    -o Dir::State="$state/state" -o Dir::State::Lists="$state/lists" \
    -o Dir::Cache="$state/cache" \
    -o Acquire::Retries=1 -o Acquire::http::Timeout=30 "$@"
}

make_apt_state() {
  local state=$work/apt/$1 entries=$2
  mkdir -p "$state"/{sources.list.d,state,lists/partial,cache/archives/partial}
  printf '%s\n' "$entries" >"$state/sources.list"
}

# Two states with deb-src twins of the machine's deb entries: "primary" with
# all of its suites, "newer" with its release's suite moved to $newer_release.
setup_apt_states() {
  local targets
  # shellcheck disable=SC2016 # $(FIELD) is apt's own placeholder syntax
  targets=$(apt-get indextargets --no-release-info \
    --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' | awk '$1 == "deb"' | sort -u)
  [[ -n $targets ]] || unavailable "the apt configuration has no deb entries to derive deb-src ones from"
  make_apt_state primary "$(awk '{print "deb-src", $2, $3, $4}' <<<"$targets")"
  make_apt_state newer "$(awk -v release="$codename" -v newer="$newer_release" \
    '$3 == release {print "deb-src", $2, newer, $4}' <<<"$targets")"
}

# Refreshes a state's source index (cheap when unchanged); an index from an
# earlier run still serves when the archive cannot be reached.
refresh_index() {
  local state=$1 release=$2
  if apt_private "$state" update --error-on=any >"$log_dir/apt-update-$state.log" 2>&1; then
    return 0
  fi
  compgen -G "$work/apt/$state/lists/*_Sources*" >/dev/null || return 1
  say "cannot refresh the $release source index, using the one from the last run"
}

# Prints the files a state would download for a source package, one a line.
source_files() {
  local uris
  uris=$(apt_private "$1" source --print-uris -qq "$2" 2>/dev/null) || return 0
  awk '{print $2}' <<<"$uris"
}

dsc_of() { source_files "$1" "$2" | grep '\.dsc$' || true; }

# The toolchain every library is built with: the toolchain file and the
# versions of the cross compiler, linker and Windows headers and libraries.
toolchain_key() {
  sha256sum <"$toolchain" | awk '{print "toolchain", $1}'
  # shellcheck disable=SC2016 # ${Package} is dpkg-query's own placeholder syntax
  dpkg-query -W -f='${Package} ${Version}\n' "${toolchain_packages[@]}"
}

# A library's recipe: its build function, the functions of ours it calls and the project files
# of ours it builds with (ImGui's CMakeLists.txt).
recipe_text() {
  local fn=build_${1//-/_} body name
  body=$(declare -f "$fn")
  echo "$body"
  for name in $(compgen -A function); do
    if [[ $name != "$fn" ]] && grep -qw -- "$name" <<<"$body"; then
      declare -f "$name"
    fi
  done
  [[ $1 != imgui ]] || sha256sum <"$imgui_project/CMakeLists.txt"
}

# What a library's build depends on: its recipe, the toolchain, the source
# versions it may be built from, and the keys of the libraries it is built
# against, which come before it. Sets key_of[<name>].
compute_key() {
  local pkg=$1 dep
  key_of[$pkg]=$(
    {
      recipe_text "$pkg"
      echo "$toolchain_text"
      echo "source $(dsc_of primary "$pkg") $(dsc_of primary "$pkg/$codename")"
      [[ $pkg != openal-soft ]] || echo "source@$newer_release $(dsc_of newer "$pkg")"
      for dep in ${built_against[$pkg]:-}; do
        echo "$dep ${key_of[$dep]}"
      done
    } | sha256sum | cut -d' ' -f1
  )
}

# Downloads and unpacks a source package (the version apt picks by default,
# or the one <selector> names, e.g. zlib/bookworm) into $src_root/<package>,
# with its Debian patches applied. With "upstream-too", when a mirror serves
# the upstream tarball but not the Debian packaging, the plain upstream tree
# is used. Sets fetched_version and fetched_note.
fetch_source() {
  local state=$1 pkg=$2 selector=$3 fallback=$4
  local downloads=$work/downloads/$state dest=$src_root/$pkg log=$log_dir/fetch-$pkg.log
  local dsc orig
  dsc=$(dsc_of "$state" "$selector")
  [[ -n $dsc ]] || return 1
  orig=$(source_files "$state" "$selector" | grep -E '\.orig\.tar\.[a-z0-9]+$' || true)
  fetched_version=${dsc%.dsc}
  fetched_version=${fetched_version#"${pkg}_"}
  fetched_note=
  mkdir -p "$downloads" "$src_root"
  rm -rf "$dest"
  # Failures show up as missing files below; apt has checked the hash of each file it kept.
  (cd "$downloads" && apt_private "$state" source --download-only "$selector") >>"$log" 2>&1 || true
  if [[ -f $downloads/$dsc ]] && (cd "$downloads" && dpkg-source --no-copy -x "$dsc" "$dest") >>"$log" 2>&1; then
    return 0
  fi
  rm -rf "$dest"
  [[ $fallback == upstream-too && -n $orig && -f $downloads/$orig ]] || return 1
  mkdir -p "$dest"
  tar -xf "$downloads/$orig" -C "$dest" --strip-components=1
  fetched_note="; upstream tarball only, as the mirror lacks its Debian packaging"
}

# Fetches the sources of the given packages; records where each came from in
# source_used[<name>]. Some mirrors lack the files of a security update (as
# of zlib's) or all of bookworm's openal-soft: then the release's own version,
# or for openal-soft the next release's (it builds the same way and serves
# SFML's OpenAL 1.1 API as well), is used; a plain upstream tree only when no
# Debian packaging of any of them can be had.
fetch_sources() {
  local pkg fallback attempt state selector note
  rm -f "$log_dir"/fetch-*.log
  for pkg in "$@"; do
    local attempts=("primary $pkg" "primary $pkg/$codename from $codename, its release version, as the update's files could not be downloaded")
    [[ $pkg != openal-soft ]] || attempts+=("newer $pkg from $newer_release, as $codename's could not be downloaded")
    source_used[$pkg]=
    for fallback in debian-only upstream-too; do
      for attempt in "${attempts[@]}"; do
        read -r state selector note <<<"$attempt"
        if fetch_source "$state" "$pkg" "$selector" "$fallback"; then
          source_used[$pkg]="$fetched_version${note:+ $note}$fetched_note"
          break 2
        fi
      done
    done
    [[ -n ${source_used[$pkg]} ]] || unavailable "cannot download the $pkg source package (see $log_dir/fetch-$pkg.log)"
    say "source: $pkg ${source_used[$pkg]}"
  done
}

# A rebuild removes files of the prefix; refuse that for a folder this script
# did not make (a prefix of ours holds a stamp, written before the first build
# step).
check_prefix_is_ours() {
  if [[ -e $prefix && ! -f $prefix/$stamp_name && -n $(ls -A "$prefix") ]]; then
    fail "$prefix is not empty and was not made by this script; refusing to replace it"
  fi
}

# A prefix whose files cannot all be told apart by library is emptied and
# rebuilt whole: a missing one, one whose last build was interrupted, or one
# made before the per-library records.
prefix_is_whole() {
  [[ -d $records && -f $prefix/$stamp_name && "$(head -n 1 "$prefix/$stamp_name")" != "# incomplete" ]]
}

reset_prefix() {
  rm -rf "$prefix"
  mkdir -p "$records"
}

# Removes the files a library's previous build installed, and its record.
remove_library() {
  local pkg=$1 file
  if [[ -f $records/$pkg.files ]]; then
    while IFS= read -r file; do
      rm -f "${prefix:?}/$file"
    done <"$records/$pkg.files"
  fi
  rm -f "$records/$pkg".{key,files,source}
}

# Builds one library, installed into $stage$prefix (DESTDIR), so that the files it
# adds are known while other libraries are built beside it; then copies them into
# the prefix and records them. Its recipe reads and fixes its files under $out.
build_library() {
  local pkg=$1
  stage=$work/stage/$pkg
  out=$stage$prefix
  rm -rf "$stage"
  mkdir -p "$out"
  "build_${pkg//-/_}"
  (cd "$out" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$records/$pkg.files"
  cp -a "$out/." "$prefix/"
  rm -rf "$stage"
  echo "${source_used[$pkg]}" >"$records/$pkg.source"
  echo "${key_of[$pkg]}" >"$records/$pkg.key"
}

# How many libraries are built at once: their configure steps run on one core each.
library_jobs() {
  echo $(($(nproc) / 2 + 2))
}

# Builds the given libraries, each once every library it is built against (among them) is
# done, several at a time; a failed one stops new ones from starting and fails the run.
build_libraries() {
  local -A state=() job_of=()
  local pkg dep ready pid failed=() running=0 max_jobs
  max_jobs=$(library_jobs)
  for pkg in "$@"; do
    state[$pkg]=pending
  done
  while :; do
    if ((${#failed[@]} == 0)); then
      for pkg in "$@"; do
        [[ ${state[$pkg]} == pending ]] && ((running < max_jobs)) || continue
        ready=true
        for dep in ${built_against[$pkg]:-}; do
          [[ ${state[$dep]:-done} == done ]] || ready=false
        done
        $ready || continue
        (build_library "$pkg") &
        job_of[$!]=$pkg
        state[$pkg]=running
        running=$((running + 1))
      done
    fi
    ((running > 0)) || break
    if wait -n -p pid; then
      state[${job_of[$pid]}]=done
    else
      state[${job_of[$pid]}]=failed
      failed+=("${job_of[$pid]}")
    fi
    running=$((running - 1))
  done
  ((${#failed[@]} == 0)) || fail "could not build: ${failed[*]} (logs in $log_dir)"
  for pkg in "$@"; do
    [[ ${state[$pkg]} == done ]] || fail "$pkg was not built"
  done
}

# Configures, builds and installs one CMake project into the prefix.
cmake_package() {
  local name=$1 src=$2
  shift 2
  local build=$build_root/$name log=$log_dir/build-$name.log
  say "building $name"
  rm -rf "$build"
  : >"$log"
  run_logged "$log" cmake -S "$src" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  run_logged "$log" cmake --build "$build" --parallel "$(nproc)"
  run_logged "$log" env DESTDIR="$stage" cmake --install "$build" --strip
}

build_freetype() {
  cmake_package freetype "$src_root/freetype" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_libogg() {
  cmake_package libogg "$src_root/libogg" -DINSTALL_DOCS=OFF
}

build_libvorbis() {
  cmake_package libvorbis "$src_root/libvorbis"
}

build_flac() {
  # MinGW's stack protector and _FORTIFY_SOURCE would make every program
  # linking libFLAC also need libssp.
  cmake_package flac "$src_root/flac" \
    -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
    -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
}

build_openal_soft() {
  # A DLL keeps this LGPL library replaceable, as its licence asks; it carries
  # its own C/C++ runtime so that OpenAL32.dll is the only DLL to ship.
  cmake_package openal-soft "$src_root/openal-soft" \
    -DLIBTYPE=SHARED -DALSOFT_UTILS=OFF -DALSOFT_NO_CONFIG_UTIL=ON \
    -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF -DALSOFT_BUILD_IMPORT_LIB=OFF \
    -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF \
    -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF -DALSOFT_INSTALL_EXAMPLES=OFF \
    -DALSOFT_INSTALL_UTILS=OFF -DALSOFT_UPDATE_BUILD_VERSION=OFF \
    -DALSOFT_BACKEND_PIPEWIRE=OFF -DALSOFT_BACKEND_PULSEAUDIO=OFF -DALSOFT_BACKEND_JACK=OFF \
    -DALSOFT_REQUIRE_WASAPI=ON -DALSOFT_REQUIRE_WINMM=ON \
    -DALSOFT_STATIC_LIBGCC=ON -DALSOFT_STATIC_STDCXX=ON -DALSOFT_STATIC_WINPTHREAD=ON

  local dll=$out/bin/OpenAL32.dll runtime
  [[ -f $dll ]] || fail "openal-soft installed no $dll"
  runtime=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ {print $3}' |
    grep -Ei '^lib(gcc|stdc|winpthread)' || true)
  [[ -z $runtime ]] || fail "OpenAL32.dll still needs the MinGW runtime DLLs: ${runtime//$'\n'/ }"
  # SFML looks for the import library by lower-case names only, and the
  # cross linker's file lookup is case-sensitive.
  cp "$out/lib/libOpenAL32.dll.a" "$out/lib/libopenal32.dll.a"
}

build_libsfml() {
  cmake_package libsfml "$src_root/libsfml" \
    -DBUILD_SHARED_LIBS=OFF -DSFML_USE_SYSTEM_DEPS=ON -DSFML_USE_STATIC_STD_LIBS=ON \
    -DSFML_BUILD_NETWORK=OFF -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOC=OFF

  # The installed config links "OpenGL32", a name that only a case-insensitive
  # file system finds; mingw-w64 ships libopengl32.a.
  local deps=$out/lib/cmake/SFML/SFMLConfigDependencies.cmake
  sed -i 's/"OpenGL32"/"opengl32"/' "$deps"
  grep -q '"opengl32"' "$deps" || fail "the OpenGL library name in $deps was not fixed"
}

# Configures, builds and installs one autotools project into the prefix, static only. The
# configure scripts that add -D_FORTIFY_SOURCE=2 of their own would make every program linking the
# library also need libssp: the define is taken out of the generated makefiles.
autotools_package() {
  local name=$1 src=$2
  shift 2
  local build=$build_root/$name log=$log_dir/build-$name.log
  say "building $name"
  rm -rf "$build"
  mkdir -p "$build"
  : >"$log"
  run_logged "$log" env -C "$build" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH= \
    CC=x86_64-w64-mingw32-gcc-posix "$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
    --disable-shared --enable-static "$@"
  find "$build" -name Makefile -exec sed -i 's/ -D_FORTIFY_SOURCE=2//g' {} +
  run_logged "$log" make -C "$build" --jobs="$(nproc)"
  run_logged "$log" make -C "$build" install DESTDIR="$stage"
  if find "$build" -name '*.a' -exec x86_64-w64-mingw32-nm {} + 2>/dev/null | grep ' U __[a-z]*_chk$' >/dev/null; then
    fail "$name left calls into libssp (_FORTIFY_SOURCE) in the prefix"
  fi
}

# MP3: the library alone, with its x86-64 decoders picked at run time. A DLL keeps this LGPL
# library replaceable, as its licence asks.
build_mpg123() {
  autotools_package mpg123 "$src_root/mpg123" --enable-shared --disable-static --disable-components \
    --enable-libmpg123 --with-cpu=x86-64 --disable-modules
  [[ -f $out/bin/libmpg123-0.dll ]] || fail "mpg123 installed no bin/libmpg123-0.dll"
}

# Its Debian source lacks the files its CMake build includes; the stack protector would need libssp.
build_opus() {
  autotools_package opus "$src_root/opus" --disable-doc --disable-extra-programs --disable-stack-protector
}

# Ogg Opus files read from our own streams: no HTTP, so no OpenSSL.
build_opusfile() {
  autotools_package opusfile "$src_root/opusfile" --disable-http --disable-examples --disable-doc
}

build_libopusenc() {
  autotools_package libopusenc "$src_root/libopusenc" --disable-examples --disable-doc
}

# Dear ImGui ships no build system: ours is scripts/windows/imgui/CMakeLists.txt.
build_imgui() {
  cmake_package imgui "$imgui_project" -DIMGUI_SOURCE_DIR="$src_root/imgui"
}

# Debian's zlib source lacks the win32 folder that zlib's own MinGW builds
# need; its Unix configure makes the static libz.a and zlib.pc for any CHOST.
build_zlib() {
  local build=$build_root/zlib log=$log_dir/build-zlib.log
  say "building zlib"
  : >"$log"
  rm -rf "$build"
  mkdir -p "$build_root"
  cp -a "$src_root/zlib" "$build"
  run_logged "$log" env -C "$build" CHOST=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
    ./configure --static --prefix="$prefix"
  run_logged "$log" make -C "$build" --jobs="$(nproc)" libz.a
  run_logged "$log" make -C "$build" install DESTDIR="$stage"
}

build_libspng() {
  # A static-only configuration fails (its CMakeLists sets the shared
  # target's include folder in the static branch): the DLL is built, then
  # dropped, so that nothing links it by mistake.
  cmake_package libspng "$src_root/libspng" -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF
  rm -f "$out"/lib/libspng.dll "$out"/lib/libspng.dll.a
  [[ -f $out/lib/libspng_static.a ]] || fail "libspng installed no libspng_static.a"
  # Its pkg-config file names the DLL; spng.h wants SPNG_STATIC for the static library.
  local pc=$out/lib/pkgconfig/libspng.pc
  sed -i -e 's/-lspng$/-lspng_static/' -e 's/^Cflags: .*/& -DSPNG_STATIC/' "$pc"
  grep -q -- '-lspng_static' "$pc" || fail "the library name in $pc was not fixed"
}

build_libjpeg_turbo() {
  # The libjpeg 6.2 API, as Debian's libjpeg62-turbo serves; the SIMD code is
  # assembled with nasm and required, so that a build without it fails.
  cmake_package libjpeg-turbo "$src_root/libjpeg-turbo" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  # Without -q, grep reads all of nm's output: no broken pipe to fail the test.
  x86_64-w64-mingw32-nm "$out/lib/libjpeg.a" | grep ' T jsimd_idct_islow_avx2$' >/dev/null ||
    fail "libjpeg.a lacks the SIMD code"
}

# giflib ships a Unix makefile only; its static library is all we take.
build_giflib() {
  local src=$src_root/giflib log=$log_dir/build-giflib.log
  say "building giflib"
  : >"$log"
  run_logged "$log" make -C "$src" --jobs="$(nproc)" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar libgif.a
  run_logged "$log" install -D -m 644 "$src/gif_lib.h" "$out/include/gif_lib.h"
  run_logged "$log" install -D -m 644 "$src/libgif.a" "$out/lib/libgif.a"
}

# The libraries alone: none of libwebp's tools, which would look for image libraries of their own.
build_libwebp() {
  cmake_package libwebp "$src_root/libwebp" -DBUILD_SHARED_LIBS=OFF \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
  local lib
  for lib in libwebp.a libwebpdemux.a; do
    [[ -f $out/lib/$lib ]] || fail "libwebp installed no $lib"
  done
}

# Its own codecs (LZW, PackBits and the rest) and the Deflate and JPEG ones over the prefix's
# zlib and libjpeg-turbo; every codec needing another library is off, as are its tools.
build_tiff() {
  cmake_package tiff "$src_root/tiff" -DBUILD_SHARED_LIBS=OFF \
    -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF \
    -Dzlib=ON -Djpeg=ON -Dold-jpeg=OFF -Djpeg12=OFF -Dpixarlog=OFF -Dlibdeflate=OFF \
    -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF
  local conf=$out/include/tiffconf.h
  [[ -f $out/lib/libtiff.a ]] || fail "tiff installed no libtiff.a"
  grep -q '^#define ZIP_SUPPORT 1' "$conf" && grep -q '^#define JPEG_SUPPORT 1' "$conf" ||
    fail "libtiff was built without its Deflate or JPEG codec"
}

main() {
  if [[ $# -ne 1 || -z $1 ]]; then
    echo "usage: $0 <prefix-dir>" >&2
    exit 2
  fi
  prefix=$(realpath -m "$1")
  records=$prefix/$records_name
  work=$(dirname "$prefix")/windows-deps-work
  src_root=$work/src
  build_root=$work/build
  log_dir=$work/logs
  # shellcheck source=/dev/null
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  check_prefix_is_ours
  mkdir -p "$log_dir"
  # One run at a time per work folder; a second one waits, then finds it up to date.
  exec 9>"$work/lock"
  flock 9

  setup_apt_states
  refresh_index primary "$codename" || unavailable "no Debian source index could be downloaded (no network or no deb-src access)"
  refresh_index newer "$newer_release" || say "no $newer_release source index; openal-soft can only come from $codename"
  ensure_tools

  declare -gA key_of=() source_used=()
  local toolchain_text pkg stale=() stamp=$prefix/$stamp_name whole=true
  toolchain_text=$(toolchain_key)
  prefix_is_whole || whole=false
  for pkg in "${packages[@]}"; do
    compute_key "$pkg"
    if ! $whole || [[ ! -f $records/$pkg.key || "$(cat "$records/$pkg.key")" != "${key_of[$pkg]}" ]]; then
      stale+=("$pkg")
    fi
  done
  local gone=()
  if $whole; then
    for pkg in $(find "$records" -name '*.key' -printf '%f\n' | sed 's/\.key$//'); do
      [[ -v "key_of[$pkg]" ]] || gone+=("$pkg")
    done
  fi
  if ((${#stale[@]} == 0 && ${#gone[@]} == 0)); then
    say "up to date: $prefix"
    exit 0
  fi

  fetch_sources "${stale[@]}"
  $whole || reset_prefix
  echo "# incomplete" >"$stamp"
  for pkg in "${gone[@]}"; do
    say "removing $pkg"
    remove_library "$pkg"
  done
  for pkg in "${stale[@]}"; do
    remove_library "$pkg"
  done
  build_libraries "${stale[@]}"
  rm -rf "$src_root" "$build_root" "$work/stage"

  for pkg in "${packages[@]}"; do
    echo "# $pkg $(cat "$records/$pkg.source")"
  done >"$stamp"
  say "done in $((SECONDS / 60))m$((SECONDS % 60))s: $prefix ($(du -sh "$prefix" | cut -f1));" \
    "built: ${stale[*]:-none}; removed: ${gone[*]:-none}"
}

main "$@"
