# SPDX-License-Identifier: MIT
# The sample map under each action, in-process on the embedded host.
quarvik_test(demo_sample_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_sample_test.cc
  LIBS quarvik_hotlink quarvik_section quarvik_selection quarvik_map_host
       quarvik_hand_off quarvik_platform LibXml2::LibXml2)
target_compile_definitions(demo_sample_test PRIVATE
  QUARVIK_SAMPLE_MAP="${CMAKE_SOURCE_DIR}/samples/demo/map.json")

# `quarvik2005 demo` end to end: the built host and the sample receiver.
quarvik_test(demo_command_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_command_test.cc
  LIBS nlohmann_json::nlohmann_json)
target_compile_definitions(demo_command_test PRIVATE
  QUARVIK_HOST_PATH="$<TARGET_FILE:quarvik2005>")
add_dependencies(demo_command_test quarvik2005 quarvik_receiver)
quarvik_on_both_hosts(demo_command_test)
