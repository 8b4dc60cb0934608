# Included first by the compile check's Windows configuration: the libraries with no Windows build
# on this machine are answered with bare targets. SFML's carry the host's SFML headers (the same
# for every platform), the others nothing, as no Windows-only source includes their headers; every
# other package is looked for as usual.
macro(ok_stub_package method package)
  if("${package}" STREQUAL "SFML")
    foreach(module graphics window system audio)
      add_library(sfml-${module} INTERFACE IMPORTED)
      target_include_directories(sfml-${module} SYSTEM INTERFACE ${OK_STUB_SFML_INCLUDE})
    endforeach()
    set(SFML_FOUND TRUE)
  elseif("${package}" MATCHES "^(imgui|ZLIB|JPEG|GIF|TIFF)$")
    set(target_of_imgui imgui::imgui)
    set(target_of_TIFF TIFF::TIFF)
    set(target_of_ZLIB ZLIB::ZLIB)
    set(target_of_JPEG JPEG::JPEG)
    set(target_of_GIF GIF::GIF)
    add_library(${target_of_${package}} INTERFACE IMPORTED)
    set(${package}_FOUND TRUE)
  elseif("${package}" STREQUAL "OpenAL")
    # No Windows-only source includes OpenAL's headers; its DLL is only installed.
    set(OpenAL_FOUND TRUE)
    set(OPENAL_INCLUDE_DIR "")
    set(OPENAL_LIBRARY "")
    set(OK_OPENAL_DLL ${CMAKE_CURRENT_LIST_FILE} CACHE FILEPATH "")
    # Nor libmpg123's, whose DLL is also only installed.
    set(OK_MPG123_DLL ${CMAKE_CURRENT_LIST_FILE} CACHE FILEPATH "")
  else()
    find_package(${package} ${ARGN} BYPASS_PROVIDER)
  endif()
endmacro()
cmake_language(SET_DEPENDENCY_PROVIDER ok_stub_package SUPPORTED_METHODS FIND_PACKAGE)
