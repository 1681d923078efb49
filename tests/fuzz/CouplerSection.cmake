pelmora_fuzzer(fuzz_coupler_section ${CMAKE_CURRENT_SOURCE_DIR}/CouplerSectionFuzz.cpp)
