# Installs the CMake package under <libdir>/cmake/OrvantisKelmrane, so a game's build finds the
# converter with find_package(OrvantisKelmrane) and converts its assets with it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(ok_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/OrvantisKelmrane)

install(EXPORT OrvantisKelmraneTargets NAMESPACE OrvantisKelmrane:: DESTINATION ${ok_package_dir})
# The converter runs on the build machine whatever the game is built for: no pointer-size check.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvantisKelmraneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
  ${CMAKE_CURRENT_LIST_DIR}/OrvantisKelmraneConfig.cmake
  ${CMAKE_CURRENT_LIST_DIR}/OrvantisKelmraneDataFiles.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantisKelmraneConfigVersion.cmake
  DESTINATION ${ok_package_dir})

# The data file reader for builds without CMake: pkg-config --cflags orvantis-kelmrane-data-file.
# A header alone is the same on every architecture, so the module goes to share/pkgconfig, and it
# finds its prefix from its own folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/orvantis-kelmrane-data-file.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/orvantis-kelmrane-data-file.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvantis-kelmrane-data-file.pc DESTINATION ${CMAKE_INSTALL_DATADIR}/pkgconfig)
