pelmora_fuzzer(fuzz_handoff_payload ${CMAKE_CURRENT_SOURCE_DIR}/HandOffPayloadFuzz.cpp)
