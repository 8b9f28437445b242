# Runs INTERPRETER on SCRIPT and compares its standard output with EXPECTED.
# The exit status is not compared (a script may end with an error on purpose)
# but a crash (signal) and a sanitizer's report (a leak, undefined behaviour)
# always fail.
execute_process(
  COMMAND ${INTERPRETER} ${SCRIPT}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "interpreter crashed (${status})\n${errors}")
endif()
if(errors MATCHES "SUMMARY: [A-Za-z]+Sanitizer")
  message(FATAL_ERROR "the sanitizers reported an error\n${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${SCRIPT}.actual "${actual}")
  message(FATAL_ERROR "output differs from ${EXPECTED}\n--- actual ---\n${actual}\n--- stderr ---\n${errors}")
endif()
