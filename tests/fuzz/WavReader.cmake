pelmora_fuzzer(fuzz_wav_reader ${CMAKE_CURRENT_SOURCE_DIR}/WavReaderFuzz.cpp)
