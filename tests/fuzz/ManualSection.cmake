pelmora_fuzzer(fuzz_manual_section ${CMAKE_CURRENT_SOURCE_DIR}/ManualSectionFuzz.cpp foundation model combination files)
