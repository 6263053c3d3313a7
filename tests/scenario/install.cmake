# A new install end to end: setup.exe installs distributions for real in fresh machines, with the
# install thread, the progress window and its cancel question, the file copy stage and the
# registry records.
find_package(ZLIB REQUIRED)
niv_scenario_test(install_scenario_tests
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/install_run_test.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/install_cancel_test.cpp"
  LIBS niv_platform ZLIB::ZLIB)
if(TARGET install_scenario_tests)
  add_dependencies(install_scenario_tests setup reg)
  target_include_directories(install_scenario_tests PRIVATE "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(install_scenario_tests PRIVATE -Wno-missing-field-initializers)
endif()
