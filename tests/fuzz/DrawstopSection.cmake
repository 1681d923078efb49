# The drawstop reader needs the organ model, which reaches into most subsystems;
# the core library supplies exactly the objects it pulls in.
pelmora_fuzzer(fuzz_drawstop_section ${CMAKE_CURRENT_SOURCE_DIR}/DrawstopSectionFuzz.cpp core)
