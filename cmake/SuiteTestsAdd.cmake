# Run at build time by project_suite_tests(): lists a GoogleTest binary's
# tests and writes CTEST_FILE, one CTest test a suite ("Suite.*"), each test
# of a suite named in OWN_PROCESS a test of its own ("Suite.Test").
# TEST_EXECUTOR runs the binary (an emulator), PROPERTIES are every test's.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${TEST_EXECUTOR} ${TEST_EXECUTABLE} --gtest_list_tests ${TEST_FILTER}
  TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}${errors}")
endif()

# A name or argument as a bracket argument, so that no character of it is
# read by CMake.
function(quoted out value)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

set(properties "")
foreach(p IN LISTS PROPERTIES)
  quoted(q "${p}")
  string(APPEND properties " ${q}")
endforeach()
set(executor "")
foreach(e IN LISTS TEST_EXECUTOR)
  quoted(q "${e}")
  string(APPEND executor " ${q}")
endforeach()
quoted(executable "${TEST_EXECUTABLE}")

set(script "")
# One test: its name, the filter that runs it and the output that tells it
# skipped.
function(add_one name filter skip)
  quoted(qname "${name}")
  quoted(qfilter "--gtest_filter=${filter}")
  quoted(qskip "${skip}")
  string(APPEND script "add_test(${qname}${executor} ${executable} ${qfilter})\n"
    "set_tests_properties(${qname} PROPERTIES SKIP_REGULAR_EXPRESSION ${qskip}${properties})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

# A test alone is skipped when it says so; a suite when all its tests
# did, as a skip found anywhere in its output would hide a failure of
# another test beside it.
set(skip_one "\\[  SKIPPED \\]")
macro(flush_suite)
  if(NOT suite STREQUAL "" AND tests)
    if(alone)
      foreach(test IN LISTS tests)
        add_one("${suite}.${test}" "${suite}.${test}" "${skip_one}")
      endforeach()
    else()
      list(LENGTH tests count)
      add_one("${suite}.*" "${suite}.*"
        "\\[  SKIPPED \\] ${count} tests?, listed below")
    endif()
  endif()
  set(tests "")
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(tests "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " +#.*" "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^Running main")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    flush_suite()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    string(REGEX REPLACE "/.*" "" base "${suite}")
    if(base IN_LIST OWN_PROCESS OR suite IN_LIST OWN_PROCESS)
      set(alone ON)
    else()
      set(alone OFF)
    endif()
  else()
    string(STRIP "${line}" test)
    if(NOT test MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      list(APPEND tests "${test}")
    endif()
  endif()
endforeach()
flush_suite()
file(WRITE "${CTEST_FILE}" "${script}")
