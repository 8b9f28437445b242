# Small helpers shared by every CMakeLists of the tree.

function(tvk_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# tvk_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y [USES_DISPLAY])
# A GoogleTest executable registered with CTest, one ctest test per case, each
# run through the test tree's launcher (TVK_TEST_LAUNCHER, see
# tests/CMakeLists.txt). Tests that open a window get the private display of
# the test_display fixture; with USES_DISPLAY they also take it one at a time,
# since the pointer and focus of one X display are shared by every window on
# it.
function(tvk_add_gtest name)
  cmake_parse_arguments(ARG "USES_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set(launcher ${TVK_TEST_LAUNCHER})
  set(properties "")
  if(ARG_USES_DISPLAY)
    list(APPEND launcher --display)
    list(APPEND properties RESOURCE_LOCK display FIXTURES_REQUIRED test_display)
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

# tvk_add_gtest_per_folder(PREFIX p LIBS x y [NO_DISPLAY_FOLDERS a b]
#                          [WHOLE_GAME_FOLDERS c d])
# One test executable per subfolder of the current folder: <p>_<Folder>_tests
# from every .cpp below <Folder>. Tests may open windows, so they take the
# display one at a time, except in the folders named NO_DISPLAY_FOLDERS. The
# programs of WHOLE_GAME_FOLDERS link the game's objects into themselves in
# place of the shared game library: their own static initialisers must run
# before the game's globals are made, which only one program's link order can
# promise.
function(tvk_add_gtest_per_folder)
  cmake_parse_arguments(ARG "" "PREFIX" "LIBS;NO_DISPLAY_FOLDERS;WHOLE_GAME_FOLDERS" ${ARGN})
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
    set(libs ${ARG_LIBS})
    if(child IN_LIST ARG_WHOLE_GAME_FOLDERS)
      list(TRANSFORM libs REPLACE "^tvkgameshared$" "tvkgame")
    endif()
    set(name ${ARG_PREFIX}_${child}_tests)
    tvk_add_gtest(${name} SOURCES ${sources} LIBS ${libs} ${display})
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
  tvk_add_gtest(${name} SOURCES ${sources} LIBS tvkgameshared)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE TVK_GAME_DIR="${PROJECT_SOURCE_DIR}/game")
endfunction()
