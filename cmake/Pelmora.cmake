# Build helpers shared by the program, the tests, the fuzzers and the benchmarks.

# A compiler cache, when one is installed, through CMake's compiler launcher.
# The base folder and hash_dir off make the cache serve a clone of the project
# in another folder; the sloppiness lets a fresh clone (every file just
# written) and the precompiled headers use the direct mode.
option(PELMORA_CCACHE "Compile through ccache when it is installed" ON)
find_program(PELMORA_CCACHE_PROGRAM ccache)
if(PELMORA_CCACHE AND PELMORA_CCACHE_PROGRAM)
  foreach(_lang C CXX)
    if(NOT CMAKE_${_lang}_COMPILER_LAUNCHER)
      set(CMAKE_${_lang}_COMPILER_LAUNCHER
          env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
          CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
          ${PELMORA_CCACHE_PROGRAM})
    endif()
  endforeach()
endif()

# Linking dominates a rebuild: every test program and fuzz target links the
# large static library with its sanitizer instrumentation. LLVM's linker does
# that several times faster than the default one.
option(PELMORA_LLD "Link with ld.lld when clang builds and it is installed" ON)
find_program(PELMORA_LLD_PROGRAM ld.lld)
if(PELMORA_LLD AND PELMORA_LLD_PROGRAM AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_link_options(-fuse-ld=lld)
endif()

# Batched ("unity") compiles of the test programs and every src/ folder: a few
# source files per compiler run, so that the large headers (wxWidgets, gtest,
# the model, the standard library) are parsed once per batch instead of once
# per file. It cuts the cold build on a small machine by about a third, and
# the engine folders, optimised in the sanitizer builds, by more: their
# optimiser sees the small helpers of a folder together. Off by default, so that an
# incremental build after a small edit recompiles one file, not its batch;
# tools/test.sh turns it on.
option(PELMORA_UNITY "Compile the test programs and the program's folders in batches" OFF)
set(PELMORA_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per batch in a unity build")
# Files that cannot share a batch with others, as paths below the project root:
# each defines a name at file scope (an anonymous-namespace helper, a static
# function) that another file of the same target defines too. Renaming the
# clashing helper is often the better mend; where it is not, add the file here
# (a new file that clashes in a merge is fixed by one more line).
set(PELMORA_UNITY_ALONE
    src/combination/OrgRegSet.cpp
    src/combination/OrgRegSetSections.cpp
    src/console/OrgMeter.cpp
    src/console/SetzerFrame.cpp
    src/editor/DispoEdMoves.cpp
    src/editor/DispoEdPanels.cpp
    src/editor/DispoEdPistons.cpp
    src/editor/DispoEdPrompts.cpp
    src/editor/DispoEdRows.cpp
    src/files/OrgFileSave.cpp
    src/files/OrgPanelList.cpp
    src/files/PipeOperations.cpp
    src/intonation/IntonationDlg.cpp
    src/midi/OrgMidi.cpp
    src/model/OrgDrawstop.cpp
    src/model/OrgEngineLink.cpp
    src/settings/MIDIListenDialog.cpp
    src/settings/MidiSettingsDlg.cpp
    src/settings/TremSettingsDlg.cpp
    src/sound/OrgSound.cpp
    tests/app/OrgAppTest.cpp
    tests/app/SettingsDialogsTest.cpp
    tests/app/TuningHeardJackTest.cpp
    tests/app/WavDumpTest.cpp
    tests/app/WiredConsoleTest.cpp
    tests/audio/AudioRendererTest.cpp
    tests/console/ExPanelObjectsTest.cpp
    tests/console/MetersJackTest.cpp
    tests/console/SubFrameTest.cpp
    tests/editor/DispoEdRowsTest.cpp
    tests/editor/DispoEdStructureTest.cpp
    tests/editor_dialogs/ChoicePromptsTest.cpp
    tests/editor_dialogs/ExCtrlDlgTest.cpp
    tests/editor_dialogs/NumericPromptsTest.cpp
    tests/editor_dialogs/PanelBitmapFrameTest.cpp
    tests/editor_dialogs/PipeManagerDlgTest.cpp
    tests/editor_dialogs/PipeManagerModifyTest.cpp
    tests/files/OrgFileTest.cpp
    tests/files/PipesFileTest.cpp
    tests/foundation/OrgIniValuesTest.cpp
    tests/foundation/OrgIniValuesVocabTest.cpp
    tests/gen/PipeToneTest.cpp
    tests/midi/MidiNotePathTest.cpp
    tests/model/OrgDivisionalCouplerTest.cpp
    tests/model/OrgLockerTest.cpp
    tests/model/OrgManualMidiSettingsTest.cpp
    tests/model/OrgManualTest.cpp
    tests/model/SostenutoCplTest.cpp
    tests/settings/MIDIListenDialogTest.cpp
    tests/settings/ReverbSettingsDlgTest.cpp
    tests/settings/VstEffEditorTest.cpp
    tests/sound/PipeLoaderTest.cpp
    tests/sound/PipeVoiceTest.cpp
    tests/sound/ProcessorPoolTest.cpp
    tests/sound/RenderBlockTest.cpp
    tests/sound/VoiceMixerTest.cpp
    tests/sound/WavReaderTest.cpp
    tests/support/KeyRepeat.cpp
    tests/support/ProgramWindows.cpp
    tests/support/XFocus.cpp
    )

# pelmora_unity(target): compile the target's sources in batches when
# PELMORA_UNITY is on, each file of PELMORA_UNITY_ALONE on its own. The batch
# files are our own rather than CMake's UNITY_BUILD, whose batches include their
# members by absolute path: ours include them by a path relative to the batch,
# so that the compiler cache serves a clone of the project in another folder
# (CI's fresh clone) as it does for the single files.
function(pelmora_unity target)
  if(NOT PELMORA_UNITY)
    return()
  endif()
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_bin ${target} BINARY_DIR)
  set(_batch_dir ${_bin}/unity/${target})
  set(_kept)
  set(_batched)
  foreach(_src IN LISTS _srcs)
    if(_src MATCHES "\\$<" OR NOT _src MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND _kept ${_src})
      continue()
    endif()
    get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${_dir})
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
    string(FIND "${_abs}" "${PROJECT_BINARY_DIR}/" _generated)
    if(_rel IN_LIST PELMORA_UNITY_ALONE OR _rel MATCHES "^\\.\\." OR _generated EQUAL 0)
      list(APPEND _kept ${_src})
    else()
      list(APPEND _batched ${_abs})
    endif()
  endforeach()
  set(_sources ${_kept})
  set(_index 0)
  set(_count 0)
  set(_content "")
  list(LENGTH _batched _left)
  foreach(_abs IN LISTS _batched)
    file(RELATIVE_PATH _inc ${_batch_dir} ${_abs})
    string(APPEND _content "#include \"${_inc}\"\n")
    math(EXPR _count "${_count} + 1")
    math(EXPR _left "${_left} - 1")
    if(_count EQUAL PELMORA_UNITY_BATCH_SIZE OR _left EQUAL 0)
      set(_file ${_batch_dir}/batch_${_index}.cpp)
      # Written only when its text changes, so a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${_file} CONTENT "${_content}" @ONLY)
      list(APPEND _sources ${_file})
      math(EXPR _index "${_index} + 1")
      set(_count 0)
      set(_content "")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${_sources})
endfunction()

# wxWidgets twice: wxBase alone (strings, files, threads, events, sockets,
# XML) for the engine, then the whole of it for the windows above.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS xml net base)
set(PELMORA_WX_BASE_LIBRARIES ${wxWidgets_LIBRARIES})
find_package(wxWidgets 3.2 REQUIRED COMPONENTS propgrid aui html adv core xml net base)
find_package(PkgConfig REQUIRED)
pkg_check_modules(RTAUDIO REQUIRED IMPORTED_TARGET rtaudio)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
# The MIDI layer asks libjack whether a JACK server answers before it picks a back end.
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
find_package(Threads REQUIRED)
# GIO carries the D-Bus requests that keep the display and the machine awake;
# without it the program simply does not ask.
pkg_check_modules(GIO IMPORTED_TARGET gio-unix-2.0)

# wxWidgets as interface targets, its headers marked as system headers so that
# our warning flags apply to our own code only. pelmora_wx links wxBase only;
# pelmora_wx_gui adds the GUI libraries, for the GUI library and what drives
# windows. Only the GTK configuration of wxWidgets is installed, so everything
# compiles against it: the engine keeps to wxBase by what it links.
add_library(pelmora_wx INTERFACE)
target_include_directories(pelmora_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(pelmora_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(pelmora_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(pelmora_wx INTERFACE ${PELMORA_WX_BASE_LIBRARIES})
add_library(pelmora_wx_gui INTERFACE)
target_link_libraries(pelmora_wx_gui INTERFACE pelmora_wx ${wxWidgets_LIBRARIES})

add_library(pelmora_options INTERFACE)
target_compile_options(pelmora_options INTERFACE -Wall -Wextra)
target_include_directories(pelmora_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
# No absolute path of the checkout goes into the compile flags, so that a
# compiler cache serves a clone in another folder.
target_compile_definitions(pelmora_options INTERFACE PELMORA_VERSION="${PROJECT_VERSION}")
target_link_libraries(pelmora_options INTERFACE pelmora_wx PkgConfig::RTAUDIO PkgConfig::RTMIDI PkgConfig::JACK Threads::Threads ${CMAKE_DL_LIBS})
if(GIO_FOUND)
  target_link_libraries(pelmora_options INTERFACE PkgConfig::GIO)
  target_compile_definitions(pelmora_options INTERFACE PELMORA_HAVE_GIO)
endif()

if(PELMORA_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(pelmora_options INTERFACE ${_san})
  target_link_options(pelmora_options INTERFACE ${_san})
  # Programs linked as position-dependent executables: the linker has far fewer
  # dynamic relocations to write, and each of the many test processes starts
  # sooner. The objects stay as they are (they link either way).
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_link_options(pelmora_options INTERFACE
        $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  endif()
endif()

# The sanitizer builds serve the tests: line tables are all that their reports
# need for file and line, and they keep compiling and linking quicker than full
# debug information. Turn this off to step through such a build in a debugger.
option(PELMORA_LINE_TABLES_ONLY "Line tables only as debug information in sanitizer builds" ON)
if(PELMORA_LINE_TABLES_ONLY AND (PELMORA_SANITIZE OR PELMORA_TSAN)
   AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(pelmora_options INTERFACE -gline-tables-only)
endif()

if(PELMORA_TSAN)
  if(PELMORA_SANITIZE OR PELMORA_FUZZ)
    message(FATAL_ERROR "PELMORA_TSAN cannot be combined with PELMORA_SANITIZE or PELMORA_FUZZ")
  endif()
  set(_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(pelmora_options INTERFACE ${_tsan})
  target_link_options(pelmora_options INTERFACE ${_tsan})
endif()

if(PELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PELMORA_FUZZ needs clang++ (CXX=clang++)")
  endif()
  # Coverage instrumentation for libFuzzer, in every object. The tests and the
  # program still link in such a build (the sanitizer runtime supplies the
  # coverage hooks), but run about three times slower: tools/test.sh builds
  # the fuzz targets in a folder of their own.
  target_compile_options(pelmora_options INTERFACE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  target_link_options(pelmora_options INTERFACE -fsanitize=address)
endif()

# The engine folders whose code the tests spend their time in (decoding and
# preparing samples, rendering, loading an organ) compile optimised in the
# sanitizer builds too: unoptimised, the demo organ's load alone took most of
# each demo test. The sanitizers check optimised code just the same, and the
# line tables still name file and line. The tests and the GUI stay at -O0.
set(PELMORA_OPTIMISED_FOLDERS foundation model sound files audio CACHE STRING
    "src/ folders compiled with -O2 in the sanitizer builds")
set(PELMORA_OPTIMISE_SANITIZED ON CACHE BOOL
    "Compile PELMORA_OPTIMISED_FOLDERS with -O2 in the sanitizer builds")

# One OBJECT library per subsystem folder, folded into one static library per
# layer: pelmora_engine (linking wxBase only) and pelmora_gui above it. The
# program's entry (src/app/PelmoraMain.cpp) stays out of the libraries.
function(pelmora_layer_library name)
  set(_objects)
  foreach(sub IN LISTS ARGN)
    file(GLOB _srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${sub}/*.cpp)
    list(FILTER _srcs EXCLUDE REGEX ".*/PelmoraMain\\.cpp$")
    if(_srcs)
      add_library(pelmora_${sub} OBJECT ${_srcs})
      target_link_libraries(pelmora_${sub} PUBLIC pelmora_options)
      if(PELMORA_OPTIMISE_SANITIZED AND (PELMORA_SANITIZE OR PELMORA_TSAN)
         AND sub IN_LIST PELMORA_OPTIMISED_FOLDERS)
        target_compile_options(pelmora_${sub} PRIVATE -O2)
      endif()
      pelmora_unity(pelmora_${sub})
      list(APPEND _objects $<TARGET_OBJECTS:pelmora_${sub}>)
    endif()
  endforeach()
  if(NOT _objects)
    file(WRITE ${CMAKE_BINARY_DIR}/${name}_empty.cpp "")
    set(_objects ${CMAKE_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} STATIC ${_objects})
  target_link_libraries(${name} PUBLIC pelmora_options)
endfunction()
