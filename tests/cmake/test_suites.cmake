# One ctest entry per GoogleTest suite: a process runs all the cases of its suite, so the
# sanitizers' start-up and leak scan are paid once per suite instead of once per case.
#
# quelmar_add_test_suites(<target> [PROPERTIES <name> <value>...]
#                         [LONG <suite>... LONG_TIMEOUT <seconds>]
#                         [LOCKED <suite>... LOCK <resource>] [SERIAL <suite>...])
#
# LONG names suites (a parameterised suite by its fixture, whatever its instantiations) that
# simulate many minutes and need LONG_TIMEOUT instead of the TIMEOUT of PROPERTIES to finish on
# two cores under load; ctest also starts them first (COST), so that they do not run on alone at
# the end. LOCKED names suites that never run at the same time as each other (RESOURCE_LOCK);
# SERIAL names suites that run with no other test beside them (RUN_SERIAL).
#
# After each link the executable lists its tests (list_test_suites.cmake); ctest then reads that
# list through a test include file, so new suites and files need no change here.
set(QUELMAR_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/list_test_suites.cmake)

function(quelmar_add_test_suites target)
  cmake_parse_arguments(arg "" "LONG_TIMEOUT;LOCK" "PROPERTIES;LONG;LOCKED;SERIAL" ${ARGN})
  if(arg_LONG AND NOT arg_LONG_TIMEOUT)
    message(FATAL_ERROR "quelmar_add_test_suites(${target}): LONG needs LONG_TIMEOUT")
  endif()
  set(long_check "")
  if(arg_LONG)
    string(JOIN "|" long_suites ${arg_LONG})
    set(long_check "
    if(\"\${suite}\" MATCHES [==[^([^/]*/)?(${long_suites})$]==])
      set_tests_properties(\"\${suite}\" PROPERTIES TIMEOUT ${arg_LONG_TIMEOUT} COST 1000)
    endif()")
  endif()
  if(arg_LOCKED)
    if(NOT arg_LOCK)
      message(FATAL_ERROR "quelmar_add_test_suites(${target}): LOCKED needs LOCK")
    endif()
    string(JOIN "|" locked_suites ${arg_LOCKED})
    string(APPEND long_check "
    if(\"\${suite}\" MATCHES [==[^([^/]*/)?(${locked_suites})$]==])
      set_tests_properties(\"\${suite}\" PROPERTIES RESOURCE_LOCK ${arg_LOCK})
    endif()")
  endif()
  if(arg_SERIAL)
    string(JOIN "|" serial_suites ${arg_SERIAL})
    string(APPEND long_check "
    if(\"\${suite}\" MATCHES [==[^([^/]*/)?(${serial_suites})$]==])
      set_tests_properties(\"\${suite}\" PROPERTIES RUN_SERIAL TRUE)
    endif()")
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)

  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${target}> -D OUTPUT=${list_file}
            -P ${QUELMAR_LIST_SUITES_SCRIPT}
    BYPRODUCTS ${list_file}
    COMMENT "Listing the test suites of ${target}"
    VERBATIM)

  set(properties "")
  foreach(p IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${p}]==]")
  endforeach()
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${list_file}]==])
  include([==[${list_file}]==])
  foreach(suite IN LISTS suites)
    add_test(\"\${suite}\" [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${suite}.*\")
    set_tests_properties(\"\${suite}\" PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]${properties})${long_check}
  endforeach()
  foreach(suite IN LISTS disabled_suites)
    add_test(\"\${suite}\" [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${suite}.*\")
    set_tests_properties(\"\${suite}\" PROPERTIES DISABLED TRUE)
  endforeach()
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
