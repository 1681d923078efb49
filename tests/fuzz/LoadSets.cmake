pelmora_fuzzer(fuzz_load_sets ${CMAKE_CURRENT_SOURCE_DIR}/LoadSetsFuzz.cpp)
