# qpx_add_test(<name> SOURCES <files...> [LIBS <targets...>] [RESOURCES <.rc files...>]
#              [TIMEOUT <s>] [WIN32_PREFIX])
# One executable per test suite and one CTest entry for it; the executable runs under
# Wine (the 64-bit WoW64 prefix) through CMAKE_CROSSCOMPILING_EMULATOR, with the
# working directory at the exe. WIN32_PREFIX adds a second entry, <name>_win32, that
# runs the same exe in the 32-bit prefix: one registry view, no redirection.
function(qpx_add_test name)
  cmake_parse_arguments(T "WIN32_PREFIX" "TIMEOUT" "SOURCES;LIBS;RESOURCES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES} ${T_RESOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qpx_options GTest::gmock GTest::gtest qpx_test_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_WIN32_PREFIX)
    add_test(NAME ${name}_win32 COMMAND ${CMAKE_BINARY_DIR}/wine-run32.sh $<TARGET_FILE:${name}> --gtest_color=no
             WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
    set_tests_properties(${name}_win32 PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

# qpx_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>] [RESOURCES <.rc>]):
# built with everything else into build/bench, never run by CTest; scripts/bench.sh runs them.
function(qpx_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;RESOURCES" ${ARGN})
  add_executable(${name} ${B_SOURCES} ${B_RESOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} qpx_options)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
