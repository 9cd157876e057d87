// The folders the tests read and run programs from. The build writes them into one source of
// their own (test_paths.cpp in the build folder) instead of every test's compile command: a clone
// in another folder then compiles the same commands, and finds the tests in the compiler cache.
// Every test source sees this header without including it (the build adds it with -include).
#pragma once

namespace quelmar_test_paths {
const char* fixtures();      // tests/fixtures in the sources
const char* runtime();       // the laid-out program folder, build/bin or build-test/bin
const char* generators();    // the content generators
const char* test_plugins();  // the instrument plug-ins the suite builds
const char* test_animals();  // the animal plug-ins the suite builds
const char* net_copy();      // the program copy without a display, for the network tests
const char* older_samples(); // the generated folders of the older layouts
}  // namespace quelmar_test_paths

// A file given its own definition on the command line keeps it (such a file is compiled alone).
#ifndef QUELMAR_FIXTURES
#define QUELMAR_FIXTURES (::quelmar_test_paths::fixtures())
#endif
#ifndef QUELMAR_RUNTIME_DIR
#define QUELMAR_RUNTIME_DIR (::quelmar_test_paths::runtime())
#endif
#ifndef QUELMAR_GENERATORS
#define QUELMAR_GENERATORS (::quelmar_test_paths::generators())
#endif
#ifndef QUELMAR_TEST_PLUGINS
#define QUELMAR_TEST_PLUGINS (::quelmar_test_paths::test_plugins())
#endif
#ifndef QUELMAR_TEST_ANIMALS
#define QUELMAR_TEST_ANIMALS (::quelmar_test_paths::test_animals())
#endif
#ifndef QUELMAR_NET_COPY
#define QUELMAR_NET_COPY (::quelmar_test_paths::net_copy())
#endif
#ifndef QUELMAR_OLDER_SAMPLES
#define QUELMAR_OLDER_SAMPLES (::quelmar_test_paths::older_samples())
#endif
