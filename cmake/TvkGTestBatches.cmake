# Run as a script (cmake -P) after a test program is built: lists its cases
# and writes the ctest file that registers them in batches of BATCH_SIZE, one
# process a batch, each named <NAME>.<n>.
#
#   -DPROGRAM=<test program>   -DNAME=<program's name>   -DOUTPUT=<ctest file>
#   -DLAUNCHER=<run-test>      -DDISPLAY=ON|OFF          -DBATCH_SIZE=<cases>
#   -DWORKING_DIRECTORY=<folder the cases run in>
#   -DALONE=<pattern of the suites whose cases run one process each, or empty>
#
# A batch is a run of consecutive cases in the program's own order, so cases
# of one suite stay together. ctest's output names the batch; GoogleTest's
# lines inside it name the case that failed.

foreach(variable PROGRAM NAME OUTPUT LAUNCHER DISPLAY BATCH_SIZE WORKING_DIRECTORY ALONE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "TvkGTestBatches: ${variable} is not set")
  endif()
endforeach()
if(NOT BATCH_SIZE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "TvkGTestBatches: BATCH_SIZE must be a positive number, not '${BATCH_SIZE}'")
endif()

execute_process(COMMAND ${LAUNCHER} ${PROGRAM} --gtest_list_tests
  WORKING_DIRECTORY ${WORKING_DIRECTORY}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "TvkGTestBatches: ${PROGRAM} could not list its cases (${status}):\n${errors}${listing}")
endif()

# "Suite." lines, each followed by its "  case" lines; a value-parameterised
# name carries a "  # GetParam() = ..." comment.
set(cases "")
set(suite "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^  ([^ ]+)$")
    set(case ${CMAKE_MATCH_1})
    if(suite AND NOT suite MATCHES "(^|/)DISABLED_" AND NOT case MATCHES "^DISABLED_")
      list(APPEND cases "${suite}.${case}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(suite ${CMAKE_MATCH_1})
  elseif(NOT line STREQUAL "")
    set(suite "")
  endif()
endforeach()

set(properties "WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
set(launcher "[==[${LAUNCHER}]==]")
if(DISPLAY)
  string(APPEND properties " RESOURCE_GROUPS displays:1 FIXTURES_REQUIRED test_display")
  string(APPEND launcher " --display")
endif()

set(content "# Written by TvkGTestBatches.cmake from ${NAME}'s list of cases.\n")
# Batches of consecutive cases; a case of a suite that must run alone is a
# batch of its own.
set(batches "")
set(batch "")
set(size 0)
foreach(case IN LISTS cases)
  string(REGEX REPLACE "\\.[^.]*$" "" suite "${case}")
  set(alone FALSE)
  if(NOT ALONE STREQUAL "" AND suite MATCHES "${ALONE}")
    set(alone TRUE)
  endif()
  if(size GREATER 0 AND (alone OR size EQUAL BATCH_SIZE))
    list(APPEND batches "${batch}")
    set(batch "")
    set(size 0)
  endif()
  if(size EQUAL 0)
    set(batch "${case}")
  else()
    string(APPEND batch ":${case}")
  endif()
  math(EXPR size "${size} + 1")
  if(alone)
    set(size ${BATCH_SIZE})
  endif()
endforeach()
if(size GREATER 0)
  list(APPEND batches "${batch}")
endif()

set(number 0)
foreach(filter IN LISTS batches)
  math(EXPR number "${number} + 1")
  set(test "${NAME}.${number}")
  string(APPEND content
    "add_test([==[${test}]==] ${launcher} [==[--name=${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES ${properties})\n")
endforeach()
list(LENGTH cases count)
if(count EQUAL 0)
  string(APPEND content "add_test([==[${NAME}_NO_CASES]==] [==[${PROGRAM}]==] --gtest_list_tests)\n"
    "set_tests_properties([==[${NAME}_NO_CASES]==] PROPERTIES WILL_FAIL TRUE)\n")
endif()
file(WRITE ${OUTPUT} "${content}")
