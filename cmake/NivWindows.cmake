# The Windows build (NIV_PLATFORM win32), cross-built with a toolchain of cmake/toolchains/.
# GoogleTest comes from Debian's source package, built for Windows (it names its targets
# GTest::gtest and GTest::gtest_main itself). The tests run under Wine:
# each in a fresh prefix, a copy of one prefix that the test "wine_prefix" makes once per test
# run (scripts/wine-run).
set(NIV_GTEST_SOURCE "/usr/src/googletest/googletest" CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory("${NIV_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

set(NIV_WINE_TEMPLATE "${CMAKE_BINARY_DIR}/wine-template" CACHE PATH
    "The Wine prefix that every test's fresh prefix copies")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/scripts/wine-run;${NIV_WINE_TEMPLATE}")

# Programs of the Linux build that the Windows programs are compared with (its build folder).
set(NIV_HOST_BUILD "" CACHE PATH "The Linux build folder whose tools the comparisons run")
