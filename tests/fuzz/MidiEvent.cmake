pelmora_fuzzer(fuzz_midi_event ${CMAKE_CURRENT_SOURCE_DIR}/MidiEventFuzz.cpp)
