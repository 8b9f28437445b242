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

# A test program's own code is thin (the code under test is in the libraries,
# built as the tree says), and under the sanitizers the optimiser spends more
# time on GoogleTest's expanded assertions than on anything else in the build:
# test sources compile unoptimised.
function(tvk_test_compile_options target)
  target_compile_options(${target} PRIVATE -O0)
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
# A GoogleTest executable registered with CTest in batches of
# TVK_TEST_BATCH_SIZE cases, one process a batch (<NAME>.1, <NAME>.2, ...),
# each run through the test tree's launcher (TVK_TEST_LAUNCHER, see
# tests/CMakeLists.txt). A sanitizer-instrumented process spends most of a
# second starting and ending, more than most cases take, so a process per case
# would spend most of the suite's time there. The shared main (tests/main)
# empties the per-user folder before each case; tvk_test_cases_alone names the
# suites whose cases need a process each. To run one case by hand:
# build/tests/run-test build/bin/<program> --gtest_filter=Suite.Case.
# Tests that open a window get the private display of the test_display
# fixture; with USES_DISPLAY they also take it one at a time, since the
# pointer and focus of one X display are shared by every window on it.
#
# A program that names the game (tvkgame) links its objects whole, and as a
# position-dependent program: a test process then starts without relocating
# the game's sanitizer-instrumented data, which in a shared library took over a
# second of every process.
function(tvk_add_gtest name)
  cmake_parse_arguments(ARG "USES_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tvk_test_main)
  if(tvkgame IN_LIST ARG_LIBS)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  tvk_test_compile_options(${name})
  tvk_precompile_test(${name})
  set(batches ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=${name} -DOUTPUT=${batches}
      -DLAUNCHER=${TVK_TEST_LAUNCHER} -DDISPLAY=${ARG_USES_DISPLAY}
      -DBATCH_SIZE=${TVK_TEST_BATCH_SIZE} -DWORKING_DIRECTORY=${CMAKE_CURRENT_SOURCE_DIR}
      -DALONE=$<TARGET_PROPERTY:${name},TVK_TEST_ALONE>
      -P ${PROJECT_SOURCE_DIR}/cmake/TvkGTestBatches.cmake
    BYPRODUCTS ${batches}
    VERBATIM)
  # ctest reads the batches once the program is built; before that it lists
  # one failing test that says so.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${batches}]==])\n"
    "  include([==[${batches}]==])\n"
    "else()\n"
    "  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# tvk_test_cases_alone(TARGET [SUITES a b])
# The cases of these suites (of every suite without SUITES) run one process
# each. A case that starts the whole game and ends it ends the process's one
# script machine with it, which is never made again in that process; the
# cases after it in a batch would find no script machine.
function(tvk_test_cases_alone target)
  cmake_parse_arguments(ARG "" "" "SUITES" ${ARGN})
  if(ARG_SUITES)
    list(JOIN ARG_SUITES "|" suites)
    set(pattern "^(${suites})$")
  else()
    set(pattern ".")
  endif()
  set_property(TARGET ${target} PROPERTY TVK_TEST_ALONE "${pattern}")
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
