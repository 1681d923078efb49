pelmora_fuzzer(fuzz_tunes_file ${CMAKE_CURRENT_SOURCE_DIR}/TunesFileFuzz.cpp)
