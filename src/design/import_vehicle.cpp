// The vehicle import: an older vehicle folder's one configuration file, read as value and key
// word pairs, turned by the table of its kind into vehicle.cfg, parts.cfg and readme.txt in the
// current keys; its picture becomes vehicle.jpg.
#include <array>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/import_scenery.h"
#include "design/staged_files.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

// Finds the first older configuration file in a vehicle folder, walks its words as value and key
// pairs, and gathers the converted text in memory before any file is staged. Each pair is tried
// against one of two tables, boat or other, whose rows write a scaled number or run an action. The
// actions share the conversion object: its output texts, the few values remembered from earlier
// pairs, and the word stream, from which one action reads further pairs itself. The order of pairs
// in the input therefore matters to some rows. Outside boats, an '@' switches the loop from pairs
// to plain lines.
float sign_of(float value) { return value < 0 ? -1.0f : 1.0f; }

namespace {

// 1 MiB. A longer configuration is refused whole rather than converted from a cut text.
constexpr std::size_t vehicle_input_limit = std::size_t{1} << 20;
constexpr std::size_t picture_limit = std::size_t{64} << 20;
constexpr std::size_t word_length = 119;
constexpr std::size_t readme_line = 1023;
// Feet in one metre, so dividing a length in feet by it gives metres: 10 / 3.28084 = 3.05.
constexpr float feet = 3.28084f;
// A number of an older configuration: masses of ships to the smallest coefficients.
constexpr value_range pair_value{"value", -1e9f, 1e9f};

// Numbered from 1 in the order of the `inputs` array in import_vehicle, which leaves 0 to mean
// that no file was found. The two orders must change together.
enum class vehicle_kind { plane = 1, gyro, heli, boat, balloon, car };

// The older file's words, read as a stream reads them, and in readme mode its lines.
class word_stream {
 public:
  // Keeps a reference, not a copy, so the text must outlive the stream.
  explicit word_stream(const std::string& text) : text_(text) {}
  // The next word, cut to 119 characters (`cut` counts the cuts); false at the end.
  bool word(std::string& out) {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    if (at_ >= text_.size()) return false;
    const std::size_t start = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    // Only the stored word is cut. The position has already passed the whole word, so the tail is
    // not mistaken for the next word and the pairing of values and keys holds.
    out.assign(text_, start, std::min(at_ - start, word_length));
    if (at_ - start > word_length) ++cut;
    return true;
  }
  // The rest of the present line (up to 1023 characters: a longer line goes on as the next one);
  // false at the end.
  bool line(std::string& out) {
    if (at_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', at_);
    if (end == std::string::npos) end = text_.size();
    // A line of 1500 characters comes out as 1023 and then 477. The position stops short of the
    // newline the first time, so the newline is skipped only with the last piece.
    const std::size_t n = std::min(end - at_, readme_line);
    out.assign(text_, at_, n);
    at_ += n;
    // Steps over the newline only when the line was taken to its end. An empty line thus still
    // moves the stream forward and returns true with empty text.
    if (at_ == end && at_ < text_.size()) ++at_;
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
  }
  // Counts over the whole conversion, wheel pairs included, and is reported once after the loop.
  int cut = 0;

 private:
  const std::string& text_;
  std::size_t at_ = 0;
};

// The value comes before the key in the file. `v` is the value read as a number, 0 for a word that
// doesn't start with one, while `value` keeps the text for rows that copy it.
struct pair_words {
  std::string value, key;
  float v = 0;
};

struct conversion;
using row_action = void (*)(conversion& c, const pair_words& p, std::size_t which);

// A row of a table: the keys it takes (equal to one without regard to case, or, for `substring`
// rows, containing one with it), what it writes, and where.
struct table_row {
  table_row(std::vector<const char*> keys_in, bool substring_in = false, std::vector<const char*> outputs_in = {},
            float factor_in = 1, float divisor_in = 1, int decimals_in = 2, bool to_parts_in = false,
            row_action action_in = nullptr)
      : keys(std::move(keys_in)), substring(substring_in), outputs(std::move(outputs_in)), factor(factor_in),
        divisor(divisor_in), decimals(decimals_in), to_parts(to_parts_in), action(action_in) {}
  std::vector<const char*> keys;
  bool substring;
  // Matched to `keys` by position, so the two lists must stay in step; several keys may share one
  // written name, as "[xp]" and "[x_panel]" do.
  std::vector<const char*> outputs;  // the written key of each key (none: the key itself)
  float factor, divisor;             // the number written is v x factor / divisor
  // 3 gives three decimals; any other value gives two.
  int decimals;
  // Read only for plain number rows. An action chooses its own destination, whatever is set here.
  bool to_parts;
  // When set, `outputs`, `factor`, `divisor` and `decimals` have no effect on the row.
  row_action action;  // instead of the number line
};

struct conversion {
  explicit conversion(const std::string& input) : words(input) {}
  word_stream words;
  std::string vehicle, parts, readme;
  // The latest [has_engine] value, 0 until one is read; it decides how a later [hp] is written.
  float last_engine = 0;
  // The latest boat length in the file's own unit, 0 until one is read; the sign of boat_cgy
  // depends on it.
  float last_length = 0;
  float panel[3] = {};
  // Counts the panel direction components as they arrive; the angles are written at the third and
  // not again.
  int panel_seen = 0;
  // Once set it is not cleared: the rest of the input is taken as lines.
  bool readme_mode = false;
};

// Appends one formatted line with its CR LF. The attribute lets the compiler check arguments
// against the format, so text from the input must go through "%s" and not serve as the format
// itself.
void put(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put(std::string& out, const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  // The size bound limits one formatted text to 511 characters; the line end is appended
  // afterwards, so a cut text still ends its line.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  out += buf;
  out += "\r\n";
}

std::string bare(std::string_view key) {
  // The length test comes first because front() and back() must not be called on an empty view.
  // "[mass]" becomes "mass", and the number line puts the brackets back.
  if (key.size() >= 2 && key.front() == '[' && key.back() == ']') key = key.substr(1, key.size() - 2);
  return std::string(key);
}

std::string lowered(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Copies both words as they were read, with no rounding or scaling of the number.
void copy_pair(std::string& out, const pair_words& p) { put(out, "%s\t%s", p.value.c_str(), p.key.c_str()); }

void panel_name_word(conversion& c, const pair_words& p, std::size_t) {
  put(c.vehicle, "%s\t[panel_name]", p.value.c_str());
}

const std::vector<table_row>& boat_table() {
  static const std::vector<table_row> rows = {
      {{"boat_alt"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         put(c.vehicle, "%4.2f\t[boat_alt]", static_cast<double>(p.v / feet));
         // Half the height, positive for lengths above 50.1 and negative below. A height of 10
         // gives 1.52 after a length of 60 and -1.52 after 40. With no length read yet, 0 is
         // compared and the sign is negative.
         put(c.vehicle, "%4.2f\t[boat_cgy]", static_cast<double>(0.5f * p.v * sign_of(c.last_length - 50.1f) / feet));
       }},
      {{"boat_length", "boat_lenght"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         put(c.vehicle, "%4.2f\t[boat_length]", static_cast<double>(p.v / feet));
         // Kept unconverted, since the 50.1 it is compared with is in the file's unit too.
         c.last_length = p.v;
       }},
      {{"has_elevator"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         // Adds a second [type] line after the boat one that import_vehicle has already written.
         if (p.v != 0) put(c.vehicle, "submarine\t[type]");
       }},
      {{"has_engine"}},
      {{"motor_hp"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         put(c.vehicle, "%4.2f\t[motor_hp]", static_cast<double>(p.v));
         put(c.vehicle, "50\t\t[rpm_min]");
         put(c.vehicle, "500\t\t[rpm_max]");
       }},
      {{"max_fuel_time"}, false, {"fuel_time"}},
      {{"mass"}},
      {{"cross_section_sur"}, false, {"body_area"}},
      {{"cdf", "hydro_cdf"}, false, {"body_cd", "body_cd"}, 1, 1, 3},
      {{"hydro_cruise"}, false, {}, 1.945f},
      {{"hydro_angle"}},
      {{"hydro_alt"}, false, {}, 1, feet},
      {{"bridge_x", "bridge_y", "bridge_z"}, false, {"camera_x", "camera_y", "camera_z"}},
      {{"panel_name"}, false, {}, 1, 1, 2, false, panel_name_word},
      {{"panel_number"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         put(c.vehicle, "panel_%d\t[panel_name]", static_cast<int>(p.v));
       }},
      {{"panel_scale", "panel_x", "panel_y", "panel_z"}},
      {{"sur_sailb", "sur_sails", "sur_spin", "has_sails", "clmax_sailb", "clmax_sails"}},
      {{"thrust_vectoring"}, false, {"thrust_angle"}, 1, 1, 2, true},
      {{"attach_props", "sailb_separate", "sails_separate"}, false, {}, 1, 1, 2, true},
      {{"panel_d"}, true, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         // 7 is the length of "panel_d", so this is the axis letter's position. The row matched on
         // that text, so find cannot fail here.
         const std::size_t at = p.key.find("panel_d") + 7;
         const char axis = at < p.key.size() ? p.key[at] : 0;
         // Passes over keys such as "panel_distance", and keys that end right after "panel_d",
         // before they can index the array or be counted.
         if (axis < 'x' || axis > 'z') return;
         c.panel[axis - 'x'] = p.v;
         if (++c.panel_seen != 3) return;
         const float x = c.panel[0], y = c.panel[1], z = c.panel[2];
         const float length = std::sqrt(x * x + y * y + z * z);
         // No direction, no angles.
         if (!(length > 0) || !std::isfinite(length)) return;
         // Angles in radians from the normalised direction. For x 0, y -1, z 1 the length is 1.41,
         // so alfa is -asin(-0.71) = 0.79 and beta is 0.
         put(c.vehicle, "%4.2f\t[panel_alfa]", static_cast<double>(-std::asin(y / length)));
         put(c.vehicle, "%4.2f\t[panel_beta]", static_cast<double>(std::asin(x / length)));
       }},
      {{"helm_", "helm2_", "helm3_", "prop_", "prop2_", "prop3_", "rudder_", "rudder2_", "rudder3_", "elev_", "elev2_",
        "elev3_", "radar_", "radar2_", "radar3_", "sailb_", "sailb2_", "sailb3_", "sails_", "sails2_", "sails3_",
        "spin_", "prop4_", "rudder4_"},
       true, {}, 1, 1, 2, true,
       [](conversion& c, const pair_words& p, std::size_t) {
         // The row matches by substring, so the full key is written rather than the matched part;
         // "Rudder2_x" would not match, as substring rows heed case, but "rudder2_X" is written as
         // "rudder2_x".
         put(c.parts, "%4.2f\t[%s]", static_cast<double>(p.v), lowered(p.key).c_str());
       }},
  };
  return rows;
}

const std::vector<table_row>& other_table() {
  static const std::vector<table_row> rows = {
      {{"[glider_type]"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         // Exact comparisons: a type other than 0, 1 or 2 writes no [type] line.
         if (p.v == 0) put(c.vehicle, "trike\t[type]");
         if (p.v == 1) put(c.vehicle, "airplane\t[type]");
         if (p.v == 2) put(c.vehicle, "paraplane\t[type]");
       }},
      {{"[eng_type]"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         if (p.v == 1) put(c.vehicle, "prop\t\t[engine_type]");
         if (p.v == 2) put(c.vehicle, "jet\t\t\t[engine_type]");
         if (p.v == 3) put(c.vehicle, "rocket\t\t[engine_type]");
       }},
      {{"[mass]"}},
      {{"[sink_max]"}, false, {}, -1},
      {{"[lg_kf]"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         if (p.v > 0.2f) put(c.vehicle, "1\t[has_skids]");
       }},
      {{"[g_max]"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         put(c.vehicle, "%4.2f\t[max_g]", static_cast<double>(p.v));
         put(c.vehicle, "%4.2f\t[min_g]", static_cast<double>(-p.v));
       }},
      {{"[has_engine]"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         // Stored before the branches so that [hp] sees the raw code 2 or 3, though the file is
         // given 1.
         c.last_engine = p.v;
         if (p.v == 2) {
           put(c.vehicle, "1\t[has_engine]");
           put(c.vehicle, "jet\t[engine_type]");
         } else if (p.v == 3) {
           put(c.vehicle, "1\t[has_engine]");
           put(c.vehicle, "rocket\t[engine_type]");
         } else {
           put(c.vehicle, "%4.2f\t[has_engine]", static_cast<double>(p.v));
         }
       }},
      {{"[pitch_ratio]"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words&, std::size_t) { put(c.vehicle, "vpitch\t[engine_type]"); }},
      {{"[hp]"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         // With [has_engine] 2 or 3 read earlier, 500 becomes "500.00 [max_thrust]"; otherwise, or
         // when [hp] comes first, it becomes [motor_hp].
         put(c.vehicle, c.last_engine < 2 ? "%4.2f\t[motor_hp]" : "%4.2f\t[max_thrust]", static_cast<double>(p.v));
       }},
      {{"[th0]"}, false, {"max_thrust"}},
      {{"[rpm_max]", "[rpm_min]", "[ccw_left]", "[ccw_right]", "[has_flaps]", "[has_brakes]", "[is_hot_air]",
        "[volume]"}},
      {{"[time_fuel]"}, false, {"fuel_time"}},
      {{"[prop_diam]"}, false, {}, 0.0254f},
      {{"[prop_num]"}, false, {"num_props"}},
      {{"[r_blade]", "[c_blade]", "[n_blade]", "[cla_blade]", "[cd_blade]", "[alfa_0]"},
       false,
       {"rotor_radius", "rotor_chord", "num_blades", "rotor_cla", "rotor_cd0", "rotor_al0"}},
      {{"[sur_w]"}, false, {"wing_sur"}},
      {{"[spn_w]"}, false, {}, 1, 1, 2, false,
       [](conversion& c, const pair_words& p, std::size_t) {
         put(c.vehicle, "%4.2f\t[wing_span]", static_cast<double>(p.v));
         // The gear offset is derived from the span: 10 gives 1.00.
         put(c.vehicle, "%4.2f\t[main_gear_x]", static_cast<double>(0.1f * p.v));
       }},
      {{"[al_max]", "[al_dihed]", "[al_inst]", "[cla_w]", "[cd0_w]", "[cdi_w]"},
       false,
       {"wing_alm", "wing_dihedral", "wing_al0", "wing_cla", "wing_cd0", "wing_cdi"}},
      {{"[camera_x0]", "[camera_x]", "[camera_y0]", "[camera_y]", "[camera_z0]", "[camera_z]"},
       false,
       {"camera_x", "camera_x", "camera_y", "camera_y", "camera_z", "camera_z"}},
      {{"[x_lg1]", "[y_lg1]", "[x_lg2]", "[y_lg2]"}, false, {"main_gear_z", "main_gear_y", "nose_gear_z", "nose_gear_y"},
       -1},
      {{"[panel]", "[panel_name]"}, false, {}, 1, 1, 2, false, panel_name_word},
      {{"[panel_scale]"}},
      {{"[x_panel]", "[xp]", "[y_panel]", "[yp]", "[z_panel]", "[zp]"},
       false,
       {"panel_x", "panel_x", "panel_y", "panel_y", "panel_z", "panel_z"}},
      {{"[heat_rate]"}, false, {"input_rate"}},
      {{"[cool_rate]"}, false, {"output_rate"}},
      {{"[sur_b]", "[sur]"}, false, {"body_area", "body_area"}},
      {{"[cd0]"}, false, {"body_cd"}, 1, 1, 3},
      {{"x_st]", "y_st]", "z_st]"}, true, {}, 1, 1, 2, true,
       [](conversion& c, const pair_words& p, std::size_t) { copy_pair(c.parts, p); }},
      {{"[n_wheels]"}, false, {}, 1, 1, 2, true,
       [](conversion& c, const pair_words& p, std::size_t) {
         copy_pair(c.parts, p);
         pair_words wheel;
         // Takes four pairs per wheel straight from the shared stream, so the main loop does not
         // see them: a count of 3 consumes 12 pairs, or 24 words. A count larger than the input
         // supports ends when the words run out.
         for (long k = 0; static_cast<float>(k) < p.v; ++k)
           for (int n = 0; n < 4; ++n) {
             if (!c.words.word(wheel.value) || !c.words.word(wheel.key)) return;
             copy_pair(c.parts, wheel);
           }
       }},
  };
  return rows;
}

bool equal_any_case(std::string_view a, std::string_view b) {
  // Equal lengths make the shared index valid for both views below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Every row of the table is tried for the pair, in order: a key may match several.
void convert_pair(conversion& c, const std::vector<table_row>& table, const pair_words& p) {
  for (const table_row& row : table) {
    // One row writes at most once per pair, but later rows are still tried. "sailb_separate"
    // matches its own row and the "sailb_" substring row, so parts.cfg gets it twice.
    for (std::size_t k = 0; k < row.keys.size(); ++k) {
      const bool match = row.substring ? p.key.find(row.keys[k]) != std::string::npos : equal_any_case(p.key, row.keys[k]);
      if (!match) continue;
      if (row.action) {
        row.action(c, p, k);
      } else {
        // A key without a written name at its position falls back to its own name without
        // brackets.
        const std::string out = k < row.outputs.size() ? row.outputs[k] : bare(row.keys[k]);
        // Three decimals keep small coefficients apart: 0.034 would come out as 0.03 with two.
        put(row.to_parts ? c.parts : c.vehicle, row.decimals == 3 ? "%4.3f\t[%s]" : "%4.2f\t[%s]",
            static_cast<double>(p.v * row.factor / row.divisor), out.c_str());
      }
      break;
    }
  }
}

// The preview picture as a JPEG file; empty when none can be read.
std::string preview_picture(const std::string& folder, const char* base, const char* owner) {
  std::string name = folder + "\\" + base + ".jpg";
  if (!g_file_util.file_exists(name, ".bmp")) return {};
  const auto native = g_file_util.resolve(name);
  std::string bytes;
  // Only a complete read is accepted; a picture over the 64 MiB limit is given up rather than
  // decoded from a part.
  if (!native || platform::read_file_prefix(*native, picture_limit, bytes) != platform::read_extent::whole) {
    g_app.log_message("%s: %.200s cannot be read whole; no picture from it", owner, name.c_str());
    return {};
  }
  std::vector<std::uint32_t> argb;
  gfx::image_info info;
  std::string error;
  std::vector<std::uint8_t> jpeg;
  // Decoding and encoding again makes the result a JPEG whatever format the source had.
  if (!gfx::decode_image(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), argb, info,
                         error) ||
      !gfx::encode_image(gfx::image_file::jpg, argb.data(), info.width, info.height, jpeg)) {
    g_app.log_message("%s: %.200s is no picture (%s)", owner, name.c_str(), error.c_str());
    return {};
  }
  return std::string(jpeg.begin(), jpeg.end());
}

}  // namespace

// Returns false when no input is found, when it cannot be read whole, or when staging or
// committing fails. It does not look for an existing vehicle.cfg, so that check belongs to the
// caller.
bool import_vehicle(scene_proxie& world, std::string_view name) {
  const std::string folder = "vehicles\\" + std::string(name);
  const std::string owner = "Vehicle import [" + std::string(name) + "]";
  static constexpr const char* inputs[] = {"plane.cfg", "gyro.cfg", "heli.cfg", "boat.cfg", "balloon.cfg", "car.cfg"};
  int kind = 0;
  std::string input_path;
  // The first file found wins, and ending the loop there leaves its path in `input_path`. A folder
  // with both plane.cfg and car.cfg is converted as a plane.
  for (int i = 0; i < 6 && !kind; ++i) {
    input_path = folder + "\\" + inputs[i];
    if (platform::path_exists(input_path) && !platform::is_directory(input_path)) kind = i + 1;
  }
  if (!kind) {
    g_app.log_message("Vehicle [%s] has neither vehicle.cfg nor an older configuration: not indexed",
                      std::string(name).c_str());
    return false;
  }
  std::string text;
  const auto native = g_file_util.resolve(input_path);
  const platform::read_extent got =
      native ? platform::read_file_prefix(*native, vehicle_input_limit, text) : platform::read_extent::failed;
  if (got != platform::read_extent::whole) {
    g_app.log_message("%s: %.200s %s; nothing was written", owner.c_str(), input_path.c_str(),
                      got == platform::read_extent::cut ? "is longer than 1 MB" : "cannot be read");
    return false;
  }

  // `c` reads from `text` by reference, so `text` must stay unchanged until the loop ends.
  conversion c(text);
  put(c.vehicle, "Automatically saved configuration file for %s", std::string(name).c_str());
  // Writes an empty line between the title and the settings.
  put(c.vehicle, "%s", "");
  switch (static_cast<vehicle_kind>(kind)) {
    case vehicle_kind::gyro: put(c.vehicle, "autogyro\t[type]"); break;
    case vehicle_kind::heli: put(c.vehicle, "helicopter\t[type]"); break;
    case vehicle_kind::boat:
      put(c.vehicle, "boat\t[type]");
      put(c.vehicle, "0.3048\t[scale_factor]");
      break;
    case vehicle_kind::balloon: put(c.vehicle, "balloon\t[type]"); break;
    case vehicle_kind::car: put(c.vehicle, "automobile\t[type]"); break;
    // No type is written here; for this kind it comes from the [glider_type] row.
    case vehicle_kind::plane: break;
  }
  const bool boat = static_cast<vehicle_kind>(kind) == vehicle_kind::boat;
  const std::vector<table_row>& table = boat ? boat_table() : other_table();
  range_tally held(input_path.c_str());
  for (;;) {
    if (c.readme_mode) {
      std::string line;
      if (!c.words.line(line)) break;
      put(c.readme, "%s", line.c_str());
      continue;
    }
    pair_words p;
    // The value must be read before the key. A last value without a key ends the loop and is
    // dropped.
    if (!c.words.word(p.value) || !c.words.word(p.key)) break;
    p.v = std::strtof(p.value.c_str(), nullptr);
    held.hold(p.v, pair_value, 0);
    // Runs before the '@' test, so the pair that starts the notes is still offered to the table.
    convert_pair(c, table, p);
    // Boats do not enter readme mode, so their readme.txt is staged empty.
    if (boat) continue;
    // The author's address starts the notes: the rest of the file goes to readme.txt.
    if (p.value.find('@') != std::string::npos) {
      c.readme_mode = true;
      // The key was already taken from the stream and would be missing from the notes; the rest of
      // its line follows from line().
      c.readme += p.key;
    } else if (p.key.find('@') != std::string::npos) {
      c.readme_mode = true;
    }
  }
  if (c.words.cut)
    g_app.log_message("%s: %d words of %.200s are longer than %zu characters and are cut", owner.c_str(),
                      c.words.cut, input_path.c_str(), word_length);

  // Both names are tried for every kind of vehicle, and a readable "boat" picture replaces the
  // "glider" one.
  std::string picture = preview_picture(folder, "glider", owner.c_str());
  if (std::string boat_picture = preview_picture(folder, "boat", owner.c_str()); !boat_picture.empty())
    picture = std::move(boat_picture);

  // vehicle.cfg last: a folder without it is offered again at the next start.
  staged_files out(owner);
  // The chain stops at the first failure, so commit is reached only when everything has been
  // staged. Parts and readme are staged even when empty, the picture only when there is one.
  if (!out.stage(folder + "\\parts.cfg", c.parts) || !out.stage(folder + "\\readme.txt", c.readme) ||
      (!picture.empty() && !out.stage(folder + "\\vehicle.jpg", picture)) ||
      !out.stage(folder + "\\vehicle.cfg", c.vehicle) || !out.commit())
    return false;
  g_app.log_message("Inporting Vehicle %s", std::string(name).c_str());
  // The files are committed by now, so a false from here does not mean that nothing was written.
  return world.read_vehicle_summary(name);
}
