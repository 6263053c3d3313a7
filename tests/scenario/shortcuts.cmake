# A new install's program group, shortcuts and PATH, and the start-up's removal of the
# continuation shortcut; shortcuts are read back by lnkinfo.
find_package(ZLIB REQUIRED)
niv_scenario_test(shortcut_path_scenario_tests
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/shortcuts_path_test.cpp"
  LIBS niv_platform ZLIB::ZLIB)
if(TARGET shortcut_path_scenario_tests)
  add_dependencies(shortcut_path_scenario_tests setup)
  target_compile_options(shortcut_path_scenario_tests PRIVATE -Wno-missing-field-initializers)
endif()
