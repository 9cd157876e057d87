// The user's own values of a vehicle: the property lines a window shows for the vehicle's type and
// the "// user preferences" block that keeps them at the end of vehicle.cfg. One table per type
// group gives both; the reader applies lines in file order, so the block overrides what comes
// before it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class vehicle;

struct preference_row {
  enum condition_t : std::uint8_t { always, engine, flaps, brakes, sails };
  enum format_t : std::uint8_t { two_places, three_places, whole };
  const char* key;  // bracketed; "" for an empty line of the window's list
  condition_t condition;
  format_t format;
};

// The rows of the vehicle's type group; empty for the types without property lines.
std::span<const preference_row> preference_rows(std::int32_t vehicle_type);
// The window's lines: "[key] = value" with the held values, empty lines kept.
std::vector<std::string> preference_lines(const vehicle& v);
// The block's value lines, "value\t\t[key]\n" each, the gear written back in model units.
std::string preference_block_lines(const vehicle& v);

// The header line that opens the block.
constexpr std::string_view preferences_header = "// user preferences";
// vehicle.cfg rewritten: every line before the block (whole, each ended by a line feed), then,
// `with_block`, the header, an empty line and the value lines. Without a block the lines are
// kept and nothing is added.
std::string user_preferences_text(std::string_view cfg, bool with_block, std::string_view value_lines);
// vehicle.cfg with `lines` put in before the block (or at the end without one), after an empty
// line and followed by one: keys added later still give way to the user's block.
std::string insert_before_preferences(std::string_view cfg, std::string_view lines);
