#include "platform/dynlib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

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

  auto dir = std::filesystem::temp_directory_path() / ("quelmar_dynlib_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto copy = dir / "libm.so.6";
  std::filesystem::copy_file(libm, copy, std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(platform::path_is_user_writable(copy.string()));
  EXPECT_FALSE(platform::dynlib::open_protected(copy.string(), &error));
  EXPECT_NE(error.find("refused"), std::string::npos);
  EXPECT_TRUE(platform::dynlib::open(copy.string()));  // the unprotected form loads it
  std::filesystem::remove_all(dir);

  EXPECT_TRUE(platform::path_is_user_writable("/no/such/file.so"));
  EXPECT_FALSE(platform::dynlib::open("libm.so.6"));  // bare names are not searched for
  EXPECT_FALSE(platform::dynlib::open("/no/such/file.so", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
