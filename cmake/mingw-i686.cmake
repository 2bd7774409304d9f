# Cross toolchain: 32-bit Windows executables built with mingw-w64 (posix thread model,
# so std::mutex and std::thread exist). Test executables run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QPX_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${QPX_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QPX_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${QPX_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QPX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The exe must run on a bare Windows PC: no libgcc/libstdc++/winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
