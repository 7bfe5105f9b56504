# SPDX-License-Identifier: MIT
# quarvik2005 against hostile input: special files, bad names and texts,
# documents and lines beyond reason.
quarvik_test(probe_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/probe_test.cc
  LIBS GDAL::GDAL nlohmann_json::nlohmann_json)
target_compile_definitions(probe_test PRIVATE
  QUARVIK2005_PATH="$<TARGET_FILE:quarvik2005>")
add_dependencies(probe_test quarvik2005 Quarvik2005ArcGIS)
quarvik_on_both_hosts(probe_test)
