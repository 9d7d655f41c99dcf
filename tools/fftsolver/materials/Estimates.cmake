# Eshelby tensors and the mean-field stiffness estimates: plain Voigt
# algebra on Eigen matrices, apart from the material laws, so that both
# solver builds can link it.
find_package(Eigen3 3.4 REQUIRED NO_MODULE)

tessaro_add_library(tessaro_fftestimates
  SOURCES
    materials/EshelbyTensor.cpp
    materials/ElasticEstimates.cpp
  PUBLIC_DEPS tessaro_ffttensors Eigen3::Eigen)

tessaro_add_tests(tessaro_fftestimates_tests
  SOURCES
    materials/tests/EshelbyTensorTest.cpp
    materials/tests/ElasticEstimatesTest.cpp
  DEPS tessaro_fftestimates)
