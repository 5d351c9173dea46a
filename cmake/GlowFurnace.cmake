# Unity builds: a target's sources are compiled a few at a time in one translation
# unit, so the standard headers are read once per batch instead of once per file.
# File-local names must therefore be unique within a target.
option(GF_UNITY "Compile the sources of each target in batches (unity build)" ON)
set(GF_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")
# GF_UNITY_BATCH_<target>, set before the target is made, gives one target batches of
# its own size.
function(gf_unity target)
  get_target_property(_imported ${target} IMPORTED)
  if(GF_UNITY AND NOT _imported)
    set(_batch ${GF_UNITY_BATCH})
    if(GF_UNITY_BATCH_${target})
      set(_batch ${GF_UNITY_BATCH_${target}})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${_batch})
  endif()
endfunction()

# Unity batches for a target whose files each keep file-local names of their own
# (row numbers, helpers): tools/unity_groups.py reads the names each file declares and
# puts files that share none into one batch, of GF_UNITY_BATCH files or of the size given
# after the target. A file it cannot batch, and a file marked SKIP_UNITY_BUILD_INCLUSION,
# compiles on its own. The batches are worked out when
# CMake runs, so CMake runs again when one of the files changes.
# Debian's interpreter first: a version manager's shim earlier in PATH costs seconds a call.
find_program(GF_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(GF_PYTHON NAMES python3)
function(gf_unity_grouped target)
  get_target_property(_imported ${target} IMPORTED)
  if(NOT GF_UNITY OR NOT GF_PYTHON OR _imported)
    return()
  endif()
  get_target_property(_all ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_src)
  foreach(_f IN LISTS _all)
    cmake_path(ABSOLUTE_PATH _f BASE_DIRECTORY ${_dir})
    get_source_file_property(_skip ${_f} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(_f MATCHES "\\.cpp$" AND NOT _skip)
      list(APPEND _src ${_f})
    endif()
  endforeach()
  set(_batch ${GF_UNITY_BATCH})
  if(GF_UNITY_BATCH_${target})
    set(_batch ${GF_UNITY_BATCH_${target}})
  endif()
  if(ARGC GREATER 1)
    set(_batch ${ARGV1})
  endif()
  execute_process(COMMAND ${GF_PYTHON} ${CMAKE_SOURCE_DIR}/tools/unity_groups.py
                          ${_batch} ${_src}
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/tools/unity_groups.py ${_src})
  if(NOT _rc EQUAL 0)
    message(WARNING "tools/unity_groups.py failed; ${target} compiles file by file")
    return()
  endif()
  string(REPLACE "\n" ";" _lines "${_out}")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${target}
                                  PROPERTIES UNITY_GROUP ${target}_${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# A sanitizer stage instruments the libraries it tests; the libraries named in
# GF_PLAIN_LIBRARIES are linked as the plain build in GF_PLAIN_FROM compiled them.
set(GF_PLAIN_FROM "" CACHE PATH "Build folder whose libraries GF_PLAIN_LIBRARIES are linked from")
set(GF_PLAIN_LIBRARIES "" CACHE STRING "Libraries linked from GF_PLAIN_FROM instead of compiled")

# One library target per folder. Sources are found by glob so that new files
# need no edit here; a folder without sources yet is an interface target.
function(gf_library name dir)
  # What tools/check_includes.py compares each library's includes with (gf_write_layers).
  set(_families 0)
  if(GF_LIBRARY_FAMILIES)
    set(_families 1)
  endif()
  string(JOIN " " _declared ${ARGN})
  set_property(GLOBAL APPEND PROPERTY GF_LAYERS "${name} ${dir} ${_families} ${_declared}")
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(GF_LIBRARY_FAMILIES)
    # An object library keeps its objects in one sub-folder per family.
    file(GLOB _family CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*/*.cpp)
    list(APPEND _src ${_family})
  endif()
  if(_src AND GF_PLAIN_FROM AND name IN_LIST GF_PLAIN_LIBRARIES)
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${GF_PLAIN_FROM}/lib${name}.a
                                             INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN} Threads::Threads)
  elseif(_src)
    add_library(${name} STATIC ${_src})
    gf_unity(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN} Threads::Threads)
  endif()
endfunction()

# GoogleTest's headers and macros cost more to compile than most tests
# themselves: a precompiled header and -Og (a quarter less than -O1, which
# halved -O2's time) keep the tests' build short, while the code under test
# keeps the libraries' optimisation.
function(gf_test_flags name)
  target_link_libraries(${name} PRIVATE gf_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE GF_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  # Frame pointers in every build: the sanitizers' fast unwinder walks them through
  # the tests' frames, and the AddressSanitizer stage links the plain build's test code.
  target_compile_options(${name} PRIVATE -fno-omit-frame-pointer)
  # A unity batch includes the test files, so GCC takes a fixture of a file's
  # anonymous namespace for one declared in a header.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # The tests' tables name only the fields a case sets; GCC 12 warns of the members
  # a designated initializer leaves to their defaults.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-missing-field-initializers>)
  # Under AddressSanitizer the libraries are instrumented, not the tests' own code:
  # instrumenting GoogleTest's macros tripled the stage's build time. ThreadSanitizer
  # needs every access of the tests' threads, so it instruments them too.
  # GF_ASAN tells the tests that the libraries run under AddressSanitizer.
  # Under the sanitizers a report names the tests' own frames without line numbers
  # (a tenth less build time); the libraries keep theirs.
  if(GF_SANITIZE OR GF_TSAN)
    target_compile_options(${name} PRIVATE -g0)
  endif()
  if(GF_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=all)
    target_compile_definitions(${name} PRIVATE GF_ASAN=1)
  endif()
endfunction()

# The precompiled header is made once and shared by every test program.
function(gf_test_pch)
  set(_stub ${CMAKE_CURRENT_BINARY_DIR}/gf_test_pch.cpp)
  # Written only when its text changes, so that configuring again rebuilds nothing.
  file(CONFIGURE OUTPUT ${_stub} CONTENT "")
  add_library(gf_test_pch OBJECT ${_stub})
  gf_test_flags(gf_test_pch)
  # Compiled as the programs' own code is (-fPIE), or the compiler refuses the header.
  set_target_properties(gf_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(gf_test_pch PRIVATE -fPIE)
  # No test uses gmock yet; a test that does includes it itself.
  target_precompile_headers(gf_test_pch PRIVATE <gtest/gtest.h>)
  # The one source of a program whose tests all live in its code library.
  set(GF_TEST_STUB ${_stub} PARENT_SCOPE)
endfunction()

# The headers most files of a test program include, read once for all its batches
# rather than once per batch: GF_TEST_HEADERS_<name>, set by gf_test_headers before
# gf_test. Paths are from the source folder, or <name> for a standard header.
macro(gf_test_headers name)
  set(GF_TEST_HEADERS_${name})
  foreach(_h ${ARGN})
    if(_h MATCHES "^<")
      list(APPEND GF_TEST_HEADERS_${name} ${_h})
    else()
      list(APPEND GF_TEST_HEADERS_${name} ${CMAKE_SOURCE_DIR}/${_h})
    endif()
  endforeach()
endmacro()

# The precompiled header <name>_pch: GoogleTest's and the program's headers, compiled
# as the program's code is (its flags, its libraries' include folders and definitions).
function(gf_test_own_pch name)
  add_library(${name}_pch OBJECT ${GF_TEST_STUB})
  gf_test_flags(${name}_pch)
  set_target_properties(${name}_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name}_pch PRIVATE -fPIE)
  target_link_libraries(${name}_pch PRIVATE ${ARGN})
  target_precompile_headers(${name}_pch PRIVATE <gtest/gtest.h> ${GF_TEST_HEADERS_${name}})
endfunction()

# One GoogleTest program per library target: tests/<folder>/*.cpp, with the
# shared test helpers of tests/support (gf_test_support).
#
# The programs named in GF_SHARED_TEST_CODE keep their code in a static library,
# <name>_code, which the AddressSanitizer stage links as it is: there the tests' own
# code is not instrumented, so the plain build's copy serves both and is compiled
# once. GF_TEST_CODE_FROM (the plain build folder) makes a build import those
# libraries instead of compiling them. A file that mentions GF_ASAN is compiled into
# the program itself, in each build, as it must see the macro.
set(GF_TEST_CODE_FROM "" CACHE PATH "Build folder whose test code libraries the test programs link")
#
# GF_TEST_LEAVE_OUT_<name>: file names of tests/<folder> this build does not compile,
# where the program's tests filter out every test of those files.
function(gf_test name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  foreach(_f IN LISTS GF_TEST_LEAVE_OUT_${name})
    list(REMOVE_ITEM _src ${CMAKE_SOURCE_DIR}/tests/${dir}/${_f})
  endforeach()
  if(NOT _src)
    return()
  endif()
  set(_own ${_src})
  if(name IN_LIST GF_SHARED_TEST_CODE)
    set(_own)
    set(_shared)
    foreach(_f IN LISTS _src)
      file(READ ${_f} _text)
      string(FIND "${_text}" "GF_ASAN" _at)
      if(_at EQUAL -1)
        list(APPEND _shared ${_f})
      else()
        list(APPEND _own ${_f})
      endif()
    endforeach()
    # Which files see GF_ASAN can change with an edit.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_src})
    if(_shared AND GF_TEST_CODE_FROM)
      add_library(${name}_code STATIC IMPORTED)
      set_target_properties(${name}_code PROPERTIES
                            IMPORTED_LOCATION ${GF_TEST_CODE_FROM}/tests/lib${name}_code.a)
      target_link_libraries(${name}_code INTERFACE gf_test_support ${ARGN} GTest::gtest GTest::gmock)
    elseif(_shared)
      add_library(${name}_code STATIC ${_shared})
      gf_test_flags(${name}_code)
      # Program code, as the precompiled header is.
      set_target_properties(${name}_code PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${name}_code PRIVATE -fPIE)
      target_link_libraries(${name}_code PUBLIC ${ARGN})
      if(NOT GF_TEST_HEADERS_${name})
        target_precompile_headers(${name}_code REUSE_FROM gf_test_pch)
      endif()
    endif()
    if(NOT _own)
      set(_own ${GF_TEST_STUB})
    endif()
  endif()
  # A program's own precompiled header (gf_test_headers) serves the part that compiles
  # most of its files: the code library, or the program when it has none.
  set(_pch gf_test_pch)
  if(GF_TEST_HEADERS_${name})
    if(TARGET ${name}_code)
      get_target_property(_code_imported ${name}_code IMPORTED)
      if(NOT _code_imported)
        gf_test_own_pch(${name} ${ARGN})
        target_precompile_headers(${name}_code REUSE_FROM ${name}_pch)
      endif()
    else()
      gf_test_own_pch(${name} ${ARGN})
      set(_pch ${name}_pch)
    endif()
  endif()
  add_executable(${name} ${_own})
  gf_test_flags(${name})
  if(TARGET ${name}_code)
    # Each test registers itself from its own file: the library is linked whole.
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_code>")
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM ${_pch})
  set_property(GLOBAL APPEND PROPERTY GF_TEST_PROGRAMS ${name})
  # GF_TEST_SHARDS_<name> = n runs the program as n tests, <name>.1 .. <name>.n, each
  # with its share of the tests (GoogleTest's sharding), which `ctest -j` runs side by side.
  set(_env "GF_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  if(GF_TEST_SHARDS_${name})
    foreach(_i RANGE 1 ${GF_TEST_SHARDS_${name}})
      math(EXPR _index "${_i} - 1")
      add_test(NAME ${name}.${_i} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}.${_i} PROPERTIES TIMEOUT 600 ENVIRONMENT
        "${_env};GTEST_TOTAL_SHARDS=${GF_TEST_SHARDS_${name}};GTEST_SHARD_INDEX=${_index}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 600)
  endif()
endfunction()

# A library of flow objects. Each object class registers itself with the
# factory from its own file and nothing names the class, so a program links
# these libraries whole (gf_link_objects) or the static linker drops them.
function(gf_object_library name dir)
  set(GF_LIBRARY_FAMILIES ON)
  gf_library(${name} ${dir} ${ARGN})
  # One file per object class, each naming its own rows (kRowRadius, ...): batches
  # of files whose names differ.
  if(TARGET ${name})
    get_target_property(_type ${name} TYPE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
      gf_unity_grouped(${name})
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY GF_OBJECT_LIBRARIES ${name})
endfunction()

function(gf_link_objects target)
  get_property(_libs GLOBAL PROPERTY GF_OBJECT_LIBRARIES)
  foreach(_l IN LISTS _libs)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_l}>")
  endforeach()
endfunction()

# A program that loads plug-in libraries: gf_plugins linked whole (the plug-in
# object registers itself with the factory), and the drawing functions that
# plug-ins may call kept in the program's dynamic symbol table, and only those.
# The linker's dynamic list is written from plugins/PluginDrawingExports.h, the one
# list of those functions, as their demangled C++ names.
function(gf_plugin_exports_list out)
  set(_header ${CMAKE_SOURCE_DIR}/plugins/PluginDrawingExports.h)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_header})
  file(STRINGS ${_header} _entries REGEX "^GF_PLUGIN_DRAWING_EXPORT\\(")
  set(_list "{\n  extern \"C++\" {\n")
  foreach(_e IN LISTS _entries)
    if(NOT _e MATCHES "^GF_PLUGIN_DRAWING_EXPORT\\(([A-Za-z0-9_]+), \"(\\(.*\\))\"\\)$")
      message(FATAL_ERROR "plugins/PluginDrawingExports.h: an entry not of the form name, \"(parameters)\": ${_e}")
    endif()
    string(APPEND _list "    \"${CMAKE_MATCH_1}${CMAKE_MATCH_2}\";\n")
  endforeach()
  string(APPEND _list "  };\n};\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${_list}" @ONLY)
endfunction()
set(GF_PLUGIN_EXPORTS_LIST ${CMAKE_BINARY_DIR}/PluginExports.list)
gf_plugin_exports_list(${GF_PLUGIN_EXPORTS_LIST})

function(gf_plugin_host target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,gf_plugins>")
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${GF_PLUGIN_EXPORTS_LIST}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${GF_PLUGIN_EXPORTS_LIST})
endfunction()

# A library includes headers of object libraries that programs link whole
# (gf_link_objects), so it cannot link them plainly as well: it declares them here.
function(gf_uses name)
  string(JOIN " " _used ${ARGN})
  set_property(GLOBAL APPEND PROPERTY GF_LAYERS "${name} - 0 ${_used}")
endfunction()

# A library made outside gf_library (the program's windows in app/): its folder and the
# libraries it links, for the include check; called once its links are all given.
function(gf_layer name dir)
  get_target_property(_links ${name} LINK_LIBRARIES)
  string(JOIN " " _declared ${_links})
  set_property(GLOBAL APPEND PROPERTY GF_LAYERS "${name} ${dir} 0 ${_declared}")
endfunction()

# The libraries, their folders and what each declares, for the include check of
# `make test` (tools/check_includes.py).
function(gf_write_layers)
  get_property(_layers GLOBAL PROPERTY GF_LAYERS)
  string(JOIN "\n" _text ${_layers})
  file(WRITE ${CMAKE_BINARY_DIR}/gf_layers.txt "${_text}\n")
endfunction()
