pelmora_fuzzer(fuzz_mask_text ${CMAKE_CURRENT_SOURCE_DIR}/MaskTextFuzz.cpp)
