# find_package(OrvantisKelmrane) gives the converter as OrvantisKelmrane::convert and
# orvantis_kelmrane_add_data_files(). Every path is found from this file's own folder, so the
# installed tree can be moved.
if(CMAKE_VERSION VERSION_LESS 3.20)
  set(OrvantisKelmrane_FOUND FALSE)
  set(OrvantisKelmrane_NOT_FOUND_MESSAGE "OrvantisKelmrane needs CMake 3.20 or newer (found ${CMAKE_VERSION})")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/OrvantisKelmraneTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/OrvantisKelmraneDataFiles.cmake")
