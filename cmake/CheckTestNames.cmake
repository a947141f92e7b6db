# cmake -DTESTS=<tests dir> -P CheckTestNames.cmake
# Fails when a test file is named otherwise than the rule: tests/<folder>/<thing>_test.cpp with
# <thing> in snake_case; helpers in tests/support/ (or a folder's *_support.h), fuzz programs
# tests/fuzz/<input>_fuzz.cpp.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE "${TESTS}" "${TESTS}/*.cpp")
set(faults "")
foreach(file ${files})
  get_filename_component(name "${file}" NAME)
  if(file MATCHES "^support/")
    continue()
  elseif(file MATCHES "^fuzz/")
    if(NOT name MATCHES "^[a-z0-9_]+_(fuzz|support)\\.cpp$")
      list(APPEND faults "tests/${file}: a fuzz program is named <input>_fuzz.cpp in snake_case")
    endif()
  elseif(NOT name MATCHES "^[a-z0-9_]+_test\\.cpp$")
    list(APPEND faults "tests/${file}: a test file is named <thing>_test.cpp in snake_case")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
