# Writes one batch of test sources (see unity_batches.cmake), each inside a namespace of its own.
#
#   cmake -D OUTPUT=<file> -D SOURCES=<a.cpp|b.cpp|...> -P write_unity_batch.cmake
#
# Every test file keeps its helpers in an anonymous namespace, and files often use the same
# names (dt, pi, a fixture called Scene...). Wrapping each file in a namespace of its own keeps
# them apart, and its using-directives with them; the macros a file defines are undefined after
# it. The wrapping namespace lies in an anonymous one, so that the tests' classes, whose fixtures
# are local to the object, are local too. The file's own includes are written first, outside
# these namespaces: the copies inside then find their include guards set and add nothing. A
# global that a file declares itself would be declared in the namespaces (the link then names it
# there): take such a declaration from its system header instead.
#
# Paths are written relative to the batch, so that clones in other folders write the same text
# and the compiler cache finds their objects.
cmake_minimum_required(VERSION 3.25)

get_filename_component(here "${OUTPUT}" DIRECTORY)
string(REPLACE "|" ";" sources "${SOURCES}")
set(text "// Written by write_unity_batch.cmake from the test sources: edit those instead.\n")
set(index 0)
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  file(STRINGS "${source}" defines REGEX "^[ \t]*#[ \t]*define[ \t]+[A-Za-z_]")
  string(APPEND text "\n")
  foreach(line IN LISTS includes)
    # A name in quotes is looked up beside the including file first: keep that meaning here.
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      get_filename_component(header "${folder}/${CMAKE_MATCH_1}" ABSOLUTE)
      if(EXISTS "${header}")
        file(RELATIVE_PATH header "${here}" "${header}")
        set(line "#include \"${header}\"")
      endif()
    endif()
    string(APPEND text "${line}\n")
  endforeach()
  file(RELATIVE_PATH included "${here}" "${source}")
  string(APPEND text "namespace {\nnamespace quelmar_unity_${index} {\n#include \"${included}\"\n}  // namespace quelmar_unity_${index}\n}  // namespace\n")
  foreach(line IN LISTS defines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*).*" "\\1" name "${line}")
    string(APPEND text "#undef ${name}\n")
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

# Written only when the text changes: an edit inside a file rebuilds the batch through the
# compiler's dependency list, an unchanged list of includes leaves the batch file as it was.
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
