# The searches of a run end to end: setup.exe warns about same-named files on the search path
# before a new install; an add run asks for the directory of missing required files.
find_package(ZLIB REQUIRED)
niv_scenario_test(search_scenario_tests
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/search_test.cpp"
  LIBS niv_platform ZLIB::ZLIB)
if(TARGET search_scenario_tests)
  add_dependencies(search_scenario_tests setup reg)
  target_include_directories(search_scenario_tests PRIVATE "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(search_scenario_tests PRIVATE -Wno-missing-field-initializers)
endif()
