# The uninstaller nivuinst.exe in a machine, started as the control panel starts it (nivsim
# uninstall), with the machine's reg.exe playing the setup program that leaves the signal or not.
niv_scenario_test(uninstall_scenario_tests
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/uninstaller_test.cpp"
  LIBS niv_platform)
if(TARGET uninstall_scenario_tests)
  add_dependencies(uninstall_scenario_tests setup reg nivsim nivuinst)
  target_include_directories(uninstall_scenario_tests PRIVATE "${CMAKE_SOURCE_DIR}/src")
endif()

# The demo distribution installed, then uninstalled with nivsim uninstall: the machine is as
# before but for the log, the uninstaller and the key of the distribution's .reg file. Skipped
# (77) when the demo distribution is not built.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME demo_uninstall_scenario
         COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/demo_uninstall_test.py"
                 "$<TARGET_FILE:nivsim>" "${CMAKE_BINARY_DIR}/demo/dist" "${CMAKE_SOURCE_DIR}")
set_tests_properties(demo_uninstall_scenario PROPERTIES
                     LABELS scenario TIMEOUT 300 SKIP_RETURN_CODE 77
                     ENVIRONMENT "NIVSIM_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools")
