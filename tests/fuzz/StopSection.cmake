pelmora_fuzzer(fuzz_stopsection ${CMAKE_CURRENT_SOURCE_DIR}/StopSectionFuzz.cpp foundation)
# Only the key table and the stop record of the files folder: linking the whole
# folder would bring in the organ model and, with it, every subsystem.
target_sources(fuzz_stopsection PRIVATE
    ${PROJECT_SOURCE_DIR}/src/files/DispKeyTable.cpp
    ${PROJECT_SOURCE_DIR}/src/files/DispKeyMode.cpp
    ${PROJECT_SOURCE_DIR}/src/files/OrgStopCommon.cpp)
