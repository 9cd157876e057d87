// Resources compiled into the program: the string table, the icon, shader sources.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct resource_entry {
  const char* name;
  const std::uint8_t* data;
  std::size_t size;
};

// Table produced at build time; ends with a null name.
extern const resource_entry embedded_resources[];

// The bytes of a named resource, empty when there is none.
std::span<const std::uint8_t> find_resource(std::string_view name);

// A resource as text (empty when missing).
std::string resource_text(std::string_view name);

// One entry of the string table ("strings": lines "id<TAB>text"), cut to max_chars - 1
// characters as a fixed-size buffer of max_chars would hold it. Empty when the id is absent.
std::string load_string(int id, std::size_t max_chars);

}  // namespace platform
