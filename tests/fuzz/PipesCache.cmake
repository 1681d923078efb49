pelmora_fuzzer(fuzz_pipes_cache ${CMAKE_CURRENT_SOURCE_DIR}/PipesCacheFuzz.cpp)
