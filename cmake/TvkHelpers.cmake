# Small helpers shared by every CMakeLists of the tree.

function(tvk_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# The standard headers most of the tree includes: parsing them is most of a
# source file's compile time, so each library compiles them once into a
# precompiled header. Only the standard library goes in, so no file can come
# to depend on a project header it does not include itself.
set(TVK_PRECOMPILED_STD_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <sstream> <string> <string_view> <unordered_map> <utility> <vector>)

# tvk_precompile_std(TARGET)
function(tvk_precompile_std target)
  target_precompile_headers(${target} PRIVATE ${TVK_PRECOMPILED_STD_HEADERS})
endfunction()

# Every test program shares one precompiled header of the standard headers and
# GoogleTest, made by the first of them (they all build with the same flags).
function(tvk_precompile_test target)
  get_property(owner GLOBAL PROPERTY TVK_TEST_PCH_OWNER)
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${TVK_PRECOMPILED_STD_HEADERS} <gtest/gtest.h>)
    set_property(GLOBAL PROPERTY TVK_TEST_PCH_OWNER ${target})
  endif()
endfunction()

# tvk_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y [USES_DISPLAY])
# A GoogleTest executable registered with CTest, one ctest test per case, each
# run through the test tree's launcher (TVK_TEST_LAUNCHER, see
# tests/CMakeLists.txt). Tests that open a window get the private display of
# the test_display fixture; with USES_DISPLAY they also take it one at a time,
# since the pointer and focus of one X display are shared by every window on
# it.
#
# A program that names the game (tvkgame) links its objects whole, and as a
# position-dependent program: a test process then starts without relocating
# the game's sanitizer-instrumented data, which in a shared library took over a
# second of every one of the suite's two thousand processes.
function(tvk_add_gtest name)
  cmake_parse_arguments(ARG "USES_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(tvkgame IN_LIST ARG_LIBS)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  tvk_precompile_test(${name})
  set(launcher ${TVK_TEST_LAUNCHER})
  set(properties "")
  if(ARG_USES_DISPLAY)
    list(APPEND launcher --display)
    list(APPEND properties RESOURCE_GROUPS displays:1 FIXTURES_REQUIRED test_display)
  endif()
  # GoogleTest's discovery puts this property before the program, both when
  # it lists the cases and in every test it registers: the only hook for a
  # launcher this CMake offers (it is not limited to cross builds while the
  # project asks for a CMake older than 3.28).
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  include(GoogleTest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# tvk_add_gtest_per_folder(PREFIX p LIBS x y [NO_DISPLAY_FOLDERS a b])
# One test executable per subfolder of the current folder: <p>_<Folder>_tests
# from every .cpp below <Folder>. Tests may open windows, so each takes a
# display of its own, except in the folders named NO_DISPLAY_FOLDERS. A
# program's own static initialisers run before the game's globals are made
# (its objects come first in the link), which the Game tests rely on.
function(tvk_add_gtest_per_folder)
  cmake_parse_arguments(ARG "" "PREFIX" "LIBS;NO_DISPLAY_FOLDERS" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    set(display USES_DISPLAY)
    if(child IN_LIST ARG_NO_DISPLAY_FOLDERS)
      set(display "")
    endif()
    set(name ${ARG_PREFIX}_${child}_tests)
    tvk_add_gtest(${name} SOURCES ${sources} LIBS ${ARG_LIBS} ${display})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${child})
    target_compile_definitions(${name} PRIVATE TVK_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  endforeach()
endfunction()

# tvk_add_game_gtest(name)
# One test executable from every .cpp of the current folder, linked with the
# whole game code, with the folder on its include path and the sample game
# folder in TVK_GAME_DIR.
function(tvk_add_game_gtest name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  tvk_add_gtest(${name} SOURCES ${sources} LIBS tvkgame)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE TVK_GAME_DIR="${PROJECT_SOURCE_DIR}/game")
endfunction()
