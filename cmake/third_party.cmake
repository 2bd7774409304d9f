# Static libraries from the third-party sources that scripts/setup.sh unpacks into the
# build folder. Nothing here is committed source; only these build rules are ours.
set(_tp ${QPX_THIRD_PARTY_DIR})
foreach(_need zlib/contrib/minizip/zip.c litehtml/src/document.cpp duktape/duktape.c)
  if(NOT EXISTS ${_tp}/${_need})
    message(FATAL_ERROR "Missing ${_tp}/${_need}: run scripts/setup.sh first")
  endif()
endforeach()

# zlib itself comes from libz-mingw-w64-dev.
find_library(QPX_ZLIB NAMES libz.a z REQUIRED)
find_path(QPX_ZLIB_INCLUDE zlib.h REQUIRED)

add_library(qpx_minizip STATIC
  ${_tp}/zlib/contrib/minizip/zip.c
  ${_tp}/zlib/contrib/minizip/unzip.c
  ${_tp}/zlib/contrib/minizip/ioapi.c
  ${_tp}/zlib/contrib/minizip/iowin32.c)
target_include_directories(qpx_minizip SYSTEM PUBLIC ${_tp}/zlib/contrib/minizip ${QPX_ZLIB_INCLUDE})
target_compile_definitions(qpx_minizip PRIVATE NOCRYPT UNICODE _UNICODE)
target_compile_options(qpx_minizip PRIVATE -w)
target_link_libraries(qpx_minizip PUBLIC ${QPX_ZLIB})

file(GLOB _gumbo_src ${_tp}/litehtml/src/gumbo/*.c)
add_library(qpx_gumbo STATIC ${_gumbo_src})
target_include_directories(qpx_gumbo SYSTEM PUBLIC ${_tp}/litehtml/src/gumbo/include ${_tp}/litehtml/src/gumbo/include/gumbo)
target_compile_options(qpx_gumbo PRIVATE -w)
set_target_properties(qpx_gumbo PROPERTIES C_STANDARD 99)

# litehtml's default style sheet, as a raw string literal the page engine includes
# (#include "litehtml_master_css.inc") and hands to its litehtml context.
set(QPX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(READ ${_tp}/litehtml/include/master.css _master_css)
file(WRITE ${QPX_GENERATED_DIR}/litehtml_master_css.inc.tmp "R\"##(\n${_master_css})##\"")
configure_file(${QPX_GENERATED_DIR}/litehtml_master_css.inc.tmp ${QPX_GENERATED_DIR}/litehtml_master_css.inc COPYONLY)
file(GLOB _litehtml_src ${_tp}/litehtml/src/*.cpp)
add_library(qpx_litehtml STATIC ${_litehtml_src})
target_include_directories(qpx_litehtml SYSTEM PUBLIC ${_tp}/litehtml/include ${_tp}/litehtml/src)
target_include_directories(qpx_litehtml PRIVATE ${_tp}/litehtml/include/litehtml)
target_include_directories(qpx_litehtml PUBLIC ${QPX_GENERATED_DIR})
target_compile_options(qpx_litehtml PRIVATE -w)
target_link_libraries(qpx_litehtml PUBLIC qpx_gumbo)
# UTF-8 strings throughout, like duktape; the page engine converts to UTF-16 at GDI.
target_compile_definitions(qpx_litehtml PUBLIC LITEHTML_UTF8)
set_target_properties(qpx_litehtml PROPERTIES CXX_STANDARD 17)

add_library(qpx_duktape STATIC ${_tp}/duktape/duktape.c)
target_include_directories(qpx_duktape SYSTEM PUBLIC ${_tp}/duktape)
target_compile_options(qpx_duktape PRIVATE -w)

# GoogleTest from the sources of Debian's googletest package, built with our toolchain.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
