pelmora_fuzzer(fuzz_ppic_image ${CMAKE_CURRENT_SOURCE_DIR}/PpicImageFuzz.cpp)
