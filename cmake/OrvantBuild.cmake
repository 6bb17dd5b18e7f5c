# Shared build settings: warnings, ccache, sanitizers and the test helper.

find_program(ORVANT_CCACHE ccache)
if(ORVANT_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVANT_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVANT_CCACHE})
endif()

option(ORVANT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ORVANT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Unoptimised instrumented code ran the OCR tests at less than half the speed
  # of -O1, which still keeps every check and readable reports; the test
  # bodies themselves stay at -O0 (orvant_add_test).
  add_compile_options($<$<CONFIG:Debug>:-O1>)
  # The instrumentation describes every global and string to the runtime by
  # address; in a position-independent program each of those addresses is a
  # load-time relocation, a quarter of each test program's size. Fixed
  # addresses need none and the sanitizers check the same.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

option(ORVANT_TSAN "Build with ThreadSanitizer" OFF)
if(ORVANT_TSAN)
  if(ORVANT_SANITIZE)
    message(FATAL_ERROR "ORVANT_TSAN and ORVANT_SANITIZE cannot be combined: build them in separate folders")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# GNU ld takes most of a minute for each test program of the sanitizer build,
# which links the big static libraries; lld takes a fraction of that
# (tools/packages-build.txt lists it). -DORVANT_LINKER=bfd brings GNU ld back.
find_program(ORVANT_LLD ld.lld)
if(ORVANT_LLD)
  set(ORVANT_LINKER lld CACHE STRING "Linker the compiler driver uses (-fuse-ld=): lld, gold or bfd")
else()
  set(ORVANT_LINKER bfd CACHE STRING "Linker the compiler driver uses (-fuse-ld=): lld, gold or bfd")
endif()
add_link_options(-fuse-ld=${ORVANT_LINKER})

add_compile_options(-Wall -Wextra)
# Line tables are all that backtraces and sanitizer reports use; full debug
# information tripled the size of the test builds and filled the CI disk.
add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
# Every test program links the big static libraries again, so the two test
# builds hold dozens of copies of the same code; with the ccache they once
# filled the CI disk. The linker compresses the copies' line tables (a tenth
# of a program), which the sanitizers' and the debugger's readers unpack.
add_link_options($<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--compress-debug-sections=zlib>)

find_package(Threads REQUIRED)
# Off builds the programs alone (tools/run.sh), without GoogleTest.
option(ORVANT_TESTS "Build the tests" ON)
if(ORVANT_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
# The programs whose every test is labelled slow hand our files to
# LibreOffice. The sanitizer build never runs them (tools/test.sh), so by
# default it does not build them either: linking them against the
# instrumented libraries cost minutes of a cold CI build.
if(ORVANT_SANITIZE)
  set(orvant_slow_default OFF)
else()
  set(orvant_slow_default ON)
endif()
option(ORVANT_SLOW_TESTS "Build the test programs whose tests are all labelled slow" ${orvant_slow_default})

# Where tests find the files they read: the source tree's tests/ folder.
set(ORVANT_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests CACHE INTERNAL "")

# orvant_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library with its public headers in <folder>/include.
function(orvant_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  # Compiled in batches for the same reason as the test programs below: a cold
  # build parses the shared headers once per batch instead of once per file.
  # Files of a batch share one translation unit, so a file-local name that
  # another file of the library also defines must be given one definition in
  # a header of the library's src/, or a name of its own.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # The libraries are built as position-independent code for the plug-in,
  # and GCC then assumes any function of theirs may be replaced at load
  # time: it inlines none into its callers, not even a few-line helper
  # called once per candidate model. Nothing replaces them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# orvant_add_test(name SOURCES ... LIBS ... [ENV VAR=VALUE ...] [SHARD_SIZE n])
# One GoogleTest executable, run by ctest in groups of SHARD_SIZE cases
# (default 16, or ORVANT_TEST_SHARD_SIZE of the folder), one process per group. Starting a test program costs about a
# second under the sanitizers (most of it the loader and the sanitizers' own
# set-up), more than most of its cases; one process per case spent several
# times the CPU of the cases themselves. Programs whose cases each take
# seconds pass SHARD_SIZE 1 and keep one ctest test per case.
function(orvant_add_test name)
  cmake_parse_arguments(ARG "" "SHARD_SIZE" "SOURCES;LIBS;ENV;ALONE" ${ARGN})
  if(NOT ARG_SHARD_SIZE)
    if(ORVANT_TEST_SHARD_SIZE)
      set(ARG_SHARD_SIZE ${ORVANT_TEST_SHARD_SIZE})
    else()
      set(ARG_SHARD_SIZE 16)
    endif()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # The code under test is optimised in its libraries; optimising the test
  # bodies themselves cost about a seventh of the build's compile time and bought
  # nothing.
  target_compile_options(${name} PRIVATE -O0)
  # Each test file parses gtest, gmock and the headers under test again;
  # compiling them in batches parses those once per batch, which makes the
  # test programs, most of a cold build, build in a fraction of the time.
  # A file whose file-local names clash with another file's of its batch is
  # listed under ALONE and compiled by itself.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(ARG_ALONE)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_compile_definitions(${name} PRIVATE
    ORVANT_TEST_DATA_DIR="${ORVANT_TEST_DATA_DIR}"
    ORVANT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_SHARD_SIZE EQUAL 1)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${ARG_ENV}")
    return()
  endif()
  # As gtest_discover_tests does: the list of groups is written once the
  # program is built, and ctest reads it through a file written now.
  set(shard_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake")
  string(REPLACE ";" "|" environment "${ARG_ENV}")
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS ${shard_file}
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D NAME=${name}
            -D SHARD_SIZE=${ARG_SHARD_SIZE} -D OUT=${shard_file}
            -D ENVIRONMENT=${environment}
            -P ${CMAKE_SOURCE_DIR}/cmake/OrvantTestShards.cmake
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE ${include_file}
    "if(EXISTS \"${shard_file}\")\n"
    "  include(\"${shard_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
# orvant_add_slow_test(name SOURCES ... LIBS ... [DEFINITIONS ...] [DEPENDS ...] [TIMEOUT s])
# A GoogleTest program whose every case hands files to LibreOffice or another
# slow reader: one ctest test per case, labelled slow, and built only where
# ORVANT_SLOW_TESTS is on.
function(orvant_add_slow_test name)
  if(NOT ORVANT_SLOW_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  set(properties LABELS slow)
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -O0)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
include(OrvantSubdirs)

# orvant_ship_recdata(target): the glyph-shape database beside the program,
# where the glyph identification looks for it (tools/recdata-gen builds it).
# Programs built into one folder share one copy.
function(orvant_ship_recdata target)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  string(MAKE_C_IDENTIFIER "recdata_in_${folder}" copy)
  if(NOT TARGET ${copy})
    add_custom_command(OUTPUT ${folder}/RecData.bin
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/recdata/RecData.bin ${folder}/RecData.bin
      DEPENDS ${CMAKE_BINARY_DIR}/recdata/RecData.bin recdata
      VERBATIM)
    add_custom_target(${copy} DEPENDS ${folder}/RecData.bin)
  endif()
  add_dependencies(${target} ${copy})
endfunction()
