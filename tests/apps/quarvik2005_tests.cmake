# SPDX-License-Identifier: MIT
# quarvik2005 run as a program, with the library it loads.
quarvik_test(quarvik2005_cli_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quarvik2005_cli_test.cc
  LIBS quarvik_hand_off_sandbox quarvik_platform nlohmann_json::nlohmann_json)
target_compile_definitions(quarvik2005_cli_test PRIVATE
  QUARVIK2005_PATH="$<TARGET_FILE:quarvik2005>"
  QUARVIK_SAMPLE_MAP="${CMAKE_SOURCE_DIR}/samples/demo/map.json")
add_dependencies(quarvik2005_cli_test quarvik2005 Quarvik2005ArcGIS)
quarvik_on_both_hosts(quarvik2005_cli_test)
