# squirrel_add_script_tests(DIR <folder> [PREFIX <name>] [INTERPRETER <target>])
# Registers one CTest test per <folder>/*.nut that has a .expected file beside
# it: the test runs the interpreter on the script and compares its standard
# output with the expected file. Tests are named <prefix>_<script name>.
set(SQUIRREL_SCRIPT_COMPARE ${CMAKE_CURRENT_LIST_DIR}/SquirrelScriptCompare.cmake)

function(squirrel_add_script_tests)
  cmake_parse_arguments(ARG "" "DIR;PREFIX;INTERPRETER" "" ${ARGN})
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
    if(EXISTS ${expected})
      add_test(NAME ${ARG_PREFIX}_${name}
        COMMAND ${CMAKE_COMMAND}
          -DINTERPRETER=$<TARGET_FILE:${ARG_INTERPRETER}>
          -DSCRIPT=${script}
          -DEXPECTED=${expected}
          -P ${SQUIRREL_SCRIPT_COMPARE}
        WORKING_DIRECTORY ${folder})
    endif()
  endforeach()
endfunction()
