# The codecs' libraries, as ok::zlib, ok::spng, ok::jpeg (the libjpeg API of libjpeg-turbo),
# ok::gif, ok::webp (libwebp with libwebpdemux) and ok::tiff (libtiff) on every platform: the system's on Linux, the
# static ones of the prefix on Windows; and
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
# libwebpdemux's animation decoder calls into libwebp, so it comes first on the link line.
find_path(WEBP_INCLUDE_DIR webp/decode.h REQUIRED)
find_library(WEBP_LIBRARY NAMES webp REQUIRED)
find_library(WEBPDEMUX_LIBRARY NAMES webpdemux REQUIRED)
add_library(ok::webp INTERFACE IMPORTED)
target_include_directories(ok::webp SYSTEM INTERFACE ${WEBP_INCLUDE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(ok::webp INTERFACE ${WEBPDEMUX_LIBRARY} ${WEBP_LIBRARY} Threads::Threads)
find_package(TIFF 4.5 REQUIRED)
add_library(ok::tiff INTERFACE IMPORTED)
target_link_libraries(ok::tiff INTERFACE TIFF::TIFF)
if(WIN32)
  # The prefix's static libtiff calls into its zlib and libjpeg-turbo.
  target_link_libraries(ok::tiff INTERFACE JPEG::JPEG ZLIB::ZLIB)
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
  target_link_libraries(ok::opusfile INTERFACE ${OPUS_LIBRARY} ${OGG_LIBRARY})
  target_link_libraries(ok::opusenc INTERFACE ${OPUS_LIBRARY})
endif()
