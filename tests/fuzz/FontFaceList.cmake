pelmora_fuzzer(fuzz_font_face_list ${CMAKE_CURRENT_SOURCE_DIR}/FontFaceListFuzz.cpp)
