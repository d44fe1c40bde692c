# Helpers shared by every folder.

# vx_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI])
# A GoogleTest program registered with CTest. GUI tests are skipped in
# headless-only (sanitizer) builds and run on the offscreen platform.
function(vx_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(T_GUI AND VX_HEADLESS_ONLY)
    return()
  endif()
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/gtest_qt_main.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Core Qt6::Test)
  if(T_GUI)
    target_compile_definitions(${name} PRIVATE VX_TEST_GUI)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
               TIMEOUT 120)
endfunction()

# vx_add_fuzzer(name SOURCES a.cpp LIBS ...) — only with VX_FUZZ (clang).
function(vx_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VX_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY VX_FUZZERS ${name})
endfunction()
