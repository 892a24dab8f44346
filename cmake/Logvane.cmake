# Helpers shared by every folder's CMakeLists.txt.

# Adds each direct child of the calling folder that holds a CMakeLists.txt.
function(logvane_add_children)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# logvane_library(NAME [DEPS lib...]) builds a static library from the
# .cpp files of the calling folder (not its subfolders).
function(logvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    # A module whose first source has not been written yet.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# logvane_test(NAME SOURCES file... [LIBS lib...]) builds one GoogleTest
# executable and registers its tests with CTest. Tests run from the build
# folder; LOGVANE_SHARED_DATA points at the real files of other programs.
function(logvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    LOGVANE_SHARED_DATA="${LOGVANE_SHARED_DATA}"
    LOGVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# logvane_fuzz_target(NAME SOURCE LIBRARY) builds one libFuzzer target
# over a library; with another compiler than clang it says so and builds
# nothing.
function(logvane_fuzz_target name source library)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(STATUS "${name}: libFuzzer needs clang, skipped")
    return()
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${library})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# logvane_test_folder(NAME [LIBS lib...]) makes one test executable of all
# .cpp files of the calling folder.
function(logvane_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  logvane_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
endfunction()

# logvane_geographiclib(VAR) sets VAR to GeographicLib's library, the
# independent reference the geodesy is held against; the configuration
# fails when it is missing.
function(logvane_geographiclib var)
  find_package(GeographicLib QUIET)
  if(GeographicLib_FOUND)
    set(${var} ${GeographicLib_LIBRARIES} PARENT_SCOPE)
  else()
    find_library(_logvane_geographiclib NAMES GeographicLib Geographic REQUIRED)
    set(${var} ${_logvane_geographiclib} PARENT_SCOPE)
  endif()
endfunction()
