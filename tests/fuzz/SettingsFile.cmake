pelmora_fuzzer(fuzz_settings_file ${CMAKE_CURRENT_SOURCE_DIR}/SettingsFileFuzz.cpp)
