# The uninstaller nivuinst.exe in a machine, started as the control panel starts it (nivsim
# uninstall), with the machine's reg.exe playing the setup program that leaves the signal or not.
niv_scenario_test(uninstall_scenario_tests
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/uninstaller_test.cpp"
  LIBS niv_platform)
if(TARGET uninstall_scenario_tests)
  add_dependencies(uninstall_scenario_tests setup reg nivsim nivuinst)
  target_include_directories(uninstall_scenario_tests PRIVATE "${CMAKE_SOURCE_DIR}/src")
endif()
