# Small helpers shared by every CMakeLists of the tree.

function(tvk_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# tvk_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y [USES_DISPLAY])
# A GoogleTest executable registered with CTest. Tests that open a window get
# the DISPLAY that test.sh provides; with USES_DISPLAY they also take the
# display one at a time, since the pointer and focus of one X display are
# shared by every window on it.
function(tvk_add_gtest name)
  cmake_parse_arguments(ARG "USES_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set(properties ENVIRONMENT "TVK_TEST=1")
  if(ARG_USES_DISPLAY)
    list(APPEND properties RESOURCE_LOCK display)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
