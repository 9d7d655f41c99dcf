# tessaro_add_mpi_tests(<name> SOURCES ... [DEPS ...] [LABELS ...] RANKS <n>...)
# A GoogleTest executable that every rank of an MPI job runs as a whole; one
# ctest entry per rank count runs it through mpiexec. Its main
# (tessaro_mpi_testmain) starts MPI, gives each rank its private test folder,
# checks that the job has the rank count of the entry and lets the job fail
# when any rank fails. Needs find_package(MPI COMPONENTS CXX) before it.
function(tessaro_add_mpi_tests name)
  if(NOT TESSARO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;RANKS" ${ARGN})
  _tessaro_check_arguments(tessaro_add_mpi_tests)
  if(NOT ARG_RANKS)
    message(FATAL_ERROR "tessaro_add_mpi_tests: ${name} names no RANKS")
  endif()
  if(NOT TARGET tessaro_mpi_testmain)
    message(FATAL_ERROR "tessaro_add_mpi_tests: the target tessaro_mpi_testmain does not exist yet")
  endif()
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:tessaro_mpi_testmain>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  _tessaro_target_defaults(${name})
  target_compile_options(${name} PRIVATE ${TESSARO_TEST_COMPILE_OPTIONS})
  tessaro_register_unit_test_target(${name})
  target_compile_options(${name} PRIVATE -include core/testsupport/TestPaths.h)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tessaro_testsupport GTest::gtest GTest::gmock MPI::MPI_CXX)
  target_compile_definitions(${name} PRIVATE
    "TESSARO_SOURCE_DIR=::tessaro::testpaths::sourceDir()"
    "TESSARO_BINARY_DIR=::tessaro::testpaths::binaryDir()")
  # A root login (containers, CI) needs Open MPI's consent; a busy machine
  # may have fewer free cores than ranks.
  set(environment
    "OMPI_ALLOW_RUN_AS_ROOT=1" "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1"
    "OMPI_MCA_rmaps_base_oversubscribe=1" "OMP_WAIT_POLICY=PASSIVE" "OMP_NUM_THREADS=1")
  # The MPI library keeps its own allocations past MPI_Finalize, which the
  # leak checker of the sanitizer tree would report as the test's.
  if(TESSARO_SANITIZE OR TESSARO_FUZZ)
    list(APPEND environment "ASAN_OPTIONS=detect_leaks=0")
  endif()
  foreach(ranks IN LISTS ARG_RANKS)
    add_test(NAME ${name}_np${ranks}
      COMMAND ${MPIEXEC_EXECUTABLE} ${MPIEXEC_NUMPROC_FLAG} ${ranks} ${MPIEXEC_PREFLAGS}
              $<TARGET_FILE:${name}> ${MPIEXEC_POSTFLAGS} --expected-ranks=${ranks})
    set_tests_properties(${name}_np${ranks} PROPERTIES
      LABELS "unit;mpi;${ARG_LABELS}" TIMEOUT 300 PROCESSORS ${ranks} ENVIRONMENT "${environment}")
  endforeach()
endfunction()
