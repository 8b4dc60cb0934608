# orvantis_kelmrane_add_data_files(TARGET <name> KIND image|audio DIRECTION encrypt|decrypt
#                                  OUTPUT_DIRECTORY <dir> [EXTENSION <ext>]
#                                  [FLIP_Y] [PREMULTIPLY] [UNPREMULTIPLY] [QUALITY <1-100>]
#                                  [EFFORT <0-9>] SOURCES <file>...)
#
# Converts each source with OrvantisKelmrane::convert into <dir>/<name without its last
# extension>.<ext>, as the converter's --out-dir form names it. EXTENSION defaults to dat for
# encrypt and is required for decrypt, where it picks the format. Each file is its own custom
# command, so a build converts only the files that changed (or all of them when the converter
# did) and runs as many at once as it runs jobs. <name> is a custom target, part of ALL, that
# depends on every file written. Relative sources are taken from the current source folder, a
# relative <dir> from the current binary folder. FLIP_Y (images, either direction), PREMULTIPLY
# (encrypt image) and UNPREMULTIPLY (decrypt image) are the converter's --flip-y, --premultiply
# and --unpremultiply; QUALITY (decrypt image to webp or jpg) is its --quality, EFFORT (decrypt
# image to lossless webp) its --effort.
function(orvantis_kelmrane_add_data_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "FLIP_Y;PREMULTIPLY;UNPREMULTIPLY" "TARGET;KIND;DIRECTION;OUTPUT_DIRECTORY;EXTENSION;QUALITY;EFFORT" "SOURCES")
  set(usage "orvantis_kelmrane_add_data_files(TARGET <name> KIND image|audio DIRECTION encrypt|decrypt OUTPUT_DIRECTORY <dir> [EXTENSION <ext>] [FLIP_Y] [PREMULTIPLY] [UNPREMULTIPLY] [QUALITY <1-100>] [EFFORT <0-9>] SOURCES <file>...)")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvantis_kelmrane_add_data_files: unexpected arguments ${arg_UNPARSED_ARGUMENTS}; use ${usage}")
  endif()
  foreach(required TARGET KIND DIRECTION OUTPUT_DIRECTORY SOURCES)
    if("${arg_${required}}" STREQUAL "")
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: ${required} is missing; use ${usage}")
    endif()
  endforeach()
  if(NOT arg_KIND MATCHES "^(image|audio)$")
    message(FATAL_ERROR "orvantis_kelmrane_add_data_files: KIND is ${arg_KIND}, not image or audio")
  endif()
  if(NOT arg_DIRECTION MATCHES "^(encrypt|decrypt)$")
    message(FATAL_ERROR "orvantis_kelmrane_add_data_files: DIRECTION is ${arg_DIRECTION}, not encrypt or decrypt")
  endif()

  set(options "")
  if(arg_FLIP_Y OR arg_PREMULTIPLY OR arg_UNPREMULTIPLY)
    if(NOT arg_KIND STREQUAL "image")
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: FLIP_Y, PREMULTIPLY and UNPREMULTIPLY go with KIND image")
    endif()
    if(arg_PREMULTIPLY AND NOT arg_DIRECTION STREQUAL "encrypt")
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: PREMULTIPLY goes with DIRECTION encrypt (decrypt takes UNPREMULTIPLY)")
    endif()
    if(arg_UNPREMULTIPLY AND NOT arg_DIRECTION STREQUAL "decrypt")
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: UNPREMULTIPLY goes with DIRECTION decrypt (encrypt takes PREMULTIPLY)")
    endif()
  endif()
  foreach(option FLIP_Y PREMULTIPLY UNPREMULTIPLY)
    if(arg_${option})
      string(TOLOWER "--${option}" flag)
      string(REPLACE "_" "-" flag "${flag}")
      list(APPEND options "${flag}")
    endif()
  endforeach()

  # As the converter refuses them, but at configure time rather than on the first build.
  if(DEFINED arg_QUALITY OR "QUALITY" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    if(NOT arg_QUALITY MATCHES "^[0-9]+$" OR arg_QUALITY LESS 1 OR arg_QUALITY GREATER 100)
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: QUALITY is '${arg_QUALITY}', not a whole number from 1 to 100")
    endif()
    string(TOLOWER "${arg_EXTENSION}" lossy)
    if(NOT arg_KIND STREQUAL "image" OR NOT arg_DIRECTION STREQUAL "decrypt" OR NOT lossy MATCHES "^\\.?(webp|jpg|jpeg)$")
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: QUALITY goes with KIND image DIRECTION decrypt and EXTENSION webp or jpg")
    endif()
    list(APPEND options --quality ${arg_QUALITY})
  endif()
  if(DEFINED arg_EFFORT OR "EFFORT" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    if(NOT arg_EFFORT MATCHES "^[0-9]$")
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: EFFORT is '${arg_EFFORT}', not a whole number from 0 to 9")
    endif()
    string(TOLOWER "${arg_EXTENSION}" lossless)
    if(NOT arg_KIND STREQUAL "image" OR NOT arg_DIRECTION STREQUAL "decrypt" OR NOT lossless MATCHES "^\\.?webp$"
       OR DEFINED arg_QUALITY)
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: EFFORT goes with KIND image DIRECTION decrypt and EXTENSION webp, without QUALITY")
    endif()
    list(APPEND options --effort ${arg_EFFORT})
  endif()

  set(extension "${arg_EXTENSION}")
  if(NOT DEFINED arg_EXTENSION AND NOT "EXTENSION" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    if(arg_DIRECTION STREQUAL "decrypt")
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: DIRECTION decrypt needs an EXTENSION (for example png or wav)")
    endif()
    set(extension dat)
  endif()
  string(REGEX REPLACE "^\\." "" extension "${extension}")
  if(extension STREQUAL "" OR extension MATCHES "[/\\]")
    message(FATAL_ERROR "orvantis_kelmrane_add_data_files: EXTENSION needs an extension without a folder separator")
  endif()

  cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
    OUTPUT_VARIABLE output_dir)
  set(outputs "")
  foreach(source IN LISTS arg_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    cmake_path(GET source STEM LAST_ONLY name)
    set(output "${output_dir}/${name}.${extension}")
    # Two sources of one name, or a file converted onto itself, would lose data: the converter
    # refuses such a run, and so does the build.
    if(output STREQUAL source)
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: ${source} would be written over itself")
    endif()
    get_property(earlier GLOBAL PROPERTY "orvantis_kelmrane_source_of:${output}")
    if(earlier)
      message(FATAL_ERROR "orvantis_kelmrane_add_data_files: ${output} would be written from both ${earlier} and ${source}")
    endif()
    set_property(GLOBAL PROPERTY "orvantis_kelmrane_source_of:${output}" "${source}")

    cmake_path(GET source FILENAME shown)
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
      COMMAND OrvantisKelmrane::convert ${arg_DIRECTION} ${arg_KIND} ${options} "${source}" "${output}"
      DEPENDS "${source}" OrvantisKelmrane::convert
      COMMENT "Converting ${shown} to ${name}.${extension}"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${arg_TARGET} ALL DEPENDS ${outputs})
endfunction()
