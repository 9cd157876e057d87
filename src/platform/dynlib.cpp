/*
 * Loads a shared library from an explicit path and hands out its symbols for as long as the owning
 * object lives. Destroying that object closes the library, so no symbol address may be used after
 * it. The protected form first checks who owns and who may write the resolved file and its
 * folders, then goes on to the ordinary load.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {

dynlib::~dynlib() {
  if (handle_) dlclose(handle_);
}

std::unique_ptr<dynlib> dynlib::open(const std::string& path, std::string* error) {
  // A bare name would be searched along the library path; only explicit paths are loaded.
  if (path.find('/') == std::string::npos) {
    if (error) *error = "not a path: " + path;
    return nullptr;
  }
  // RTLD_NOW binds the library's functions here, so an unresolved one fails the load instead of a
  // later call.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    if (error) {
      const char* e = dlerror();
      *error = e ? e : "cannot load " + path;
    }
    return nullptr;
  }
  return std::unique_ptr<dynlib>(new dynlib(h));
}

std::unique_ptr<dynlib> dynlib::open_protected(const std::string& path, std::string* error) {
  if (path_is_user_writable(path)) {
    if (error) *error = "refused, the library or a folder above it can be changed by users: " + path;
    return nullptr;
  }
  return open(path, error);
}

void* dynlib::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

bool path_is_user_writable(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return true;
  std::string p = resolved;
  // Climbs from the file to the root: /opt/x/a.so is checked as /opt/x/a.so, /opt/x, /opt and /.
  for (;;) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return true;
    if (st.st_uid != 0 && st.st_uid != geteuid()) return true;
    const bool sticky_folder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !sticky_folder) return true;
    if (p == "/") return false;
    std::size_t slash = p.find_last_of('/');
    p = slash == 0 ? "/" : p.substr(0, slash);
  }
}

}  // namespace platform
