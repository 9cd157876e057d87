/*
 * Looks resources up by name in the embedded table with a linear scan that stops at the null name.
 * load_string builds on this: it copies the whole string table on each call and walks it line by
 * line until an id matches.
 */
#include "platform/resources.h"

#include <cstdlib>

namespace platform {

std::span<const std::uint8_t> find_resource(std::string_view name) {
  for (const resource_entry* e = embedded_resources; e->name; ++e)
    if (name == e->name) return {e->data, e->size};
  return {};
}

std::string resource_text(std::string_view name) {
  auto bytes = find_resource(name);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string load_string(int id, std::size_t max_chars) {
  std::string table = resource_text("strings");
  std::size_t pos = 0;
  while (pos < table.size()) {
    std::size_t end = table.find('\n', pos);
    if (end == std::string::npos) end = table.size();
    std::string_view line(table.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t tab = line.find('\t');
    if (tab != std::string_view::npos && std::atoi(std::string(line.substr(0, tab)).c_str()) == id) {
      std::string text(line.substr(tab + 1));
      // With max_chars 8, at most 7 characters stay; 0 means no cut.
      if (max_chars > 0 && text.size() > max_chars - 1) text.resize(max_chars - 1);
      return text;
    }
    pos = end + 1;
  }
  return {};
}

}  // namespace platform
