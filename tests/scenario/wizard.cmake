# The wizard of setup.exe walked by the scripted agent (and one run at a terminal with the
# console agent), each test in fresh machines.
find_package(ZLIB REQUIRED)
niv_scenario_test(wizard_scenario_tests
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/wizard_install_test.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/wizard_selection_test.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/wizard_dirs_test.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/wizard_runs_test.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/wizard_console_test.cpp"
  LIBS niv_platform ZLIB::ZLIB util)
if(TARGET wizard_scenario_tests)
  add_dependencies(wizard_scenario_tests setup)
  # Archives are described with designated initializers that leave fields out.
  target_compile_options(wizard_scenario_tests PRIVATE -Wno-missing-field-initializers)
endif()
