# ThreadSanitizer build of the sea's wave module alone (it depends on FFTW, the standard library,
# the header-only platform maths and the platform clock, which names the worker thread): the
# worker tests run against its sources and nothing else.
add_compile_options(-O1 -g -fno-omit-frame-pointer -fsanitize=thread)
add_link_options(-fsanitize=thread)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
enable_testing()
add_executable(sea_worker_tsan_tests ${CMAKE_SOURCE_DIR}/src/environment/sea_waves.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/clock.cpp
  ${CMAKE_SOURCE_DIR}/tests/environment/sea_worker_test.cpp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/environment/sea_waves.cpp PROPERTIES COMPILE_OPTIONS "-fno-math-errno;-fvect-cost-model=dynamic")
target_include_directories(sea_worker_tsan_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(sea_worker_tsan_tests PRIVATE PkgConfig::FFTW GTest::gtest_main Threads::Threads)
add_test(NAME sea_worker_tsan_tests COMMAND sea_worker_tsan_tests)
