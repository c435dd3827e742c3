# SPDX-License-Identifier: MIT
# The suite of the Windows build (make windows-check), run under wine: the
# portable layers' unit tests, the Windows host's own, every whole-run
# transcript against the Linux build's expected bytes, and the printer
# through wine's LPT1. Each test binary is one ctest test (wine's start is
# slow; the failing cases are named in its output). The caller gives the
# prefix: WINEPREFIX (a scratch folder), WINEDEBUG=-all.

set(VESKAR_WINDOWS_SUPPORT
  support/composite_problems.cpp
  support/literal_search.cpp
  support/numtext_reference.cpp
  support/raised_error.cpp
  support/search_log.cpp
  support/session.cpp
  support/zero_rounded.cpp)
add_library(veskar_test_support STATIC ${VESKAR_WINDOWS_SUPPORT})
target_link_libraries(veskar_test_support PUBLIC veskar_core veskar_twins GTest::gtest)
target_include_directories(veskar_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_custom_target(unit_tests)
function(veskar_windows_tests name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE veskar_test_support GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VESKAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(unit_tests ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "unit;windows" TIMEOUT 600)
endfunction()

# The portable layers' binaries hold what the Linux build's do (their SOURCES
# in CMakeLists.txt, read from there), less the tests that need a terminal
# emulator (SCREEN).
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt VESKAR_LINUX_SUITE)
foreach(layer numbers editor console factoring)
  string(REGEX MATCH "veskar_tests\\(${layer}_tests[^)]*\\)" block "${VESKAR_LINUX_SUITE}")
  string(REGEX REPLACE "SCREEN.*" "" block "${block}")
  string(REGEX MATCHALL "[a-z0-9_]+_test\\.cpp" sources "${block}")
  if(NOT sources)
    message(FATAL_ERROR "tests/CMakeLists.txt: no sources found for ${layer}_tests")
  endif()
  veskar_windows_tests(${layer}_tests ${sources})
endforeach()
veskar_windows_tests(win32_tests
  host_win32_test.cpp key_events_test.cpp printer_win32_test.cpp utf16_test.cpp)
target_include_directories(win32_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows)

# A printer command for the transcripts, as "cat > FILE" is on Linux.
add_executable(veskar_paper windows/paper_sink.cpp)
set_target_properties(veskar_paper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(unit_tests veskar veskar_paper)
string(REPLACE "/" "\\\\" VESKAR_PAPER_PATH "Z:${CMAKE_BINARY_DIR}/veskar_paper.exe")
target_compile_definitions(win32_tests PRIVATE VESKAR_PAPER="${VESKAR_PAPER_PATH}")
add_dependencies(win32_tests veskar_paper)

# The program as the scripts start it: under wine, veskar_paper on its path.
string(REPLACE "/" "\\\\" VESKAR_WINDOWS_BINDIR "Z:${CMAKE_BINARY_DIR}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/veskar-wine CONTENT
  "#!/bin/sh\nWINEPATH='${VESKAR_WINDOWS_BINDIR}' exec wine '$<TARGET_FILE:veskar>' \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

file(GLOB TRANSCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/transcripts/*.in)
foreach(input ${TRANSCRIPTS})
  get_filename_component(name ${input} NAME_WE)
  add_test(NAME transcript.${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_transcript.sh ${CMAKE_BINARY_DIR}/veskar-wine
            ${CMAKE_CURRENT_SOURCE_DIR}/transcripts/${name})
  set_tests_properties(transcript.${name} PROPERTIES LABELS "transcript;windows" TIMEOUT 60
    ENVIRONMENT TRANSCRIPT_SYSTEM=windows)
endforeach()

# The default printer, LPT1, as wine maps it in the prefix: to a file, and to
# a device that is always full.
add_test(NAME printer_through_lpt1
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/lpt1_printer.sh ${CMAKE_BINARY_DIR}/veskar-wine
          ${CMAKE_CURRENT_SOURCE_DIR}/transcripts)
set_tests_properties(printer_through_lpt1 PROPERTIES LABELS windows TIMEOUT 120)

# --help, --version and a bad argument: the same texts and statuses.
add_test(NAME command_line
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/command_line.sh ${CMAKE_BINARY_DIR}/veskar-wine)
set_tests_properties(command_line PROPERTIES LABELS windows TIMEOUT 60)

# A short editing session at wine's own console, in tmux (skipped without it).
add_test(NAME console_session_in_tmux
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_smoke.sh ${CMAKE_BINARY_DIR}/veskar-wine)
set_tests_properties(console_session_in_tmux PROPERTIES LABELS windows TIMEOUT 120 SKIP_RETURN_CODE 77)

# A printer command that outlives the run keeps none of veskar's handles.
add_test(NAME printer_command_outlives_the_run
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/printer_command_outlives_run.sh ${CMAKE_BINARY_DIR}/veskar-wine)
set_tests_properties(printer_command_outlives_the_run PROPERTIES LABELS windows TIMEOUT 120)
