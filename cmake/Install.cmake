# Install rules: `cmake --install <build> --prefix DIR` gives DIR/bin laid out
# like the build tree's bin folder (programs, the dispatcher script and what
# they read at run time), so an installed tree runs as the build tree does.

# Every executable built into the programs' folder, whichever folder made it,
# except the test-only ones there (corpus drivers, stand-in programs, the
# precompiled-header owners): a user's installation holds none of them.
function(_tessaro_install_programs dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(test_only GLOBAL PROPERTY TESSARO_UNIT_TEST_TARGETS)
  get_property(test_programs GLOBAL PROPERTY TESSARO_TEST_PROGRAMS)
  list(APPEND test_only ${test_programs})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(output ${target} RUNTIME_OUTPUT_DIRECTORY)
    get_target_property(not_in_all ${target} EXCLUDE_FROM_ALL)
    if(type STREQUAL "EXECUTABLE" AND output STREQUAL CMAKE_RUNTIME_OUTPUT_DIRECTORY
       AND NOT not_in_all AND NOT target IN_LIST test_only)
      install(TARGETS ${target} RUNTIME DESTINATION bin)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tessaro_install_programs("${sub}")
  endforeach()
endfunction()
_tessaro_install_programs("${PROJECT_SOURCE_DIR}")

# The installation's script files, which the build copies beside the
# application (the dispatcher and the hosts file install from their folders).
install(DIRECTORY "${PROJECT_SOURCE_DIR}/app/scripting/python/" DESTINATION bin/Python)

if(TESSARO_BUILD_TESTS)
  # Installs into a temporary folder and runs the example macro from there;
  # not a unit test, so the sanitizer run leaves it out.
  add_test(NAME InstalledTreeRunsTheDiffusionMacro
           COMMAND bash "${PROJECT_SOURCE_DIR}/app/main/tests/installed-tree-test.sh" "${CMAKE_COMMAND}"
                   "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}/app/main/examples/DiffusionExample.tmc")
  set_tests_properties(InstalledTreeRunsTheDiffusionMacro PROPERTIES LABELS "install" TIMEOUT 300)
endif()
install(DIRECTORY "${PROJECT_SOURCE_DIR}/gui/mainwindow/data/HtmlSplashScreens/" DESTINATION bin/HtmlSplashScreens)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/gui/mainwindow/data/ExpertSettings/" DESTINATION bin/ExpertSettings)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/gui/mainwindow/data/CaseStudies/" DESTINATION bin/CaseStudies)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/modules/materialdb/data/MaterialDataBase/" DESTINATION bin/MaterialDataBase)
