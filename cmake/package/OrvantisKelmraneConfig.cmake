# find_package(OrvantisKelmrane) gives the converter as OrvantisKelmrane::convert,
# orvantis_kelmrane_add_data_files() and the data file reader's header as the INTERFACE target
# OrvantisKelmrane::data_file (orvantis_kelmrane/data_file.h, C99 and C++). Every path is found from this file's own folder, so the
# installed tree can be moved.
if(CMAKE_VERSION VERSION_LESS 3.20)
  set(OrvantisKelmrane_FOUND FALSE)
  set(OrvantisKelmrane_NOT_FOUND_MESSAGE "OrvantisKelmrane needs CMake 3.20 or newer (found ${CMAKE_VERSION})")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/OrvantisKelmraneTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/OrvantisKelmraneDataFiles.cmake")
