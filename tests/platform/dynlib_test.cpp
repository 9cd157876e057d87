/*
 * Loads a shared library in two ways: open_protected, which turns down a file that others could
 * alter, and open, which takes the same file without that check. The one test copies the system's
 * libm into a private folder, then loosens one permission at a time and expects a refusal each
 * time. path_is_user_writable is asked alongside, as its answer has to agree with open_protected.
 */
#include "platform/dynlib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Gives the first candidate that exists, or an empty string, which the test turns into a skip.
std::string system_libm() {
  for (const char* p : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
                        "/lib/aarch64-linux-gnu/libm.so.6", "/usr/lib/aarch64-linux-gnu/libm.so.6", "/lib64/libm.so.6",
                        "/usr/lib64/libm.so.6"})
    if (std::filesystem::exists(p)) return p;
  return {};
}

TEST(Dynlib, LoadsSystemLibrariesAndRefusesUserWritableCopies) {
  std::string libm = system_libm();
  if (libm.empty()) GTEST_SKIP() << "no system libm found";
  std::string error;
  auto lib = platform::dynlib::open_protected(libm, &error);
  ASSERT_TRUE(lib) << error;
  EXPECT_NE(lib->symbol("cos"), nullptr);
  EXPECT_EQ(lib->symbol("no_such_symbol_here"), nullptr);

  // A copy in a folder of our own (under the sticky temporary folder) is ours alone: it loads.
  namespace fs = std::filesystem;
  auto dir = fs::temp_directory_path() / ("quelmar_dynlib_" + std::to_string(::getpid()));
  fs::create_directories(dir / "inner");
  // Mode 0750: the group may read and enter this folder but not change it, which must still count
  // as protected.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fs::permissions(dir / "inner", fs::perms::owner_all);
  auto copy = dir / "inner" / "libm.so.6";
  fs::copy_file(libm, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  EXPECT_FALSE(platform::path_is_user_writable(copy.string()));
  EXPECT_TRUE(platform::dynlib::open_protected(copy.string(), &error)) << error;

  // Refused once anyone else could change the file or a folder on its way.
  struct opening {
    const char* what;
    fs::path path;
    fs::perms perms;
  };
  const opening openings[] = {
      {"a library its group may write", copy, fs::perms::owner_all | fs::perms::group_write},
      {"a library anyone may write", copy, fs::perms::owner_all | fs::perms::others_write},
      {"in a folder its group may write", dir / "inner", fs::perms::owner_all | fs::perms::group_all},
      {"under a folder anyone may write", dir, fs::perms::all},
  };
  for (const opening& o : openings) {
    SCOPED_TRACE(o.what);
    // Put back at the end of each pass, so every row tests a single opening; one left over would
    // make the later refusals prove nothing.
    const fs::perms before = fs::status(o.path).permissions();
    fs::permissions(o.path, o.perms);
    // The question is about the copy even when the row loosened a folder above it.
    EXPECT_TRUE(platform::path_is_user_writable(copy.string()));
    EXPECT_FALSE(platform::dynlib::open_protected(copy.string(), &error));
    EXPECT_NE(error.find("refused"), std::string::npos);
    EXPECT_TRUE(platform::dynlib::open(copy.string()));  // the unprotected form loads it
    fs::permissions(o.path, before);
  }
  // A library another user owns.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(copy.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(platform::path_is_user_writable(copy.string()));
  }
  fs::remove_all(dir);

  // A missing file is reported as writable, so it isn't mistaken for a protected one.
  EXPECT_TRUE(platform::path_is_user_writable("/no/such/file.so"));
  EXPECT_FALSE(platform::dynlib::open("libm.so.6"));  // bare names are not searched for
  EXPECT_FALSE(platform::dynlib::open("/no/such/file.so", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
