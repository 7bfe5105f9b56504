# SPDX-License-Identifier: MIT
# quarvik_floor(TARGET): the headers of the folder that builds TARGET become
# visible as "<folder>/header.h" to TARGET and to the targets that link it,
# and to no other. Each folder gets an include root of its own in the build
# tree holding only a link to the folder, so a header of a floor a target
# does not link (an upward include) is not found. TARGET is also known as
# Quarvik::<name> (its name without the quarvik_ prefix), the name other
# targets link it by.
function(quarvik_floor target)
  get_filename_component(floor ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${floor})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${floor} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  string(REGEX REPLACE "^quarvik_" "" alias ${target})
  add_library(Quarvik::${alias} ALIAS ${target})
endfunction()
