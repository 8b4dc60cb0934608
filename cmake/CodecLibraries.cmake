# The codecs' libraries, as ok::zlib, ok::spng, ok::jpeg (the libjpeg API of libjpeg-turbo) and
# ok::gif on every platform: the system's on Linux, the static ones of the prefix on Windows; and
# ok::stb_image, Debian's header-only stb_image (libstb-dev), the same file for every platform.
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF 5 REQUIRED)
find_path(SPNG_INCLUDE_DIR spng.h REQUIRED)
find_library(SPNG_LIBRARY NAMES spng_static spng REQUIRED)
add_library(ok::zlib INTERFACE IMPORTED)
target_link_libraries(ok::zlib INTERFACE ZLIB::ZLIB)
add_library(ok::jpeg INTERFACE IMPORTED)
target_link_libraries(ok::jpeg INTERFACE JPEG::JPEG)
add_library(ok::gif INTERFACE IMPORTED)
target_link_libraries(ok::gif INTERFACE GIF::GIF)
add_library(ok::spng INTERFACE IMPORTED)
target_include_directories(ok::spng SYSTEM INTERFACE ${SPNG_INCLUDE_DIR})
target_link_libraries(ok::spng INTERFACE ${SPNG_LIBRARY} ZLIB::ZLIB)
if(WIN32)
  # spng.h declares its functions as DLL imports unless told the library is static.
  target_compile_definitions(ok::spng INTERFACE SPNG_STATIC)
endif()
# Only stb's own folder: a cross build must not see the rest of the host's /usr/include.
find_path(STB_IMAGE_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(ok::stb_image INTERFACE IMPORTED)
target_include_directories(ok::stb_image SYSTEM INTERFACE ${STB_IMAGE_INCLUDE_DIR})

# The sound formats SFML has no codec for: ok::mpg123 (MP3), ok::opusfile (reading Ogg Opus) and
# ok::opusenc (writing it). The Windows prefix's Opus libraries are static, so libopus and libogg
# are named there; Debian's shared ones load their own.
find_path(MPG123_INCLUDE_DIR mpg123.h REQUIRED)
find_library(MPG123_LIBRARY mpg123 REQUIRED)
find_path(OPUS_INCLUDE_DIR opusfile.h PATH_SUFFIXES opus REQUIRED)
find_library(OPUSFILE_LIBRARY opusfile REQUIRED)
find_library(OPUSENC_LIBRARY opusenc REQUIRED)
add_library(ok::mpg123 INTERFACE IMPORTED)
target_include_directories(ok::mpg123 SYSTEM INTERFACE ${MPG123_INCLUDE_DIR})
target_link_libraries(ok::mpg123 INTERFACE ${MPG123_LIBRARY})
add_library(ok::opusfile INTERFACE IMPORTED)
target_include_directories(ok::opusfile SYSTEM INTERFACE ${OPUS_INCLUDE_DIR})
target_link_libraries(ok::opusfile INTERFACE ${OPUSFILE_LIBRARY})
add_library(ok::opusenc INTERFACE IMPORTED)
target_include_directories(ok::opusenc SYSTEM INTERFACE ${OPUS_INCLUDE_DIR})
target_link_libraries(ok::opusenc INTERFACE ${OPUSENC_LIBRARY})
if(WIN32)
  find_library(OPUS_LIBRARY opus REQUIRED)
  find_library(OGG_LIBRARY ogg REQUIRED)
  target_link_libraries(ok::opusfile INTERFACE ${OPUS_LIBRARY} ${OGG_LIBRARY})
  target_link_libraries(ok::opusenc INTERFACE ${OPUS_LIBRARY})
endif()
