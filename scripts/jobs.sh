# Sourced by the build and test scripts: builds and CTest run as many jobs as the machine gives
# this process cores (nproc counts those of taskset too), unless the variables are already set.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
