# Cross-build for 32-bit Windows with the mingw-w64 i686 compiler (posix thread model), tests run
# under wine: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QZ_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QZ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QZ_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QZ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Header-only packages (JSON, command line) come from the build machine's own configuration files.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The i686 default is x87 arithmetic: intermediates kept in 80-bit registers and rounded to double
# only when spilled, so the same expression gives different bits depending on register pressure.
# Sample tables then disagree with their direct evaluation beyond 1e-12 and equal lengths compare
# unequal. SSE2 rounds every operation to double, as the x86-64 build does.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# The C++ library is linked into each binary. The unwinder (libgcc) stays a DLL shared by all of
# them: exceptions cross from the module and the tests into vexa.dll (an allocation failing while
# a project loads), and i686's DWARF unwinding cannot leave a binary with its own static copy.
# That DLL and the threads library are copied beside the binaries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-shared-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-shared-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-shared-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
