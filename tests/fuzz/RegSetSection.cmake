pelmora_fuzzer(fuzz_regset_section ${CMAKE_CURRENT_SOURCE_DIR}/RegSetSectionFuzz.cpp)
