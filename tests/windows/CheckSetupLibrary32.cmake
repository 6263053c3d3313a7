# The 32-bit setup-library interface, checked in a 32-bit build of the test library: in its
# objects every export has the standard calling convention, decorated with the bytes of its
# arguments (an 8-bit value takes a full 32-bit slot: "_SetIUGRegim@4"); linked with
# --kill-at, the library exports the plain names the program looks up.
add_library(setuplib_testlib32_objects OBJECT "${CMAKE_SOURCE_DIR}/tests/setuplib/TestLibrary.c")
target_include_directories(setuplib_testlib32_objects PRIVATE "${CMAKE_SOURCE_DIR}/src")
set_target_properties(setuplib_testlib32_objects PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON)
add_library(setuplib_testlib32 SHARED $<TARGET_OBJECTS:setuplib_testlib32_objects>)
target_link_libraries(setuplib_testlib32 PRIVATE Threads::Threads)
target_link_options(setuplib_testlib32 PRIVATE -Wl,--kill-at)
add_custom_command(TARGET setuplib_testlib32 POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP}
          "-DOBJECTS=$<TARGET_OBJECTS:setuplib_testlib32_objects>"
          "-DLIBRARY=$<TARGET_FILE:setuplib_testlib32>"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/CheckStdcall.cmake"
  COMMENT "Checking the calling convention of the 32-bit setup-library interface"
  VERBATIM)
