pelmora_fuzzer(fuzz_panel_files ${CMAKE_CURRENT_SOURCE_DIR}/PanelFilesFuzz.cpp)
