# squirrel_add_script_tests(DIR <folder> [PREFIX <name>] [INTERPRETER <target>]
#                           [BARE_NAMES])
# Registers one CTest test per <folder>/*.nut that has a .expected file beside
# it: the test runs the interpreter on the script, from the script's folder,
# and compares its standard output with the expected file. Tests are named
# <prefix>_<script name>. With BARE_NAMES the interpreter gets the script's
# bare file name, so error printouts name the script the same way wherever
# the tree lies. Inside the test tree each test runs through its launcher
# (TVK_TEST_LAUNCHER).
set(SQUIRREL_SCRIPT_COMPARE ${CMAKE_CURRENT_LIST_DIR}/SquirrelScriptCompare.cmake)

function(squirrel_add_script_tests)
  cmake_parse_arguments(ARG "BARE_NAMES" "DIR;PREFIX;INTERPRETER" "" ${ARGN})
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX squirrel_script)
  endif()
  if(NOT ARG_INTERPRETER)
    set(ARG_INTERPRETER sq)
  endif()
  file(GLOB scripts CONFIGURE_DEPENDS ${ARG_DIR}/*.nut)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    get_filename_component(folder ${script} DIRECTORY)
    set(expected ${folder}/${name}.expected)
    if(NOT EXISTS ${expected})
      continue()
    endif()
    set(argument ${script})
    if(ARG_BARE_NAMES)
      set(argument ${name}.nut)
    endif()
    set(test ${ARG_PREFIX}_${name})
    set(launcher "")
    if(TVK_TEST_LAUNCHER)
      set(launcher ${TVK_TEST_LAUNCHER} --name=${test})
    endif()
    add_test(NAME ${test}
      COMMAND ${launcher} ${CMAKE_COMMAND}
        -DINTERPRETER=$<TARGET_FILE:${ARG_INTERPRETER}>
        -DSCRIPT=${argument}
        -DEXPECTED=${expected}
        -P ${SQUIRREL_SCRIPT_COMPARE}
      WORKING_DIRECTORY ${folder})
  endforeach()
endfunction()
