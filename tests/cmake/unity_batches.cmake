# Test sources compiled in batches: one compiler run reads the common headers (gtest, the fixtures,
# the layers' headers) and emits their inline and template code once for several test files,
# which takes about a third off the test build under the sanitizers.
#
# quelmar_unity_batches(<out var> <name> <source>...)
#
# Sets <out var> to the sources to compile: one generated file per batch, and alone those files
# with compile properties of their own (definitions, options, include folders), which a batch
# cannot give them. A batch holds files of one folder under tests/ in name order, up to
# QUELMAR_UNITY_BATCH_BYTES of source; new files and folders join at the next configure (the
# callers glob with CONFIGURE_DEPENDS). write_unity_batch.cmake keeps each file's helpers apart.
# With QUELMAR_TEST_UNITY off every file is compiled alone, which shows a file that misses an
# include of its own.
option(QUELMAR_TEST_UNITY "Compile the test sources in batches" ON)
set(QUELMAR_UNITY_BATCH_BYTES 80000 CACHE STRING "Largest amount of test source in one batch, in bytes")
set(QUELMAR_UNITY_WRITER ${CMAKE_CURRENT_LIST_DIR}/write_unity_batch.cmake)

function(quelmar_unity_batches out_var name)
  set(sources ${ARGN})
  if(NOT QUELMAR_TEST_UNITY)
    set(${out_var} ${sources} PARENT_SCOPE)
    return()
  endif()
  list(SORT sources)
  set(result "")
  set(batch "")
  set(batch_bytes 0)
  set(batch_folder "")
  set(count 0)
  # The last entry closes the last batch.
  foreach(source IN LISTS sources ITEMS "")
    set(alone FALSE)
    set(folder "")
    set(bytes 0)
    if(source)
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value "${source}" ${property})
        if(value)
          set(alone TRUE)
        endif()
      endforeach()
      file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${source}")
      string(REGEX REPLACE "/.*" "" folder "${relative}")
      file(SIZE "${source}" bytes)
    endif()
    if(alone)
      list(APPEND result "${source}")
      continue()
    endif()
    math(EXPR next_bytes "${batch_bytes} + ${bytes}")
    if(batch AND (NOT source OR NOT folder STREQUAL batch_folder OR next_bytes GREATER QUELMAR_UNITY_BATCH_BYTES))
      set(unity_file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${batch_folder}_${count}.cpp)
      string(JOIN "|" listed ${batch})
      add_custom_command(OUTPUT ${unity_file}
        COMMAND ${CMAKE_COMMAND} -D OUTPUT=${unity_file} -D SOURCES=${listed} -P ${QUELMAR_UNITY_WRITER}
        DEPENDS ${batch} ${QUELMAR_UNITY_WRITER}
        COMMENT "Writing the test batch ${name}_${batch_folder}_${count}"
        VERBATIM)
      list(APPEND result ${unity_file})
      math(EXPR count "${count} + 1")
      # Numbered within the folder: a folder added or grown leaves the other folders' batches
      # as they were, and their objects in the compiler cache.
      if(source AND NOT folder STREQUAL batch_folder)
        set(count 0)
      endif()
      set(batch "")
      set(batch_bytes 0)
      set(next_bytes ${bytes})
    endif()
    if(source)
      list(APPEND batch "${source}")
      set(batch_bytes ${next_bytes})
      set(batch_folder "${folder}")
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
