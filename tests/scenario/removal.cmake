# Removal of subsystems: add/delete runs, the uninstall, the removal of what did not set up with
# its dependents, and the roll-back of a failed new install, with copies of the test library of
# tests/setuplib.
find_package(ZLIB REQUIRED)
niv_scenario_test(removal_scenario_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/removal_test.cpp"
                  LIBS niv_platform ZLIB::ZLIB)
if(TARGET removal_scenario_tests)
  add_dependencies(removal_scenario_tests setup reg setuplib_testlib)
  target_compile_definitions(removal_scenario_tests PRIVATE
    SETUPLIB_TESTLIB="$<TARGET_FILE:setuplib_testlib>")
  target_compile_options(removal_scenario_tests PRIVATE -Wno-missing-field-initializers)
endif()
