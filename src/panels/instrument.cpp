// The instrument record: its name table, its life and its instrument.cfg reader.
#include "panels/instrument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/cfg_words.h"
#include "scene_graph/frame.h"

namespace {

struct name_part {
  const char* part;
  int type;
};

// Tested in this order, each as a substring of the name: the first found decides. So the longer
// and the digital names come before the parts they contain ("dgrpm1" before "dgrpm" before
// "rpm", "ballast" before "ball", "car_gear" before "gear").
constexpr name_part name_table[] = {
    {"dll", 250},        {"dgmap", 201},      {"dggps", 202},      {"dgradar", 203},    {"dghud", 204},
    {"dgap", 205},       {"dgnav", 206},      {"dgecho", 207},     {"dgdock", 208},     {"dgweapon", 209},
    {"dglights", 210},   {"dgsonar", 211},    {"dgatti", 212},     {"dgcamera", 213},   {"dgcomp", 101},
    {"dgspeed", 102},    {"dgrpm1", 103},     {"dgrpm2", 104},     {"dgrpm", 105},      {"dgfuel", 106},
    {"dgdepth", 107},    {"dgclock", 108},    {"dgstrip", 109},    {"dgsink", 110},     {"dghoriz", 111},
    {"dgwind", 112},     {"dgballast", 113},  {"dgflow", 114},     {"dgalt", 115},      {"dgazipod1", 116},
    {"dgazipod2", 117},  {"dgthrust1", 118},  {"dgthrust2", 119},  {"dgautoalt", 120},  {"autobeta", 121},
    {"autovert", 122},   {"sailb", 70},       {"sails", 71},       {"wind", 72},        {"winchb", 73},
    {"winchs", 74},      {"speed", 8},        {"rpm_dual", 4},     {"rpm_rel", 5},      {"rpm1_rel", 6},
    {"rpm2_rel", 7},     {"rpm1", 2},         {"rpm2", 3},         {"rpm", 1},          {"fuel", 9},
    {"alt", 10},         {"vsi", 11},         {"hcomp", 12},       {"comp", 13},        {"clock", 14},
    {"horiz", 15},       {"ballast", 54},     {"ball", 18},        {"turn", 16},        {"accel", 17},
    {"rudder", 19},      {"hand", 63},        {"rotor", 20},       {"torq", 21},        {"gyro", 22},
    {"adf", 23},         {"rmi", 24},         {"ils", 26},         {"nsd", 27},         {"vor", 25},
    {"adi", 28},         {"hsi", 29},         {"flaps", 30},       {"car_brakes", 37},  {"brakes", 31},
    {"trim", 32},        {"car_gear", 36},    {"gear", 33},        {"yoke", 34},        {"string", 35},
    {"pthrot", 40},      {"throt1", 42},      {"throt2", 43},      {"throt", 41},       {"azipod1", 44},
    {"azipod2", 45},     {"ppitch", 46},      {"pitch", 47},       {"pmixt", 48},       {"mixt", 49},
    {"manpr", 50},       {"depth", 51},       {"flow", 52},        {"dive", 53},        {"temp", 56},
    {"volume", 55},      {"thrust1", 60},     {"thrust2", 61},     {"horn", 64},        {"engine", 80},
    {"autop", 81},       {"autos", 82},       {"cab_lights", 90},  {"nav_lights", 91},  {"anc_lights", 92},
    {"map_button", 93},  {"gps_button", 94},  {"radar_button", 95}, {"lights", 83},     {"stall", 84},
    {"park", 85},        {"reverse", 86},     {"anchor", 87},      {"dock", 88},        {"animation", 89},
    {"sink", 11},
};
// Adding or removing a row must change this number too, or the build stops.
static_assert(std::size(name_table) == 116);

bool contains(std::string_view name, const char* part) { return name.find(part) != std::string_view::npos; }

}  // namespace

// ---------------------------------------------------------------- needle

bool needle::read_cfg(cfg_words& words) {
  // A needle the file no longer describes still gets a usable gain.
  gain = 1;
  // With no words left the other fields keep their values, and the caller learns of it by false.
  if (words.ended()) return false;
  // Reading ends at the first number that is missing or not followed by another word; the fields
  // after it stay as they were, and the gain is still worked out from what the four limits now
  // hold.
  for (float* v : {&x, &y, &z, &scale, &min_value, &max_value, &min_angle, &max_angle})
    if (!words.number(*v) || !words.skip()) break;
  const float range = max_value - min_value;
  // Equal limits would divide by zero, so the gain stays 1. Limits 0 to 200 over angles 0 to 4
  // give 0.02.
  if (std::fabs(range) > 0) {
    const float g = (max_angle - min_angle) / range;
    // A range of a few denormals would give an infinite gain.
    gain = std::isfinite(g) ? g : 1;
  }
  return true;
}

// ---------------------------------------------------------------- instrument

instrument::~instrument() { release(); }

// The instrument owns its needles. The pointers are cleared as they are deleted, so a repeated
// call, as when release runs before the destructor, deletes nothing twice.
void instrument::delete_needles() {
  for (needle*& n : needles) {
    delete n;
    n = nullptr;
  }
  needle_count = 0;
}

void instrument::release() {
  delete_needles();
  delete_frame(instrument_frame);
}

void instrument::set_name(std::string_view text) {
  // A longer name is cut so that the ending zero still fits into name.
  const std::size_t n = std::min(text.size(), name_size - 1);
  std::memcpy(name, text.data(), n);
  name[n] = '\0';
}

// Returns 0 when no part occurs in the name. Position in the table outranks position in the name:
// "windspeed" is 72, because "wind" is tested before "speed".
int instrument::type_of_name(std::string_view name) {
  for (const name_part& p : name_table)
    if (contains(name, p.part)) return p.type;
  return 0;
}

// Needs the name set, and must run before the cfg text is read, since the type decides how that
// text is understood. The switch flag is separate from the type: "gear_switch" gives type 33 and
// sets is_switch.
void instrument::set_type_from_name() {
  const std::string_view n(name, strnlen(name, name_size));
  type = type_of_name(n);
  is_switch = contains(n, "switch") || contains(n, "rotary");
}

// A path that does not resolve or a file that cannot be read is logged and gives false before
// anything is parsed, so the instrument's fields stay as they were.
bool instrument::read_cfg(std::string_view folder) {
  const std::string path = std::string(folder) + "\\instrument.cfg";
  // Far more than any instrument's eight needles can take.
  static constexpr std::size_t max_file = 64 * 1024;
  std::string text;
  const auto native = g_file_util.resolve(path);
  if (!native || !read_file_bounded(*native, max_file, text)) {
    g_app.log_message("Failed to load %s", path.c_str());
    return false;
  }
  read_cfg_text(text);
  return true;
}

// Reads one of two layouts. Types above 100 have four reals and five integers for a text display;
// the others have a needle count followed by eight numbers a needle. Type and scale must be set
// beforehand.
void instrument::read_cfg_text(std::string_view text) {
  cfg_words words(text);
  if (type > 100) {
    float* reals[] = {&display_x, &display_y, &display_spare, &display_size};
    for (float* v : reals)
      if (!words.number(*v) || !words.skip()) break;
    // Integers missing from the end of the text stay 0, so a missing fourth one gives alpha 0.
    std::int32_t rgbab[5] = {0, 0, 0, 0, 0};
    for (std::int32_t& v : rgbab)
      if (!words.integer(v) || !words.skip()) break;
    auto byte = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xffu; };
    // The text gives red, green, blue, alpha; the packed colour has alpha on top: 255 128 0 255
    // becomes 0xFFFF8000. Only the low byte counts, so 256 acts as 0.
    display_color = byte(rgbab[3]) << 24 | byte(rgbab[0]) << 16 | byte(rgbab[1]) << 8 | byte(rgbab[2]);
    display_bold = rgbab[4] > 0;
    for (float* v : reals) *v *= scale;
    return;
  }
  // The old needles go before the count is read, so text without a count leaves the instrument
  // with none.
  delete_needles();
  std::int32_t count = 0;
  if (!words.integer(count)) return;
  words.skip();
  // Keeps the index within the needles array: -3 becomes 0, and a count that is too large becomes
  // max_needles.
  needle_count = std::clamp(count, 0, max_needles);
  for (int i = 0; i < needle_count; ++i) {
    needle* n = new needle;
    needles[i] = n;
    // The result is not needed: a needle that was counted but not described stays in place with a
    // gain of 1.
    n->read_cfg(words);
    // Position and size follow the instrument's scale. The value and angle limits do not, so the
    // gain worked out in read_cfg still holds.
    n->x *= scale;
    n->y *= scale;
    n->z *= scale;
    n->scale *= scale;
  }
}
