// A temporary folder tree that becomes the working folder for one test; the previous working
// folder comes back and the tree is removed when the object goes.
#pragma once
#include <cstdint>
#include <string>

class temp_tree {
 public:
  temp_tree();
  ~temp_tree();
  temp_tree(const temp_tree&) = delete;
  temp_tree& operator=(const temp_tree&) = delete;

  // Creates a file (and its folders); the path uses '/' and is relative to the tree.
  void file(const std::string& path, const std::string& content = "x") const;
  void folder(const std::string& path) const;
  // Makes an existing file `size` bytes long; what is added is a hole that takes no disk (a file
  // of gigabytes that costs nothing to make, and everything to read whole).
  void grow(const std::string& path, std::uintmax_t size) const;
  bool exists(const std::string& path) const;
  std::string read(const std::string& path) const;
  const std::string& root() const { return root_; }

 private:
  std::string root_;
  std::string previous_;
};
