# SPDX-License-Identifier: MIT
# The build identity the library and its hosts compare at load: the project
# version and a fingerprint of the interface headers whose declarations
# cross the boundary (the platform, the host floor, hand-off's context and
# the library's entry points and interfaces). Changing any of them reruns the
# configuration, so the fingerprint follows.
#
# quarvik_build_identity(SOURCE [FINGERPRINT TEXT]) gives SOURCE (of the
# current directory) the definitions QUARVIK_VERSION_TEXT and
# QUARVIK_INTERFACE_FINGERPRINT; FINGERPRINT overrides the computed one (the
# test that builds a library of another identity).
file(GLOB quarvik_interface_headers CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/platform/*.h
  ${PROJECT_SOURCE_DIR}/src/host/*.h
  ${PROJECT_SOURCE_DIR}/src/hand_off/*.h
  ${PROJECT_SOURCE_DIR}/src/library/build_identity.h
  ${PROJECT_SOURCE_DIR}/src/library/class_object.h
  ${PROJECT_SOURCE_DIR}/src/library/entry_points.h
  ${PROJECT_SOURCE_DIR}/src/library/identifiers.h
  ${PROJECT_SOURCE_DIR}/src/library/interfaces.h)
list(SORT quarvik_interface_headers)
set(quarvik_fingerprint_input "")
foreach(header IN LISTS quarvik_interface_headers)
  file(SHA256 ${header} sum)
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${header})
  string(APPEND quarvik_fingerprint_input "${name} ${sum}\n")
endforeach()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
             CMAKE_CONFIGURE_DEPENDS ${quarvik_interface_headers})
string(SHA256 QUARVIK_INTERFACE_FINGERPRINT "${quarvik_fingerprint_input}")
string(SUBSTRING ${QUARVIK_INTERFACE_FINGERPRINT} 0 16
       QUARVIK_INTERFACE_FINGERPRINT)

function(quarvik_build_identity source)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FINGERPRINT" "")
  set(fingerprint ${QUARVIK_INTERFACE_FINGERPRINT})
  if(arg_FINGERPRINT)
    set(fingerprint ${arg_FINGERPRINT})
  endif()
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS
    QUARVIK_VERSION_TEXT="${PROJECT_VERSION}"
    QUARVIK_INTERFACE_FINGERPRINT="${fingerprint}")
endfunction()
