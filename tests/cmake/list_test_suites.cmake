# Writes the suite names of a GoogleTest executable into a CMake file for ctest:
#   cmake -D EXECUTABLE=<test program> -D OUTPUT=<file> -P list_test_suites.cmake
# Suites named DISABLED_* are listed apart, so that ctest shows them as disabled.

# Listing allocates next to nothing; a leak report here would only break the build.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
execute_process(COMMAND ${EXECUTABLE} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

set(suites "")
set(disabled "")
set(unreadable "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Cases of parameterised tests need names and parameters that read the same in every run:
  # a name generator on INSTANTIATE_TEST_SUITE_P and a PrintTo for the parameter's type.
  if(line MATCHES "^  [^ ]*/[0-9]+( |$)" OR line MATCHES "-byte object <")
    string(APPEND unreadable "\n  ${suite}${line}")
  endif()
  # Suite lines start in the first column and end with a dot, perhaps followed by a comment
  # on the type parameter; case lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      list(APPEND disabled ${suite})
    else()
      list(APPEND suites ${suite})
    endif()
  endif()
endforeach()
if(unreadable)
  message(FATAL_ERROR "${EXECUTABLE}: parameterised cases without a name generator (numbered) or "
    "without a PrintTo for their parameter (raw bytes):${unreadable}")
endif()
if(NOT suites)
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite:\n${listing}")
endif()

set(content "set(suites [==[${suites}]==])\nset(disabled_suites [==[${disabled}]==])\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
endif()
if(NOT content STREQUAL "${previous}")
  file(WRITE ${OUTPUT} "${content}")
endif()
