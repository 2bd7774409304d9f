# qpx_add_test(<name> SOURCES <files...> [LIBS <targets...>] [RESOURCES <.rc files...>] [TIMEOUT <s>])
# One executable per test suite and one CTest entry for it; the executable runs under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR with the working directory at the exe.
function(qpx_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;RESOURCES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES} ${T_RESOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qpx_options GTest::gmock GTest::gtest)
  target_link_libraries(${name} PRIVATE qpx_test_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# qpx_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>]): built with the tests,
# never run by CTest; scripts/bench.sh runs them.
function(qpx_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;RESOURCES" ${ARGN})
  add_executable(${name} ${B_SOURCES} ${B_RESOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} qpx_options)
  set_property(GLOBAL APPEND PROPERTY QPX_BENCHMARKS ${name})
endfunction()
