pelmora_fuzzer(fuzz_stop_import ${CMAKE_CURRENT_SOURCE_DIR}/StopImportFuzz.cpp foundation model files app)
