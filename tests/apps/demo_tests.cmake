# The sample map under each action, in-process on the embedded host.
quarvik_test(demo_sample_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_sample_test.cc
  LIBS quarvik_hotlink quarvik_section quarvik_selection quarvik_map_host
       quarvik_hand_off quarvik_platform LibXml2::LibXml2)
target_compile_definitions(demo_sample_test PRIVATE
  QUARVIK_SAMPLE_MAP="${CMAKE_SOURCE_DIR}/samples/demo/map.json")
