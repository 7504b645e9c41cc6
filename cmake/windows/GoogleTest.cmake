# The Windows build's tests run as one program under Wine (scripts/test-windows), which lists
# and runs them itself; nothing is discovered when the program is built.
function (gtest_discover_tests target)
endfunction()
