# SPDX-License-Identifier: MIT
# The README's shell blocks, run against this build installed into a fresh
# home folder.
quarvik_test(readme_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/readme_test.cc)
target_compile_definitions(readme_test PRIVATE
  QUARVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QUARVIK_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(readme_test quarvik2005 quarvik_receiver Quarvik2005ArcGIS)
quarvik_on_both_hosts(readme_test)
