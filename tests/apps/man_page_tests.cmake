# SPDX-License-Identifier: MIT
# The manual page against the program's own --help.
quarvik_test(man_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/man_page_test.cc)
target_compile_definitions(man_page_test PRIVATE
  QUARVIK2005_PATH="$<TARGET_FILE:quarvik2005>"
  QUARVIK_MAN_PAGE="${PROJECT_SOURCE_DIR}/apps/quarvik2005/quarvik2005.1")
add_dependencies(man_page_test quarvik2005 Quarvik2005ArcGIS)
