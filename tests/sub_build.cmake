# For a test that configures and builds a tree of its own with the generator, compiler, build type and
# flags of the build that runs it (add_sub_build_test, tests/CMakeLists.txt): checks that they were
# handed over, and sets `sub_build_settings` to them as arguments of cmake's configure step.
#
#   include(sub_build.cmake) after -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#                                  -DBUILD_TYPE=... [-DCXX_FLAGS=... -DLINKER_FLAGS=...]
include(${CMAKE_CURRENT_LIST_DIR}/test_helpers.cmake)
require_arguments(SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER BUILD_TYPE)

set(sub_build_settings
    -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}" "-DCMAKE_MODULE_LINKER_FLAGS=${LINKER_FLAGS}")
