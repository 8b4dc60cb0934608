# Cross-compiles for 64-bit Windows with Debian's mingw-w64.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-toolchain.cmake \
#         -DCMAKE_PREFIX_PATH=/abs/path/to/windows-deps ...
#
# Each CMAKE_PREFIX_PATH entry (the prefix made by scripts/windows/build-deps.sh)
# also becomes a find root, so packages and libraries are found there and in
# the mingw-w64 sysroot, never among the build machine's Linux libraries.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
# The -posix variants: the win32 thread model lacks std::thread and std::mutex.
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

# Tools run on the build machine; everything linked comes from the roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would otherwise report the build machine's Linux libraries.
set(_mingw_pkg_config_dirs /usr/${MINGW_TRIPLET}/lib/pkgconfig)
foreach(_root IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND _mingw_pkg_config_dirs ${_root}/lib/pkgconfig ${_root}/share/pkgconfig)
endforeach()
string(REPLACE ";" ":" _mingw_pkg_config_dirs "${_mingw_pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_mingw_pkg_config_dirs}")
unset(_mingw_pkg_config_dirs)
unset(_root)
