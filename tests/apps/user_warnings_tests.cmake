# SPDX-License-Identifier: MIT
# The warnings of tests/cases/user_warning_cases.h on the command line.
quarvik_test(user_warnings_cli_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_warnings_cli_test.cc
  LIBS quarvik_hand_off_sandbox)
target_compile_definitions(user_warnings_cli_test PRIVATE
  QUARVIK2005_PATH="$<TARGET_FILE:quarvik2005>")
add_dependencies(user_warnings_cli_test quarvik2005 Quarvik2005ArcGIS)
quarvik_on_both_hosts(user_warnings_cli_test)
