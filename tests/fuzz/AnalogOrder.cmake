pelmora_fuzzer(fuzz_analog_order ${CMAKE_CURRENT_SOURCE_DIR}/AnalogOrderFuzz.cpp)
