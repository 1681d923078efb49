# Read by ctest before it runs anything: lists one test program's tests and
# adds them to ctest a suite at a time.
#
# One process per test cost most of a run on a small machine: each start of a
# sanitizer build, its GUI toolkit and its leak check at exit takes about a
# second of processor time, more than most tests themselves. A suite's tests
# share one process instead (the test main puts the program's global state back
# before each test). Suites against a real JACK server keep one test per
# process: they mostly wait for the server, so they gain more from running
# beside each other than from sharing a start.
#
# Each process writes its tests' own times to a Google Test XML report in
# PELMORA_XML_DIR, from which tools/test.sh names the slowest tests.
#
# Called from the include file that tests/CMakeLists.txt writes per program:
#   pelmora_suite_tests(<program> <launcher> <working dir> <xml dir> <env>...)

# Tests per process at most: a failing or hanging suite then costs one part of
# it, and the parts of a large suite run beside each other.
set(PELMORA_SUITE_CHUNK 24)
# Time for one test, as the runner's limit for a test of its own.
set(PELMORA_SECONDS_PER_TEST 300)
# The whole process never gets more than this.
set(PELMORA_SECONDS_PER_PROCESS 1500)

function(pelmora_suite_add name program launcher workdir xmldir count filter env)
  math(EXPR _limit "${PELMORA_SECONDS_PER_TEST} + 60 * (${count} - 1)")
  if(_limit GREATER PELMORA_SECONDS_PER_PROCESS)
    set(_limit ${PELMORA_SECONDS_PER_PROCESS})
  endif()
  # The launcher stops the program a little before the runner would, so that
  # it can say which program it was and kill what the program left running.
  math(EXPR _own "${_limit} - 20")
  # Two programs may hold suites of the same name.
  get_filename_component(_program "${program}" NAME)
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" _file "${_program}-${name}")
  add_test("${name}" "${launcher}" "${program}" "--gtest_filter=${filter}"
           "--gtest_output=xml:${xmldir}/${_file}.xml")
  # Suites against JACK, then the other long ones, start first, so that the
  # run does not end waiting for one of them.
  set(_cost ${count})
  if(name MATCHES "Jack")
    set(_cost 1000)
  elseif(name MATCHES "Gui")
    math(EXPR _cost "${count} * 5")
  endif()
  set_tests_properties("${name}" PROPERTIES
      ENVIRONMENT "${env};PELMORA_TEST_SECONDS=${_own}"
      TIMEOUT ${_limit}
      COST ${_cost}
      WORKING_DIRECTORY "${workdir}")
endfunction()

function(pelmora_suite_tests program launcher workdir xmldir)
  set(env ${ARGN})
  get_filename_component(_short "${program}" NAME)
  if(NOT EXISTS "${program}")
    add_test("${_short}_NOT_BUILT" "${program}")
    return()
  endif()
  execute_process(COMMAND "${program}" --gtest_list_tests
      OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 60)
  if(NOT _rc EQUAL 0)
    message(WARNING "${_short} --gtest_list_tests failed (${_rc}):\n${_err}")
    add_test("${_short}_CANNOT_LIST" "${program}" --gtest_list_tests)
    return()
  endif()
  # Parameter values follow a '#' and may hold anything; names never do.
  string(REGEX REPLACE "#[^\n]*" "" _out "${_out}")
  string(REGEX REPLACE "[;\\[\\]]" "" _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")

  set(_suites)
  set(_suite)
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE " +$" "" _line "${_line}")
    if(_line MATCHES "^([A-Za-z0-9_/]+)\\.$")
      set(_suite "${CMAKE_MATCH_1}")
      list(APPEND _suites "${_suite}")
      set(_tests_${_suite})
    elseif(_suite AND _line MATCHES "^  ([A-Za-z0-9_/]+)$")
      list(APPEND _tests_${_suite} "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  foreach(_suite IN LISTS _suites)
    set(_tests ${_tests_${_suite}})
    list(LENGTH _tests _count)
    if(_count EQUAL 0)
      continue()
    endif()
    if(_suite MATCHES "Jack")
      foreach(_test IN LISTS _tests)
        pelmora_suite_add("${_suite}.${_test}" "${program}" "${launcher}" "${workdir}" "${xmldir}"
                          1 "${_suite}.${_test}" "${env}")
      endforeach()
      continue()
    endif()
    math(EXPR _parts "(${_count} + ${PELMORA_SUITE_CHUNK} - 1) / ${PELMORA_SUITE_CHUNK}")
    if(_parts EQUAL 1)
      pelmora_suite_add("${_suite}.*" "${program}" "${launcher}" "${workdir}" "${xmldir}"
                        ${_count} "${_suite}.*" "${env}")
      continue()
    endif()
    # Spread evenly, so that no part is a small remainder.
    math(EXPR _per "(${_count} + ${_parts} - 1) / ${_parts}")
    set(_part 0)
    set(_filter)
    set(_in 0)
    foreach(_test IN LISTS _tests)
      list(APPEND _filter "${_suite}.${_test}")
      math(EXPR _in "${_in} + 1")
      if(_in EQUAL _per)
        math(EXPR _part "${_part} + 1")
        string(REPLACE ";" ":" _joined "${_filter}")
        pelmora_suite_add("${_suite}.*part${_part}of${_parts}" "${program}" "${launcher}" "${workdir}"
                          "${xmldir}" ${_in} "${_joined}" "${env}")
        set(_filter)
        set(_in 0)
      endif()
    endforeach()
    if(_in GREATER 0)
      math(EXPR _part "${_part} + 1")
      string(REPLACE ";" ":" _joined "${_filter}")
      pelmora_suite_add("${_suite}.*part${_part}of${_parts}" "${program}" "${launcher}" "${workdir}"
                        "${xmldir}" ${_in} "${_joined}" "${env}")
    endif()
  endforeach()
endfunction()
