# Fails when a file includes from a folder above its own in the stack of cmake/layers.cmake, or
# from a folder the stack does not name. Writes the include graph by folder (Graphviz) to GRAPH.
# Run as: cmake -DSOURCE_DIR=<src> -DGRAPH=<file.dot> -P check_layers.cmake
# A script run with -P sets no policies of its own: without this line every list command below
# warns (CMP0007) and prints the whole edge list.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(errors "")
set(edges "")
foreach(layer ${QUELMAR_LAYERS})
  list(FIND QUELMAR_LAYERS ${layer} own_rank)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" target "${line}")
      list(FIND QUELMAR_LAYERS ${target} rank)
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      if(rank EQUAL -1)
        string(APPEND errors "  src/${rel}: includes from \"${target}\", a folder outside the stack\n")
      elseif(rank GREATER own_rank)
        string(APPEND errors "  src/${rel}: ${layer} includes from ${target}, a layer above it\n")
      endif()
      if(NOT target STREQUAL layer)
        # No ";" inside an element: it would split the element in two.
        list(APPEND edges "\"${layer}\" -> \"${target}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(GRAPH)
  list(REMOVE_DUPLICATES edges)
  list(JOIN edges ";\n  " body)
  if(body)
    set(body "  ${body};\n")
  endif()
  file(WRITE ${GRAPH} "digraph layers {\n  rankdir=BT;\n${body}}\n")
endif()
if(errors)
  message(FATAL_ERROR "Includes that run against the layer stack:\n${errors}")
endif()
