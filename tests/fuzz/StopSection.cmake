pelmora_fuzzer(fuzz_stopsection ${CMAKE_CURRENT_SOURCE_DIR}/StopSectionFuzz.cpp)
