# Copies beside a Windows program each DLL of the libraries' prefix that it needs, as CMake finds
# them from its import table (and theirs):
#   cmake -DPROGRAM=<program.exe> -DPREFIX=<prefix> -DOBJDUMP=<objdump> -DWORK=<folder> -P runtime-dlls.cmake
# Windows' own DLLs (KERNEL32, USER32, OPENGL32, ...) are not in the prefix, so never copied.
cmake_minimum_required(VERSION 3.21)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})

# CMake looks DLLs up by their names in lower case, which a case-sensitive file system does not
# find when a file's name is not (OpenAL32.dll): it looks in a folder of lower-case links to them.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB dlls LIST_DIRECTORIES false ${PREFIX}/bin/*.[dD][lL][lL])
foreach(dll IN LISTS dlls)
  get_filename_component(name ${dll} NAME)
  string(TOLOWER ${name} lower)
  file(CREATE_LINK ${dll} ${WORK}/${lower} SYMBOLIC)
endforeach()

file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PROGRAM} DIRECTORIES ${WORK}
  PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
  RESOLVED_DEPENDENCIES_VAR found UNRESOLVED_DEPENDENCIES_VAR windows_own)
get_filename_component(program_dir ${PROGRAM} DIRECTORY)
get_filename_component(program_name ${PROGRAM} NAME)
foreach(link IN LISTS found)
  file(REAL_PATH ${link} dll)
  file(COPY ${dll} DESTINATION ${program_dir})
  get_filename_component(name ${dll} NAME)
  message("build-program: copied ${name} beside ${program_name}")
endforeach()
