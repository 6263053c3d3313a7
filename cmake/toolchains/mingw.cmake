# Cross-building for Windows with Debian's mingw-w64 compilers, the posix thread model (std::thread
# works) and the runtime linked statically, so that the programs run on their own. Included by
# mingw-x86_64.cmake and mingw-i686.cmake, which set CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)
set(niv_triple ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${niv_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${niv_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${niv_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${niv_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
