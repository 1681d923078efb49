# Read by ctest before it runs anything: lists one test program's tests and
# adds them to ctest a few suites at a time.
#
# One process per test cost most of a run on a small machine: each start of a
# sanitizer build, its GUI toolkit and its leak check at exit takes about a
# second of processor time, more than most tests themselves. Several suites'
# tests share one process instead (the test main puts the program's global
# state back before each test): suites that draw on the shared display up to
# PELMORA_SUITE_CHUNK tests a process, the others up to PELMORA_PLAIN_CHUNK.
# Each process is named after its first suite, and labelled with every suite
# it runs (`ctest -L '^DemoPlayGui$'`). Suites against a real JACK server keep
# one test per process: they mostly wait for the server, so they gain more
# from running beside the others than from sharing a start. Suites that get an
# X server of their own from the launcher keep a process of their own.
#
# Each process writes its tests' own times to a Google Test XML report in
# PELMORA_XML_DIR, from which tools/test.sh names the slowest tests.
#
# Called from the include file that tests/CMakeLists.txt writes per program:
#   pelmora_suite_tests(<program> <launcher> <working dir> <xml dir> <env>...)
# with PELMORA_SUITE_BATCHES set: ON packs several suites into one process,
# OFF keeps each suite in a process of its own (the ThreadSanitizer pass
# picks suites by name).

# Tests per process at most: a failing or hanging suite then costs one part of
# it, and the parts of a large suite run beside each other. Suites that do not
# draw are mostly far quicker per test.
set(PELMORA_SUITE_CHUNK 24)
set(PELMORA_PLAIN_CHUNK 60)
# Time for one test, as the runner's limit for a test of its own.
set(PELMORA_SECONDS_PER_TEST 300)
# The whole process never gets more than this.
set(PELMORA_SECONDS_PER_PROCESS 1500)
# A test against JACK records in real time, and a fully loaded machine runs its
# server's cycles and the program's threads late: such a test has taken over
# four minutes there (against half a minute alone).
set(PELMORA_SECONDS_PER_JACK_TEST 600)

function(pelmora_suite_add name program launcher workdir xmldir count filter env kind labels)
  math(EXPR _limit "${PELMORA_SECONDS_PER_TEST} + 60 * (${count} - 1)")
  if(_limit GREATER PELMORA_SECONDS_PER_PROCESS)
    set(_limit ${PELMORA_SECONDS_PER_PROCESS})
  endif()
  if(kind STREQUAL "jack")
    set(_limit ${PELMORA_SECONDS_PER_JACK_TEST})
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
  set(_groups)
  if(kind STREQUAL "jack")
    set(_cost 1000)
    # With a resource file (tools/test.sh writes one) at most as many run at
    # once as it has "jack" slots, and the other slots go to suites that keep
    # the processors busy meanwhile.
    set(_groups "jack:1")
  elseif(kind STREQUAL "gui")
    math(EXPR _cost "${count} * 5")
  endif()
  set_tests_properties("${name}" PROPERTIES
      LABELS "${labels}"
      RESOURCE_GROUPS "${_groups}"
      ENVIRONMENT "${env};PELMORA_TEST_SECONDS=${_own}"
      TIMEOUT ${_limit}
      COST ${_cost}
      WORKING_DIRECTORY "${workdir}")
endfunction()

# Adds the open batch of `kind` (its suites share one process) and empties it.
# A macro: it works on pelmora_suite_tests' own variables.
macro(_pelmora_flush_batch kind)
  list(LENGTH _batch_${kind} _batch_suites)
  if(_batch_suites GREATER 0)
    list(GET _batch_${kind} 0 _batch_first)
    if(_batch_suites EQUAL 1)
      set(_batch_name "${_batch_first}.*")
    else()
      # Named after its first suite; `ctest -L <suite>` finds any of them.
      math(EXPR _batch_more "${_batch_suites} - 1")
      set(_batch_name "${_short}:${_batch_first}.*+${_batch_more}")
    endif()
    list(TRANSFORM _batch_${kind} APPEND ".*" OUTPUT_VARIABLE _batch_filter)
    string(REPLACE ";" ":" _batch_filter "${_batch_filter}")
    pelmora_suite_add("${_batch_name}" "${program}" "${launcher}" "${workdir}" "${xmldir}"
                      ${_batch_${kind}_count} "${_batch_filter}" "${env}" ${kind} "${_batch_${kind}}")
  endif()
  set(_batch_${kind})
  set(_batch_${kind}_count 0)
endmacro()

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

  # Suites that share the display are packed into processes of up to
  # PELMORA_SUITE_CHUNK tests, the others into processes of up to
  # PELMORA_PLAIN_CHUNK; a larger suite is cut into even parts of its own.
  set(_batch_gui)
  set(_batch_gui_count 0)
  set(_batch_plain)
  set(_batch_plain_count 0)
  foreach(_suite IN LISTS _suites)
    set(_tests ${_tests_${_suite}})
    list(LENGTH _tests _count)
    if(_count EQUAL 0)
      continue()
    endif()
    if(_suite MATCHES "Jack")
      foreach(_test IN LISTS _tests)
        pelmora_suite_add("${_suite}.${_test}" "${program}" "${launcher}" "${workdir}" "${xmldir}"
                          1 "${_suite}.${_test}" "${env}" jack "${_suite}")
      endforeach()
      continue()
    endif()
    # The launcher gives these an X server of their own, which it picks by
    # the suite's name: they keep a process of their own.
    set(_alone FALSE)
    if(_suite MATCHES "(InputGui|Dpi[0-9]+Gui|OwnDisplayGui)$" OR NOT PELMORA_SUITE_BATCHES)
      set(_alone TRUE)
    endif()
    if(_suite MATCHES "Gui")
      set(_kind gui)
      set(_chunk ${PELMORA_SUITE_CHUNK})
    else()
      set(_kind plain)
      set(_chunk ${PELMORA_PLAIN_CHUNK})
    endif()
    if(NOT _alone AND NOT _count GREATER _chunk)
      math(EXPR _after "${_batch_${_kind}_count} + ${_count}")
      if(_after GREATER _chunk)
        _pelmora_flush_batch(${_kind})
        set(_after ${_count})
      endif()
      list(APPEND _batch_${_kind} "${_suite}")
      set(_batch_${_kind}_count ${_after})
      continue()
    endif()
    math(EXPR _parts "(${_count} + ${_chunk} - 1) / ${_chunk}")
    if(_parts EQUAL 1)
      pelmora_suite_add("${_suite}.*" "${program}" "${launcher}" "${workdir}" "${xmldir}"
                        ${_count} "${_suite}.*" "${env}" ${_kind} "${_suite}")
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
                          "${xmldir}" ${_in} "${_joined}" "${env}" ${_kind} "${_suite}")
        set(_filter)
        set(_in 0)
      endif()
    endforeach()
    if(_in GREATER 0)
      math(EXPR _part "${_part} + 1")
      string(REPLACE ";" ":" _joined "${_filter}")
      pelmora_suite_add("${_suite}.*part${_part}of${_parts}" "${program}" "${launcher}" "${workdir}"
                        "${xmldir}" ${_in} "${_joined}" "${env}" ${_kind} "${_suite}")
    endif()
  endforeach()
  _pelmora_flush_batch(gui)
  _pelmora_flush_batch(plain)
endfunction()
