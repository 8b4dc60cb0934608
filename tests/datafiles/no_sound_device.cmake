# Runs audio conversions of every kind with OpenAL Soft's wave backend as its only backend: had
# one of them opened a sound device, the backend would have created PLAYED.
#   cmake -DPROGRAM=<audio_data_tests> -DFILTER=<gtest filter> -DPLAYED=<file> -P no_sound_device.cmake
file(REMOVE "${PLAYED}")
execute_process(COMMAND "${PROGRAM}" "--gtest_filter=${FILTER}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the conversions failed (${status})")
endif()
if(NOT output MATCHES "\\[  PASSED  \\] [1-9][0-9]* test")
  message(FATAL_ERROR "the filter ${FILTER} selected no test")
endif()
if(EXISTS "${PLAYED}")
  message(FATAL_ERROR "a conversion opened a sound device: OpenAL Soft's wave backend wrote ${PLAYED}")
endif()
