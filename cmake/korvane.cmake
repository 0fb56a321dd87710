# Helpers shared by the folders' CMakeLists: one OBJECT library per module folder, one test program per test folder.

# korvane_unity(<target>): the target compiles its sources in batches (KORVANE_UNITY), so that the
# headers they share are read and their templates made once a batch. A source's names of its own
# (in an unnamed namespace or static) must therefore differ from those of every other source of
# its folder: a batch is one translation unit.
# In a batch, GCC takes a class defined in an included source that uses the source's own types
# for a header's class and warns (-Wsubobject-linkage); the warning is off for batched targets.
function(korvane_unity target)
  if(KORVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# korvane_module_folder(<name>): the .cpp files of the current folder (not recursive) become the OBJECT
# library korvane_<name>, whose objects all go into libkorvane.so (so no static registrar is dropped).
function(korvane_module_folder name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(korvane_${name} OBJECT ${sources})
  korvane_unity(korvane_${name})
  target_include_directories(korvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(korvane_${name} PUBLIC core)
  set_property(GLOBAL APPEND PROPERTY KORVANE_MODULE_PARTS korvane_${name})
endfunction()

# korvane_test_folder(<name> LIBS <libs...>): the .cpp files of the current folder become the test
# program test_<name>, each GoogleTest case a CTest test.
function(korvane_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  korvane_unity(test_${name})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE KORVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # NO_PRETTY_VALUES: a parameterised test is named by its instance alone, without the text of its
  # parameter, so that no test name holds a blank (ctest reads its recorded times by names
  # without blanks) or an address that changes from build to build.
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()
