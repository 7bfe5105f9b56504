# SPDX-License-Identifier: MIT
# The sample activator, run as a program installed in a temp install root.
quarvik_test(receiver_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/receiver_test.cc
  LIBS LibXml2::LibXml2)
target_compile_definitions(receiver_test PRIVATE
  QUARVIK_RECEIVER_PATH="$<TARGET_FILE:quarvik_receiver>")
add_dependencies(receiver_test quarvik_receiver)
