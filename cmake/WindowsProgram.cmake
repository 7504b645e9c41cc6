# The editor on Windows is a program of the windowing subsystem: no console opens with it.
set_target_properties (Tonsel PROPERTIES WIN32_EXECUTABLE TRUE)
