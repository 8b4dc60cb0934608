# ok_add_valgrind_test(NAME <name> COMMAND <program> <args>... [PROPERTIES <property> <value>...])
# Registers a test running the command under valgrind's memcheck: an invalid read or write, or a
# definite leak, fails it. Registers nothing in a sanitized build: valgrind cannot run a sanitized
# program, and its own LeakSanitizer checks the same run there. Labelled as a check of the plain
# build that the quick run leaves out (tests/CMakeLists.txt).
find_program(VALGRIND_PROGRAM valgrind)

function(ok_add_valgrind_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "COMMAND;PROPERTIES")
  if(OK_SANITIZE)
    return()
  endif()
  # Without valgrind the test still runs, and fails, rather than passing unseen.
  set(valgrind ${VALGRIND_PROGRAM})
  if(NOT valgrind)
    set(valgrind valgrind)
  endif()
  add_test(NAME ${arg_NAME}
    COMMAND ${valgrind} --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite ${arg_COMMAND})
  if(arg_PROPERTIES)
    set_tests_properties(${arg_NAME} PROPERTIES ${arg_PROPERTIES})
  endif()
  set_property(TEST ${arg_NAME} APPEND PROPERTY LABELS plain_build build_check)
endfunction()
