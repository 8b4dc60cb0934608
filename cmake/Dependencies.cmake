include(${CMAKE_CURRENT_LIST_DIR}/CodecLibraries.cmake)

# SFML and Dear ImGui. A Windows build takes them from CMAKE_PREFIX_PATH: the prefix made by
# scripts/windows/build-deps.sh, or any with a static SFML 2.5 and an imgui 1.86 CMake package.
if(WIN32)
  set(SFML_STATIC_LIBRARIES TRUE)
  find_package(SFML 2.5 COMPONENTS graphics window system audio REQUIRED)
  find_package(imgui 1.86 CONFIG REQUIRED)
  add_library(imgui_system INTERFACE)
  target_link_libraries(imgui_system INTERFACE imgui::imgui)
  if(MINGW)
    # MinGW's C, C++ and thread runtimes are linked in: no DLL of theirs to ship.
    add_link_options(-static)
  endif()
  return()
endif()

# Elsewhere both come from the system's packages.
find_package(SFML 2.5 COMPONENTS graphics window system audio REQUIRED)
find_package(OpenGL REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(IMGUI REQUIRED imgui)
# Debian's ImGui needs stb; linking stb statically leaves no run-time dependency on libstb.so.
find_library(IMGUI_STATIC_LIB NAMES libimgui.a HINTS ${IMGUI_LIBRARY_DIRS} REQUIRED)
find_library(STB_STATIC_LIB NAMES libstb.a HINTS ${IMGUI_LIBRARY_DIRS} REQUIRED)
add_library(imgui_system INTERFACE)
target_include_directories(imgui_system SYSTEM INTERFACE ${IMGUI_INCLUDE_DIRS})
target_link_libraries(imgui_system INTERFACE ${IMGUI_STATIC_LIB} ${STB_STATIC_LIB} OpenGL::GL)
