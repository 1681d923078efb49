pelmora_fuzzer(fuzz_midi_text ${CMAKE_CURRENT_SOURCE_DIR}/MidiTextFuzz.cpp)
