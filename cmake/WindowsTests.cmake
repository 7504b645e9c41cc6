# The suite's units that are not built for Windows, each with its reason. Everything else of
# the plain suite is, and scripts/test-windows runs it under Wine.
set (vask_tests_not_on_windows
    # X11's own event queue: the library's queue of events read but not yet handled.
    QueuedXEventTests.cpp
    # The size hints a window gives the X window manager.
    FixedSizeWindowTests.cpp
    # Real windows on an X display of the test's own, pressed through the X library.
    UpgraderWindowTests.cpp
    # The Linux hand-over (a socket in the session's runtime folder, per display) and the
    # settings' lock between editors of two X displays, each started as a Linux process.
    InstanceTests.cpp
    # The library's dialog in a window of an X display of the test's own, and the data folder
    # as the freedesktop rules find it ($XDG_DATA_HOME).
    LibraryTests.cpp
    # The look's contrast measured in windows on an X display of the test's own.
    LookTests.cpp)

foreach (unit IN LISTS vask_tests_not_on_windows)
    set_source_files_properties ("${CMAKE_CURRENT_SOURCE_DIR}/${unit}" PROPERTIES HEADER_FILE_ONLY TRUE)
endforeach()

# The boot-loader tool's process on Windows, in place of the shell-script tools of the others.
target_sources (vask_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/ToolProcessWindowsTests.cpp")
