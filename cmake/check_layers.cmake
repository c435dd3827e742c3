# SPDX-License-Identifier: MIT
# Fails the build when a file of src/ or twins/ includes a layer its own may
# not use. Run as a script at build time:
#   cmake -DSOURCE_DIR=... -DRULES="host:|numbers:|editor:host|..." [-DUNBUILT=posix] -DSTAMP=... -P check_layers.cmake
# RULES: each layer, a colon, the layers it may use (comma-separated).
# UNBUILT: layer folders this build leaves out (the other system's), whose
# files are not checked. A folder's own headers are always allowed; the
# program entries (src/main.cpp, src/main_win32.cpp) assemble the program
# and may include every layer.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" rules "${RULES}")
string(REPLACE "," ";" unbuilt "${UNBUILT}")
set(layers)
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(LENGTH parts n)
  set(uses)
  if(n GREATER 1)
    list(GET parts 1 uses)
    string(REPLACE "," ";" uses "${uses}")
  endif()
  set(allowed_${layer} ${layer} ${uses})
  list(APPEND layers ${layer})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
     ${SOURCE_DIR}/twins/*.h ${SOURCE_DIR}/twins/*.cpp)
set(faults)
foreach(file IN LISTS files)
  if(file MATCHES "^src/main(_win32)?\\.cpp$")
    continue()
  endif()
  if(file MATCHES "^twins/")
    set(layer twins)
  elseif(file MATCHES "^src/([^/]+)/")
    set(layer ${CMAKE_MATCH_1})
  else()
    list(APPEND faults "${file}: not in a layer folder")
    continue()
  endif()
  if(layer IN_LIST unbuilt)
    continue()
  endif()
  if(NOT layer IN_LIST layers)
    list(APPEND faults "${file}: ${layer}/ is not a layer")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/.*" "\\1" used "${line}")
    if(NOT used IN_LIST allowed_${layer})
      list(APPEND faults "${file}: ${layer}/ may not include ${used}/ (${line})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers' order:\n  ${text}")
endif()
file(TOUCH ${STAMP})
