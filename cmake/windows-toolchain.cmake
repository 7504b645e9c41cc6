# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix-threads compilers, which
# give the standard library's threads, mutexes and condition variables).
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set (CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set (CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The libraries built for Windows (zlib from Debian's package, libpng and libjpeg from their
# source packages) live under the MinGW root and the prefix given as VASK_WINDOWS_DEPS.
set (CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VASK_WINDOWS_DEPS})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake support (and its host tool) is the build machine's own.
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if (NOT JUCE_DIR)
    file (GLOB vask_juce_dirs /usr/lib/*/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    list (GET vask_juce_dirs 0 vask_juce_dir)
    set (JUCE_DIR "${vask_juce_dir}" CACHE PATH "The framework's CMake support" FORCE)
endif()
