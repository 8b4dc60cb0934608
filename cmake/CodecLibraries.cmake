# The codecs' libraries, as ok::zlib, ok::spng, ok::jpeg (the libjpeg API of libjpeg-turbo) and
# ok::gif on every platform: the system's on Linux, the static ones of the prefix on Windows; and
# ok::stb_image, Debian's header-only stb_image (libstb-dev), the same file for every platform.
# The sound codecs' own decoders, ok::flac (libFLAC) and ok::vorbisfile (with libvorbis and libogg),
# are the libraries SFML's audio module links: the system's, or the prefix's static ones.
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

find_path(FLAC_INCLUDE_DIR FLAC/stream_decoder.h REQUIRED)
find_library(FLAC_LIBRARY NAMES FLAC REQUIRED)
add_library(ok::flac INTERFACE IMPORTED)
target_include_directories(ok::flac SYSTEM INTERFACE ${FLAC_INCLUDE_DIR})
target_link_libraries(ok::flac INTERFACE ${FLAC_LIBRARY})
if(WIN32)
  # libFLAC's headers declare DLL imports unless told the library is static.
  target_compile_definitions(ok::flac INTERFACE FLAC__NO_DLL)
endif()
find_path(VORBISFILE_INCLUDE_DIR vorbis/vorbisfile.h REQUIRED)
find_library(VORBISFILE_LIBRARY NAMES vorbisfile REQUIRED)
find_library(VORBIS_LIBRARY NAMES vorbis REQUIRED)
find_library(OGG_LIBRARY NAMES ogg REQUIRED)
add_library(ok::vorbisfile INTERFACE IMPORTED)
target_include_directories(ok::vorbisfile SYSTEM INTERFACE ${VORBISFILE_INCLUDE_DIR})
target_link_libraries(ok::vorbisfile INTERFACE ${VORBISFILE_LIBRARY} ${VORBIS_LIBRARY} ${OGG_LIBRARY})
