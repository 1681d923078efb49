pelmora_fuzzer(fuzz_ini_file ${CMAKE_CURRENT_SOURCE_DIR}/IniFileFuzz.cpp)
