/*
 * Moves the whole process into a fresh folder and back again, which affects everything that uses
 * relative paths. Each change made to the disk here is followed by platform::forget_listings(), so
 * that listings from before the change do not linger.
 */
#include "support/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/file_io.h"
#include "platform/files.h"

namespace fs = std::filesystem;

temp_tree::temp_tree() {
  static std::atomic<int> serial{0};
  previous_ = fs::current_path().string();
  // The process id keeps parallel runs apart, and the serial keeps the trees of one process apart.
  root_ = ::testing::TempDir() + "quelmar_tree_" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
  fs::remove_all(root_);
  fs::create_directories(root_);
  fs::current_path(root_);
  platform::forget_listings();
}

temp_tree::~temp_tree() {
  std::error_code ec;
  // Leaves the tree before deleting it; the error_code overloads keep a file system failure from
  // throwing out of the destructor.
  fs::current_path(previous_, ec);
  fs::remove_all(root_, ec);
  platform::forget_listings();
}

void temp_tree::file(const std::string& path, const std::string& content) const {
  fs::path p = fs::path(root_) / path;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  platform::forget_listings();
}

void temp_tree::folder(const std::string& path) const {
  fs::create_directories(fs::path(root_) / path);
  platform::forget_listings();
}

void temp_tree::grow(const std::string& path, std::uintmax_t size) const {
  fs::resize_file(fs::path(root_) / path, size);
  platform::forget_listings();
}

bool temp_tree::exists(const std::string& path) const { return fs::exists(fs::path(root_) / path); }

std::string temp_tree::read(const std::string& path) const {
  std::string out;
  platform::read_file((fs::path(root_) / path).string(), out);
  return out;
}
