pelmora_fuzzer(fuzz_pipe_block ${CMAKE_CURRENT_SOURCE_DIR}/PipeBlockFuzz.cpp)
