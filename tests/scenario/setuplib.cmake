# Setup libraries in a new install: setup.exe in fresh machines with copies of the test
# libraries of tests/setuplib in the distribution, and the demo distribution (built by default)
# at a terminal.
niv_scenario_test(setuplib_scenario_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/setuplib_test.cpp"
                  LIBS niv_platform util)
if(TARGET setuplib_scenario_tests)
  add_dependencies(setuplib_scenario_tests setup setuplib_testlib setuplib_emptylib)
  target_compile_definitions(setuplib_scenario_tests PRIVATE
    SETUPLIB_TESTLIB="$<TARGET_FILE:setuplib_testlib>"
    SETUPLIB_EMPTYLIB="$<TARGET_FILE:setuplib_emptylib>")
  # Subsystems are written as brace lists that leave their last fields out.
  target_compile_options(setuplib_scenario_tests PRIVATE -Wno-missing-field-initializers)
endif()
