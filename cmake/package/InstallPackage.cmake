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
