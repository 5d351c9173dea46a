# One library target per folder. Sources are found by glob so that new files
# need no edit here; a folder without sources yet is an interface target.
function(gf_library name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN} Threads::Threads)
  endif()
endfunction()

# One GoogleTest program per library target: tests/<folder>/*.cpp, with the
# shared test helpers of tests/support (gf_test_support).
function(gf_test name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} gf_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE GF_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  # GoogleTest's headers and macros cost more to compile than most tests
  # themselves: a precompiled header and -O1 halve the tests' build time, while
  # the code under test keeps the libraries' optimisation.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "GF_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data" TIMEOUT 600)
endfunction()

# A library of flow objects. Each object class registers itself with the
# factory from its own file and nothing names the class, so a program links
# these libraries whole (gf_link_objects) or the static linker drops them.
function(gf_object_library name dir)
  gf_library(${name} ${dir} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY GF_OBJECT_LIBRARIES ${name})
endfunction()

function(gf_link_objects target)
  get_property(_libs GLOBAL PROPERTY GF_OBJECT_LIBRARIES)
  foreach(_l IN LISTS _libs)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_l}>")
  endforeach()
endfunction()
