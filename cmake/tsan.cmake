# ThreadSanitizer build of the program's threaded modules alone, each with its tests: the sea's
# wave module (it depends on FFTW, the standard library, the header-only platform maths and the
# platform clock, which names the worker thread), the background task that fetches the web
# weather off the main thread, the files the texture rules rewrite off the frame, the helper
# processes (instrument and animal plug-ins) that a threaded program starts and reaps, and the
# speech worker.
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

add_executable(background_task_tsan_tests ${CMAKE_SOURCE_DIR}/src/platform/background_task.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/clock.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/background_task_test.cpp)
target_include_directories(background_task_tsan_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(background_task_tsan_tests PRIVATE GTest::gtest_main Threads::Threads)
add_test(NAME background_task_tsan_tests COMMAND background_task_tsan_tests)

add_executable(helper_process_tsan_tests ${CMAKE_SOURCE_DIR}/src/platform/helper_process.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/helper_process_test.cpp)
target_include_directories(helper_process_tsan_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(helper_process_tsan_tests PRIVATE GTest::gtest_main Threads::Threads)
add_test(NAME helper_process_tsan_tests COMMAND helper_process_tsan_tests)

# The speech worker: texts handed to it, samples handed back.
add_executable(speech_queue_tsan_tests ${CMAKE_SOURCE_DIR}/src/platform/speech_queue.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/clock.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/speech_queue_test.cpp)
target_include_directories(speech_queue_tsan_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(speech_queue_tsan_tests PRIVATE GTest::gtest_main Threads::Threads)
add_test(NAME speech_queue_tsan_tests COMMAND speech_queue_tsan_tests)

# The texture rules' rewrite: two quick saves while the frame edits its own tables, and the
# vegetation's Save on the frame waiting for a running rewrite.
add_executable(file_rewrite_tsan_tests ${CMAKE_SOURCE_DIR}/src/design/file_rewrite.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/background_task.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/file_io.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/large_buffer.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/clock.cpp
  ${CMAKE_SOURCE_DIR}/tests/design/file_rewrite_test.cpp)
target_include_directories(file_rewrite_tsan_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(file_rewrite_tsan_tests PRIVATE GTest::gtest_main Threads::Threads)
add_test(NAME file_rewrite_tsan_tests COMMAND file_rewrite_tsan_tests)
