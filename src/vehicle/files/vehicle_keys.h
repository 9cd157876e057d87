// The keys of vehicle.cfg as one table: each key's format, the record field it fills and the
// range its number must lie in. Element files take some of the same keys (vehicle_elements.cpp).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"

struct vehicle_key {
  enum format_t : std::uint8_t {
    real,          // "%f"
    integer,       // "%d"
    word,          // "%s": a name of at most 39 characters that becomes a path
    type_words,    // [type]: words searched in the line
    engine_words,  // [engine_type]
  };
  const char* key;
  format_t format;
  float vehicle::*real_field;
  std::int32_t vehicle::*int_field;
  char (vehicle::*word_field)[vehicle::name_size];
  vehicle_files::range limits;
};

// All keys of vehicle.cfg in the file format's order.
std::span<const vehicle_key> vehicle_keys();
// The entry of a key (brackets included, case as written); null when unknown.
const vehicle_key* find_vehicle_key(std::string_view key);
