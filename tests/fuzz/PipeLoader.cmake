pelmora_fuzzer(fuzz_pipe_loader ${CMAKE_CURRENT_SOURCE_DIR}/PipeLoaderFuzz.cpp)
