// Shared libraries loaded at run time (dlopen).
#pragma once
#include <memory>
#include <string>

namespace platform {

class dynlib {
 public:
  ~dynlib();
  dynlib(const dynlib&) = delete;
  dynlib& operator=(const dynlib&) = delete;

  // Loads the library at the path; null when it does not load (the loader's reason in *error).
  static std::unique_ptr<dynlib> open(const std::string& path, std::string* error = nullptr);
  // As open, but refuses a library that another user could have put there or changed: see
  // path_is_user_writable.
  static std::unique_ptr<dynlib> open_protected(const std::string& path, std::string* error = nullptr);

  // Address of an exported symbol; null when it is missing.
  void* symbol(const char* name) const;

 private:
  explicit dynlib(void* handle) : handle_(handle) {}
  void* handle_;
};

// Whether someone other than the running user and the system administrator could have put the
// file there or changed it: true unless the file, links followed, and every folder above it
// belong to root or to the running user and give no write access to their group or to others (a
// folder with the sticky bit, such as /tmp, may: no one else can replace what is ours in it).
// Also true when the path cannot be resolved.
bool path_is_user_writable(const std::string& path);

}  // namespace platform
