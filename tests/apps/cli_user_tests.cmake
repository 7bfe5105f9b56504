# SPDX-License-Identifier: MIT
# quarvik2005 as a user meets it, with the sample receiver as the activator.
quarvik_test(cli_user_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_user_test.cc
  LIBS quarvik_hand_off_sandbox nlohmann_json::nlohmann_json util)
target_compile_definitions(cli_user_test PRIVATE
  QUARVIK2005_PATH="$<TARGET_FILE:quarvik2005>"
  QUARVIK_RECEIVER_PATH="$<TARGET_FILE:quarvik_receiver>"
  QUARVIK_SAMPLE_MAP="${CMAKE_SOURCE_DIR}/samples/demo/map.json")
add_dependencies(cli_user_test quarvik2005 quarvik_receiver Quarvik2005ArcGIS)
quarvik_on_both_hosts(cli_user_test)
