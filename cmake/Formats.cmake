# The formats the conversions read and write, as the package's texts name them: the .deb's
# Description, the AppStream metainfo and the manual page are made from these lists, and
# tests/packages/format_texts_test.py checks them against the decoder and encoder tables.
set(OK_IMAGES_READ BMP PNG TGA JPEG GIF PSD HDR PIC PNM QOI WebP TIFF)
set(OK_IMAGES_WRITTEN BMP PNG TGA JPEG QOI WebP TIFF)
set(OK_SOUNDS_READ WAV "Ogg Vorbis" FLAC MP3 Opus)
set(OK_SOUNDS_WRITTEN WAV "Ogg Vorbis" FLAC Opus)
# What Data to Image and Data to Audio take as the target's extension, in the manual's order.
set(OK_IMAGE_EXTENSIONS .png .bmp .tga .jpg .jpeg .qoi .webp .tif .tiff)
set(OK_SOUND_EXTENSIONS .wav .ogg .flac .opus)

# "A, B and C" from a list.
function(ok_format_phrase out)
  list(LENGTH ARGN count)
  if(count LESS 2)
    string(JOIN "" phrase ${ARGN})
  else()
    math(EXPR last_index "${count} - 1")
    list(GET ARGN ${last_index} last)
    list(REMOVE_AT ARGN ${last_index})
    string(JOIN ", " phrase ${ARGN})
    string(APPEND phrase " and ${last}")
  endif()
  set(${out} "${phrase}" PARENT_SCOPE)
endfunction()

ok_format_phrase(OK_IMAGES_READ_PHRASE ${OK_IMAGES_READ})
ok_format_phrase(OK_IMAGES_WRITTEN_PHRASE ${OK_IMAGES_WRITTEN})
ok_format_phrase(OK_SOUNDS_READ_PHRASE ${OK_SOUNDS_READ})
ok_format_phrase(OK_SOUNDS_WRITTEN_PHRASE ${OK_SOUNDS_WRITTEN})
set(OK_FORMATS_SENTENCE "It reads ${OK_IMAGES_READ_PHRASE} images and ${OK_SOUNDS_READ_PHRASE} sounds, and writes ${OK_IMAGES_WRITTEN_PHRASE} images and ${OK_SOUNDS_WRITTEN_PHRASE} sounds.")

string(JOIN ", " OK_IMAGE_EXTENSIONS_TEXT ${OK_IMAGE_EXTENSIONS})
string(JOIN ", " OK_SOUND_EXTENSIONS_TEXT ${OK_SOUND_EXTENSIONS})

# Words into lines of at most `width` characters.
function(ok_wrap out width text)
  string(REPLACE " " ";" words "${text}")
  set(lines "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER width)
      string(APPEND lines "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${lines}${line}" PARENT_SCOPE)
endfunction()
