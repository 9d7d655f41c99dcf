# Project-wide build settings and the helper functions every folder uses, so
# that flags, sanitizers and test registration are declared once.

find_program(TESSARO_CCACHE ccache)
if(TESSARO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${TESSARO_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${TESSARO_CCACHE}")
endif()

set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# mold links the several hundred test programs in a small fraction of the
# time GNU ld takes; the result is the same program.
get_property(_tessaro_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
if("CXX" IN_LIST _tessaro_languages)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold TESSARO_LINKER_MOLD)
  if(TESSARO_LINKER_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")

# Exact geometric comparisons must not move with the compiler's choice of FMA.
set(TESSARO_COMPILE_OPTIONS -Wall -Wextra -Wformat -Wformat-security -ffp-contract=off)

# The fuzz tree instruments everything for libFuzzer's coverage and runs it
# under the address and undefined-behaviour sanitizers.
if(TESSARO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSARO_FUZZ needs clang (scripts/fuzz.sh configures it)")
  endif()
  list(APPEND TESSARO_COMPILE_OPTIONS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
       -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TESSARO_SANITIZE)
  list(APPEND TESSARO_COMPILE_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer
       -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Options of test code alone. Under the sanitizers the tests compile without
# optimisation: about a quarter less compile time for the same checks (the
# optimiser only removes accesses the sanitizers would have checked), while
# the libraries they run keep the build type's -O1.
set(TESSARO_TEST_COMPILE_OPTIONS)
if(TESSARO_SANITIZE)
  list(APPEND TESSARO_TEST_COMPILE_OPTIONS -O0)
endif()

# Debian's interpreter sees the python3-* packages; a pyenv shim on PATH may not.
find_program(TESSARO_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TESSARO_PYTHON)
  find_program(TESSARO_PYTHON NAMES python3)
endif()
set(TESSARO_PYTHON_HAS_NUMPY OFF)
if(TESSARO_PYTHON)
  execute_process(COMMAND "${TESSARO_PYTHON}" -c "import numpy"
                  RESULT_VARIABLE _tessaro_numpy_rc OUTPUT_QUIET ERROR_QUIET)
  if(_tessaro_numpy_rc EQUAL 0)
    set(TESSARO_PYTHON_HAS_NUMPY ON)
  endif()
endif()

# The virtual display that every windowed test runs under; a folder leaves
# its display tests out where it is missing.
find_program(TESSARO_XVFB_RUN xvfb-run)

# A program picture test: tests/SCRIPT of the calling folder runs the desktop
# program under a virtual display and reads the pictures it saves back with
# Python (PIL and numpy), in a work folder of its own. Left out where any of
# those is missing.
set(TESSARO_PYTHON_HAS_PIL OFF)
if(TESSARO_PYTHON)
  execute_process(COMMAND "${TESSARO_PYTHON}" -c "import PIL" RESULT_VARIABLE _tessaro_pil_rc OUTPUT_QUIET ERROR_QUIET)
  if(_tessaro_pil_rc EQUAL 0)
    set(TESSARO_PYTHON_HAS_PIL ON)
  endif()
endif()
function(tessaro_add_program_picture_test name script)
  if(NOT (TESSARO_BUILD_TESTS AND TESSARO_XVFB_RUN AND TESSARO_PYTHON_HAS_NUMPY AND TESSARO_PYTHON_HAS_PIL))
    return()
  endif()
  get_filename_component(_work "${script}" NAME_WE)
  add_test(NAME ${name}
           COMMAND ${TESSARO_XVFB_RUN} -a "${TESSARO_PYTHON}" "${CMAKE_CURRENT_SOURCE_DIR}/tests/${script}"
                   $<TARGET_FILE:tessaro2017> "${CMAKE_CURRENT_BINARY_DIR}/${_work}")
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 300)
  if(TESSARO_SANITIZE)
    # The software GL driver keeps allocations past exit.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()

function(_tessaro_target_defaults target)
  target_compile_options(${target} PRIVATE ${TESSARO_COMPILE_OPTIONS})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

include(Layers)

function(_tessaro_check_arguments fn)
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${fn}: unexpected arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
endfunction()

# With TESSARO_UNITY_BUILD each library compiles as batches of its sources,
# which parse the shared Qt, Eigen and standard headers once a batch: about
# half the compile time. These libraries still compile file by file: their
# sources share file-local names, a batch object would pull a library into a
# link that does not declare it, or their units are so heavy in templates that
# one batch would take minutes under the sanitizers. Elsewhere a helper that
# two sources share lives once in an internal header of the folder, and a
# source that would pull in an undeclared library stays out of the batches
# (SKIP_UNITY_BUILD_INCLUSION, set in its folder's CMakeLists.txt before the
# library is declared).
set(TESSARO_FILE_BY_FILE_LIBRARIES
  tessaro_elasticity tessaro_explicitjump tessaro_fftfields tessaro_fftkernels tessaro_fftlaws tessaro_materialchooser
  tessaro_materialdb tessaro_mesh tessaro_objectediting tessaro_pdeoutput tessaro_pdesolver tessaro_pdesolvers
  tessaro_ramixdriver tessaro_raycaster tessaro_view2d)

# Test programs whose units still share file-local names. Elsewhere the test
# units of one program compile in batches too, so their file-local names must
# differ across the folder's test files: a new file moves the batch bounds.
set(TESSARO_FILE_BY_FILE_TESTS
  tessaro_appmacros_tests tessaro_appstartup_tests tessaro_distributions_tests tessaro_elasticityreports_tests
  tessaro_elasticitysolvers_tests tessaro_explicitjump_tests tessaro_fftanalytic_tests tessaro_fftdriver_tests
  tessaro_fftestimates_tests tessaro_fftfields_tests tessaro_fftinput_tests tessaro_fftkernels_tests
  tessaro_fftlaws_tests tessaro_fields_tests tessaro_files_tests tessaro_materialchooser_tests
  tessaro_materialpanels_tests tessaro_materials_tests tessaro_numerics_tests tessaro_objectediting_tests
  tessaro_objecteditingcommands_tests tessaro_objectgenerators_tests tessaro_objects_tests
  tessaro_pdesolver_tests tessaro_pdesolvers_tests tessaro_poreanalysiscommands_tests tessaro_ramixsetup_tests
  tessaro_ramixtree_tests tessaro_remote_tests tessaro_remotecommands_tests tessaro_settings_tests
  tessaro_skeletons_tests tessaro_solverinputwidgets_tests)

# Batches of the library's sources: files in the build tree that include up
# to eight sources each by their path from the source root. CMake's own unity
# files name the sources by absolute path, so that a clone in another folder
# missed the compiler cache for every batch. A batched source stays in the
# target as a header-only file (its moc and its dependencies are unchanged);
# a source with SKIP_UNITY_BUILD_INCLUSION set, or outside the source tree,
# compiles on its own.
function(_tessaro_batch_sources target out_var)
  set(batched)
  set(alone)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${path}")
    if(source MATCHES "\\.cpp$" AND NOT skip AND NOT rel MATCHES "^\\.\\." AND NOT path MATCHES "^${PROJECT_BINARY_DIR}/")
      list(APPEND batched "${source}")
    else()
      list(APPEND alone "${source}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    set(${out_var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(batches)
  set(content "")
  set(inBatch 0)
  set(batchBytes 0)
  set(index 0)
  foreach(source IN LISTS batched)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${path}")
    # A caller may bound a batch by its sources' bytes too.
    if(_tessaro_batch_bytes AND inBatch GREATER 0)
      file(SIZE "${path}" size)
      math(EXPR projected "${batchBytes} + ${size}")
      if(projected GREATER _tessaro_batch_bytes)
        set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp")
        file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
        list(APPEND batches "${file}")
        set(content "")
        set(inBatch 0)
        set(batchBytes 0)
        math(EXPR index "${index} + 1")
      endif()
    endif()
    if(_tessaro_batch_bytes)
      file(SIZE "${path}" size)
      math(EXPR batchBytes "${batchBytes} + ${size}")
    endif()
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR inBatch "${inBatch} + 1")
    if(inBatch EQUAL 8)
      set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp")
      file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
      list(APPEND batches "${file}")
      set(content "")
      set(inBatch 0)
      set(batchBytes 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(inBatch GREATER 0)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
    list(APPEND batches "${file}")
  endif()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out_var} ${batches} ${batched} ${alone} PARENT_SCOPE)
endfunction()

# tessaro_add_library(<name> [LAYER <layer>] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# LAYER defaults to the layer of the folder (cmake/Layers.cmake).
function(tessaro_add_library name)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  _tessaro_check_arguments(tessaro_add_library)
  set(sources ${ARG_SOURCES})
  if(TESSARO_UNITY_BUILD AND NOT name IN_LIST TESSARO_FILE_BY_FILE_LIBRARIES)
    _tessaro_batch_sources(${name} sources ${ARG_SOURCES})
  endif()
  add_library(${name} STATIC ${sources})
  _tessaro_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  _tessaro_register_layer(${name} LIBRARY "${ARG_LAYER}")
  set_property(GLOBAL APPEND PROPERTY TESSARO_PRECOMPILED_LIBRARIES ${name})
endfunction()

# The targets whose compile flags reach a target's units: what it links and,
# through each of those, their interface links (link-only ones carry none).
function(_tessaro_compile_usage target out)
  get_target_property(todo ${target} LINK_LIBRARIES)
  if(NOT todo)
    set(todo "")
  endif()
  set(seen "")
  while(todo)
    list(POP_FRONT todo t)
    if(t MATCHES "^\\$<" OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(TARGET ${t})
      get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND todo ${iface})
      endif()
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# Gives every library the precompiled header that fits what it links (Qt Core,
# Qt Widgets or neither; OpenMP or not; Eigen or not): called once, after
# every folder has been added, since a library's links are known only then.
# Libraries that link MPI compile with -pthread, which no variant has: they
# parse their headers.
function(tessaro_precompile_library_headers)
  if(NOT TESSARO_PRECOMPILE_LIBRARY_HEADERS)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY TESSARO_PRECOMPILED_LIBRARIES)
  foreach(library IN LISTS libraries)
    _tessaro_compile_usage(${library} links)
    if(links MATCHES "MPI::")
      continue()
    endif()
    set(variant std)
    if("Qt6::Core" IN_LIST links)
      set(variant core)
    endif()
    if("Qt6::Widgets" IN_LIST links)
      set(variant gui)
    endif()
    if("OpenMP::OpenMP_CXX" IN_LIST links)
      string(APPEND variant _omp)
    endif()
    if(variant MATCHES "^core" AND "Eigen3::Eigen" IN_LIST links)
      string(APPEND variant _eigen)
    endif()
    target_precompile_headers(${library} REUSE_FROM tessaro_precompiled_${variant})
    # A header that does not fit is skipped silently otherwise.
    target_compile_options(${library} PRIVATE -Winvalid-pch)
  endforeach()
endfunction()

# tessaro_add_program(<name> [CONSOLE] SOURCES ... [DEPS ...])
# Programs under tools/ are console programs whether CONSOLE is given or not.
function(tessaro_add_program name)
  cmake_parse_arguments(ARG "CONSOLE" "" "SOURCES;DEPS" ${ARGN})
  _tessaro_check_arguments(tessaro_add_program)
  add_executable(${name} ${ARG_SOURCES})
  _tessaro_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_CONSOLE OR rel MATCHES "^tools(/|$)")
    _tessaro_register_layer(${name} CONSOLE program)
  else()
    _tessaro_register_layer(${name} PROGRAM program)
  endif()
endfunction()

# tessaro_register_unit_test_target(<target>): an executable that a test
# labelled "unit" runs. The sanitizer tree builds only these (target
# tessaro_unit_tests) and what they depend on: a test that runs a program
# names it with add_dependencies.
function(tessaro_register_unit_test_target target)
  set_property(GLOBAL APPEND PROPERTY TESSARO_UNIT_TEST_TARGETS ${target})
endfunction()

function(tessaro_add_unit_tests_target)
  get_property(targets GLOBAL PROPERTY TESSARO_UNIT_TEST_TARGETS)
  add_custom_target(tessaro_unit_tests)
  if(targets)
    add_dependencies(tessaro_unit_tests ${targets})
  endif()
endfunction()

# tessaro_add_tests(<name> SOURCES ... [DEPS ...] [LABELS ...])
# One GoogleTest executable per library; every test runs in its own
# temporary folder (see core/testsupport).
function(tessaro_add_tests name)
  if(NOT TESSARO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  # scripts/build.sh keeps Qt's test-folder macros out of the compiler cache's
  # hash: a test that read them would get another clone's folders.
  foreach(source IN LISTS ARG_SOURCES)
    if(source MATCHES "\\.cpp$" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
      file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/${source}" found REGEX "QFINDTESTDATA|QT_TESTCASE_")
      if(found)
        message(FATAL_ERROR "${source}: find test data through TESSARO_SOURCE_DIR, not QFINDTESTDATA")
      endif()
      # moc reads a unit that declares its own QObject: it stays out of the batches.
      file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/${source}" found REGEX "Q_OBJECT|\\.moc\"")
      if(found)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
  set(sources ${ARG_SOURCES})
  if(TESSARO_UNITY_BUILD AND NOT name IN_LIST TESSARO_FILE_BY_FILE_TESTS)
    # Test units are smaller and lighter than library units: batches are
    # bounded by size as well, so that none grows past a minute.
    set(_tessaro_batch_bytes 60000)
    _tessaro_batch_sources(${name} sources ${ARG_SOURCES})
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  _tessaro_target_defaults(${name})
  target_compile_options(${name} PRIVATE ${TESSARO_TEST_COMPILE_OPTIONS})
  tessaro_register_unit_test_target(${name})
  if(TESSARO_PRECOMPILE_TEST_HEADERS)
    # Every test compiles with OpenMP on, as most already do through their
    # libraries, so that one precompiled header fits them all (it records
    # _OPENMP; no test header branches on it), and sees Eigen, which it holds.
    # Widget tests take the header that holds Qt Widgets as well.
    if(ARG_SOURCES MATCHES "tessaro_testsupport_gui")
      find_package(Qt6 REQUIRED COMPONENTS Widgets)
      target_precompile_headers(${name} REUSE_FROM tessaro_test_precompiled_gui)
      target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX Eigen3::Eigen Qt6::Widgets)
    else()
      target_precompile_headers(${name} REUSE_FROM tessaro_test_precompiled)
      target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX Eigen3::Eigen)
    endif()
  else()
    target_compile_options(${name} PRIVATE -include core/testsupport/TestPaths.h)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tessaro_testsupport GTest::gtest GTest::gmock)
  # The widget test main installs the Qt message boxes and file dialogs, as
  # the program does; its objects do not carry that link themselves.
  if(ARG_SOURCES MATCHES "tessaro_testsupport_gui")
    target_link_libraries(${name} PRIVATE tessaro_appwidgets)
  endif()
  # No absolute path of this clone enters the command line (see
  # core/testsupport/TestPaths.h).
  target_compile_definitions(${name} PRIVATE
    "TESSARO_SOURCE_DIR=::tessaro::testpaths::sourceDir()"
    "TESSARO_BINARY_DIR=::tessaro::testpaths::binaryDir()"
    TESSARO_PYTHON="${TESSARO_PYTHON}"
    TESSARO_PYTHON_HAS_NUMPY=$<BOOL:${TESSARO_PYTHON_HAS_NUMPY}>)
  set(labels unit ${ARG_LABELS})
  # ctest runs many multi-threaded tests side by side: OpenMP workers that
  # spin while they wait would starve each other, so they sleep instead.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT 300 ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
endfunction()

# tessaro_add_benchmark(<name> SOURCES ... [DEPS ...]): a separate target, never in ctest.
function(tessaro_add_benchmark name)
  if(NOT TESSARO_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  _tessaro_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# Most targets declare no QObject, yet with CMAKE_AUTOMOC each would get a moc
# step and an empty mocs_compilation.cpp compiled against its precompiled
# header: about a sixth of a cold build's compile time. Switched off for every
# target none of whose sources, nor the headers moc pairs with them (same
# folder, same base name), holds a moc macro or includes a moc output. A
# source not yet on disk (generated) keeps moc on.
function(_tessaro_collect_targets dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tessaro_collect_targets("${sub}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(tessaro_drop_unneeded_moc)
  set(macros "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|[.]moc[\">]|moc_[A-Za-z0-9_]+[.]cpp")
  _tessaro_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(sourceDir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(needed FALSE)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        set(needed TRUE)
        break()
      endif()
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${sourceDir}")
      if(NOT EXISTS "${path}")
        set(needed TRUE)
        break()
      endif()
      set(candidates "${path}")
      if(path MATCHES "^(.*)[.](cpp|cc|cxx|c)$")
        foreach(suffix .h .hpp _p.h)
          if(EXISTS "${CMAKE_MATCH_1}${suffix}")
            list(APPEND candidates "${CMAKE_MATCH_1}${suffix}")
          endif()
        endforeach()
      endif()
      foreach(file IN LISTS candidates)
        file(STRINGS "${file}" hits REGEX "${macros}" LIMIT_COUNT 1)
        if(hits)
          set(needed TRUE)
          break()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
