#!/usr/bin/env bash
# Cross-builds the Windows (x86_64, mingw-w64) libraries that the Windows
# build of orvantis-kelmrane links against, from Debian source packages, as
# Debian ships no Windows builds of them:
#   static SFML (system, window, graphics, audio) with freetype, ogg, vorbis
#   and FLAC; OpenAL Soft as OpenAL32.dll; static Dear ImGui with its OpenGL2
#   backend, found with find_package(imgui CONFIG) as imgui::imgui.
#
# Usage: scripts/windows/build-deps.sh <prefix-dir>
# Downloads, sources and build trees go to <prefix-dir>/../windows-deps-work.
# Exit status: 0 built or already up to date; 77 the source packages (or the
# cross tools) cannot be downloaded here; anything else: the build failed.
set -euo pipefail

readonly EXIT_UNAVAILABLE=77
script_path=$(readlink -f "${BASH_SOURCE[0]}")
readonly script_path
repo_dir=$(cd "$(dirname "$script_path")/../.." && pwd)
readonly repo_dir
readonly toolchain=$repo_dir/cmake/mingw-w64-toolchain.cmake
readonly tools=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 cmake make dpkg-dev xz-utils)
readonly packages=(freetype libogg libvorbis flac openal-soft libsfml imgui)
# Some mirrors lack bookworm's openal-soft files; the next release's
# openal-soft builds the same way and serves SFML's OpenAL 1.1 API as well.
readonly newer_release=trixie
readonly stamp_name=.build-deps.stamp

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

# What a build depends on: this script, the toolchain file, and each source
# package's version (openal-soft in both releases, as either may be used).
build_key() {
  local pkg
  cat "$script_path" "$toolchain" | sha256sum | awk '{print "scripts", $1}'
  for pkg in "${packages[@]}"; do
    echo "$pkg $(dsc_of primary "$pkg")"
  done
  echo "openal-soft@$newer_release $(dsc_of newer openal-soft)"
}

# Downloads and unpacks a source package into $src_root/<package>, with its
# Debian patches applied. When a mirror serves the upstream tarball but not
# the Debian packaging, the plain upstream tree is used. Sets fetched_version
# and fetched_note.
fetch_source() {
  local state=$1 pkg=$2
  local downloads=$work/downloads/$state dest=$src_root/$pkg log=$log_dir/fetch-$pkg.log
  local dsc orig
  dsc=$(dsc_of "$state" "$pkg")
  [[ -n $dsc ]] || return 1
  orig=$(source_files "$state" "$pkg" | grep -E '\.orig\.tar\.[a-z0-9]+$' || true)
  fetched_version=${dsc%.dsc}
  fetched_version=${fetched_version#"${pkg}_"}
  fetched_note=
  mkdir -p "$downloads" "$src_root"
  rm -rf "$dest"
  # Failures show up as missing files below; apt has checked the hash of each file it kept.
  (cd "$downloads" && apt_private "$state" source --download-only "$pkg") >>"$log" 2>&1 || true
  if [[ -f $downloads/$dsc ]] && (cd "$downloads" && dpkg-source --no-copy -x "$dsc" "$dest") >>"$log" 2>&1; then
    return 0
  fi
  rm -rf "$dest"
  [[ -n $orig && -f $downloads/$orig ]] || return 1
  mkdir -p "$dest"
  tar -xf "$downloads/$orig" -C "$dest" --strip-components=1
  fetched_note="; upstream tarball only, as the mirror lacks its Debian packaging"
}

fetch_all_sources() {
  local pkg
  rm -f "$log_dir"/fetch-*.log
  for pkg in "${packages[@]}"; do
    [[ $pkg == openal-soft ]] && continue
    fetch_source primary "$pkg" || unavailable "cannot download the $pkg source package (see $log_dir/fetch-$pkg.log)"
    say "source: $pkg $fetched_version$fetched_note"
  done
  if fetch_source primary openal-soft; then
    openal_used="$fetched_version from $codename$fetched_note"
  elif fetch_source newer openal-soft; then
    openal_used="$fetched_version from $newer_release, as $codename's could not be downloaded$fetched_note"
  else
    unavailable "cannot download the openal-soft source package from $codename or $newer_release (see $log_dir/fetch-openal-soft.log)"
  fi
  say "source: openal-soft $openal_used"
}

# The prefix is emptied before a build so that no files of an older build
# linger; refuse that for a folder this script did not make (a prefix of ours
# holds a stamp, written before the first build step).
check_prefix_is_ours() {
  if [[ -e $prefix && ! -f $prefix/$stamp_name && -n $(ls -A "$prefix") ]]; then
    fail "$prefix is not empty and was not made by this script; refusing to replace it"
  fi
}

reset_prefix() {
  rm -rf "$prefix"
  mkdir -p "$prefix"
  echo "# incomplete" >"$prefix/$stamp_name"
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
  run_logged "$log" cmake --install "$build" --strip
}

build_freetype() {
  cmake_package freetype "$src_root/freetype" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_ogg() {
  cmake_package libogg "$src_root/libogg" -DINSTALL_DOCS=OFF
}

build_vorbis() {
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

build_openal() {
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

  local dll=$prefix/bin/OpenAL32.dll runtime
  [[ -f $dll ]] || fail "openal-soft installed no $dll"
  runtime=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ {print $3}' |
    grep -Ei '^lib(gcc|stdc|winpthread)' || true)
  [[ -z $runtime ]] || fail "OpenAL32.dll still needs the MinGW runtime DLLs: ${runtime//$'\n'/ }"
  # SFML looks for the import library by lower-case names only, and the
  # cross linker's file lookup is case-sensitive.
  cp "$prefix/lib/libOpenAL32.dll.a" "$prefix/lib/libopenal32.dll.a"
}

build_sfml() {
  cmake_package libsfml "$src_root/libsfml" \
    -DBUILD_SHARED_LIBS=OFF -DSFML_USE_SYSTEM_DEPS=ON -DSFML_USE_STATIC_STD_LIBS=ON \
    -DSFML_BUILD_NETWORK=OFF -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOC=OFF

  # The installed config links "OpenGL32", a name that only a case-insensitive
  # file system finds; mingw-w64 ships libopengl32.a.
  local deps=$prefix/lib/cmake/SFML/SFMLConfigDependencies.cmake
  sed -i 's/"OpenGL32"/"opengl32"/' "$deps"
  grep -q '"opengl32"' "$deps" || fail "the OpenGL library name in $deps was not fixed"
}

# Dear ImGui ships no build system; this one makes the static core with the
# OpenGL2 backend and std::string helpers, in Debian's header layout
# (include/imgui, backends in include/imgui/backends), plus a CMake package.
write_imgui_project() {
  mkdir -p "$1"
  cat >"$1/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
set(IMGUI_SOURCE_DIR "" CACHE PATH "Unpacked Dear ImGui sources")
file(STRINGS "${IMGUI_SOURCE_DIR}/imgui.h" version_line REGEX "^#define IMGUI_VERSION ")
string(REGEX MATCH "[0-9.]+" imgui_version "${version_line}")
project(imgui VERSION ${imgui_version} LANGUAGES CXX)

set(src ${IMGUI_SOURCE_DIR})
add_library(imgui STATIC
  ${src}/imgui.cpp ${src}/imgui_demo.cpp ${src}/imgui_draw.cpp
  ${src}/imgui_tables.cpp ${src}/imgui_widgets.cpp
  ${src}/misc/cpp/imgui_stdlib.cpp
  ${src}/backends/imgui_impl_opengl2.cpp)
target_include_directories(imgui PRIVATE ${src}
  INTERFACE $<INSTALL_INTERFACE:include/imgui> $<INSTALL_INTERFACE:include/imgui/backends>)
target_link_libraries(imgui PUBLIC opengl32)

install(TARGETS imgui EXPORT imgui ARCHIVE DESTINATION lib)
install(FILES
  ${src}/imgui.h ${src}/imconfig.h ${src}/imgui_internal.h
  ${src}/imstb_rectpack.h ${src}/imstb_textedit.h ${src}/imstb_truetype.h
  ${src}/misc/cpp/imgui_stdlib.h
  DESTINATION include/imgui)
install(FILES ${src}/backends/imgui_impl_opengl2.h DESTINATION include/imgui/backends)
install(EXPORT imgui NAMESPACE imgui:: FILE imguiConfig.cmake DESTINATION lib/cmake/imgui)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(imguiConfigVersion.cmake COMPATIBILITY ExactVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/imguiConfigVersion.cmake DESTINATION lib/cmake/imgui)
EOF
}

build_imgui() {
  local project=$work/imgui-cmake
  write_imgui_project "$project"
  cmake_package imgui "$project" -DIMGUI_SOURCE_DIR="$src_root/imgui"
}

main() {
  if [[ $# -ne 1 || -z $1 ]]; then
    echo "usage: $0 <prefix-dir>" >&2
    exit 2
  fi
  prefix=$(realpath -m "$1")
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
  local key stamp=$prefix/$stamp_name
  key=$(build_key)
  if [[ -f $stamp && "$(grep -v '^#' "$stamp")" == "$key" ]]; then
    say "up to date: $prefix ($(sed -n 's/^# //p' "$stamp"))"
    exit 0
  fi

  ensure_tools
  fetch_all_sources
  reset_prefix
  build_freetype
  build_ogg
  build_vorbis
  build_flac
  build_openal
  build_sfml
  build_imgui
  rm -rf "$src_root" "$build_root"

  { echo "# openal-soft $openal_used"; echo "$key"; } >"$stamp"
  say "done in $((SECONDS / 60))m$((SECONDS % 60))s: $prefix ($(du -sh "$prefix" | cut -f1)), openal-soft $openal_used"
}

main "$@"
