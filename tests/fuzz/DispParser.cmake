pelmora_fuzzer(fuzz_disp_parser ${CMAKE_CURRENT_SOURCE_DIR}/DispParserFuzz.cpp foundation model combination files console app editor sound midi settings)
