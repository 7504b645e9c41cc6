# The Windows build (cross-compiled with MinGW-w64, see windows-toolchain.cmake and
# scripts/build-windows): the system libraries the framework's modules need there, and
# programs that carry their own C and C++ runtime so they start from any folder.
#
# Included from CMakeLists.txt in place of the Linux libraries' look-up when building for Windows.

# Zlib from Debian's MinGW package; libpng and libjpeg as scripts/windows-deps built them.
find_library (VASK_WIN_PNG NAMES png16 png REQUIRED)
find_library (VASK_WIN_JPEG NAMES jpeg REQUIRED)
find_library (VASK_WIN_Z NAMES z REQUIRED)
find_path (VASK_WIN_PNG_INCLUDE png.h REQUIRED)

add_library (PkgConfig::VASK_SYSTEM_LIBS INTERFACE IMPORTED)
set_target_properties (PkgConfig::VASK_SYSTEM_LIBS PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${VASK_WIN_PNG_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${VASK_WIN_PNG};${VASK_WIN_JPEG};${VASK_WIN_Z};winmm;avrt;ws2_32;wininet;version;shlwapi;imm32;comdlg32;ole32;oleaut32;uuid;dxgi;d2d1;dwrite;setupapi;psapi")

# The framework's units are larger than the object format's default section count allows.
add_compile_options (-Wa,-mbig-obj)
# Windows 7 and later: the framework's Windows code needs nothing older.
add_compile_definitions (WINVER=0x0601 _WIN32_WINNT=0x0601 NOMINMAX)
# No runtime DLLs beside the programs: libgcc, libstdc++ and the threads library are linked in.
add_link_options (-static -static-libgcc -static-libstdc++)

# GoogleTest built for Windows from Debian's sources, and the test list read when the suite
# runs under Wine (scripts/test-windows), not at build time.
list (PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/windows")
