# SPDX-License-Identifier: MIT
# Quarvik::warnings carries the project's warning flags (and -Werror with
# QUARVIK_WERROR). quarvik_apply_warnings(DIR) gives it to every target built
# from DIR and its subdirectories inside the source tree, so third-party
# code added from elsewhere (GoogleTest's sources on Windows) builds with its
# own flags and nobody has to remember to link it.
add_library(quarvik_warnings INTERFACE)
add_library(Quarvik::warnings ALIAS quarvik_warnings)
target_compile_options(quarvik_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${QUARVIK_WERROR}>:-Werror>)

function(quarvik_apply_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
      # The property, not target_link_libraries: it does not care which
      # signature the target's own links use.
      set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES
                   quarvik_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdir}" inside)
    if(inside)
      quarvik_apply_warnings(${subdir})
    endif()
  endforeach()
endfunction()
