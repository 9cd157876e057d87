// Names that arrive in content files and stand for one folder or file of their own.
#pragma once
#include <string_view>

// Not empty, not "." or "..", and without a separator or a drive: the name cannot leave the
// folder it is looked up in.
inline bool plain_component(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string_view::npos;
}
