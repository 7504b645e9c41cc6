# GoogleTest for the Windows build: compiled from Debian's sources (package googletest) with
# the cross compiler, as GTest::gtest.
if (NOT TARGET GTest::gtest)
    set (gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set (BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set (INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Its own CMake names the targets GTest::gtest and GTest::gtest_main.
    add_subdirectory (/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
set (GTest_FOUND TRUE)
set (GTEST_FOUND TRUE)
