# A new install on the 9x family in two runs: the first run saves its state and asks for the
# restart, `nivsim boot` starts the continuation from the Startup folder, which finishes the
# install; shortcuts are read back by lnkinfo. Then the control panel's uninstall (nivsim
# uninstall, the uninstaller) of the system installed that way.
find_package(ZLIB REQUIRED)
niv_scenario_test(restart_scenario_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/restart_test.cpp"
                  LIBS niv_platform ZLIB::ZLIB)
if(TARGET restart_scenario_tests)
  add_dependencies(restart_scenario_tests setup reg nivsim nivuinst setuplib_testlib)
  target_compile_definitions(restart_scenario_tests PRIVATE
    SETUPLIB_TESTLIB="$<TARGET_FILE:setuplib_testlib>")
  target_compile_options(restart_scenario_tests PRIVATE -Wno-missing-field-initializers)
endif()
