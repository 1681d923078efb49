pelmora_fuzzer(fuzz_pushbutton_section ${CMAKE_CURRENT_SOURCE_DIR}/PushbuttonSectionFuzz.cpp foundation model combination files midi settings sound console app)
