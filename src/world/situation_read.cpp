// The situation file reader: one reader for the files the situation windows write and the ones
// the scene writes (with their extra keys), and for the older keys and blocks. It also completes
// the record after a read and makes the summary the situation windows show.
//
// Everything read is bounded by the record: extra vehicles, animals, waypoints, mooring points
// and tow pairs are dropped with a log line, names are cut to 39 characters, and a line of 120
// characters or more is skipped (logged) while reading goes on.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <strings.h>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

// Hands out the lines of a file or of a text: the line ending (LF or CR LF) removed, lines of
// line_size characters or more skipped and logged, at most max_lines lines in all.
template <typename next_char>
class line_source {
 public:
  // next is called like getc: it returns one byte as 0 to 255, or EOF at the end. The path is
  // copied because it is needed for log lines throughout the reading.
  line_source(next_char next, std::string_view path) : next_(next), path_(path) {}

  // False at the end of the text or after the last line allowed.
  bool next(std::string& line) {
    // Another turn is taken only after a skipped line. Skipped lines count towards max_lines too,
    // so a text made of overlong lines still comes to an end.
    for (;;) {
      if (at_end_ || lines_ >= situation::max_lines) return false;
      line.clear();
      bool any = false, too_long = false;
      // The line is consumed up to its LF even when it is too long; otherwise its tail would come
      // back as a line of its own.
      for (int c; (c = next_()) != EOF;) {
        any = true;
        if (c == '\n') break;
        // Up to 120 characters are held, one more than a valid line has, to leave room for the CR.
        // 119 characters and a CR fill the buffer, and taking the CR off leaves a valid line; 120
        // characters before the LF fail the size test below.
        if (line.size() < situation::line_size) line.push_back(static_cast<char>(c));
        else too_long = true;
      }
      // Having read no character at all means the end of the text, while an empty line has at
      // least its LF. A last line without a line ending is therefore still returned.
      if (!any) {
        at_end_ = true;
        return false;
      }
      ++lines_;
      if (!line.empty() && line.back() == '\r' && !too_long) line.pop_back();
      if (!too_long && line.size() < situation::line_size) return true;
      g_app.log_message("Situation %s: line %d is %d characters or longer; it is skipped", path_.c_str(), lines_,
                        situation::line_size);
    }
  }

  int line_number() const { return lines_; }
  const std::string& path() const { return path_; }

 private:
  next_char next_;
  std::string path_;
  int lines_ = 0;
  bool at_end_ = false;
};

// Numbers read from the start of a line (or of what is left of it) as "%f" and "%d" read them;
// a value that is not a finite number, or an integer beyond 32 bits, cannot be read.
bool read_float(const char*& text, float& value) {
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(text, &end);
  // A number too large for a float, such as 1e50, comes back infinite and is refused like "nan".
  // On failure neither text nor value changes, so the field keeps what it held.
  if (end == text || !std::isfinite(v)) return false;
  // Moving text past the number lets the next call read the following one on the same line, since
  // strtof skips leading blanks.
  text = end;
  value = v;
  return true;
}

bool read_int(const char*& text, std::int32_t& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // long can be wider than 32 bits, hence the explicit limits beside the ERANGE test. Reading
  // stops at the first character that is no digit: "12.7" gives 12 and leaves ".7".
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  text = end;
  value = static_cast<std::int32_t>(v);
  return true;
}

void copy_name(char (&slot)[situation::name_size], std::string_view name) {
  // The whole slot is cleared first, so a shorter name leaves nothing of the old one behind and
  // the last byte stays zero as the terminator.
  std::memset(slot, 0, sizeof slot);
  std::memcpy(slot, name.data(), std::min(name.size(), sizeof slot - 1));
}

bool contains(std::string_view line, std::string_view key) { return line.find(key) != std::string_view::npos; }

// The text before the first tab; nothing when the line has no tab.
bool before_tab(std::string_view line, std::string_view& text) {
  const auto tab = line.find('\t');
  if (tab == std::string_view::npos) return false;
  // The result is a view into the line and is good only until the line is read again.
  text = line.substr(0, tab);
  return true;
}

// Reading one file into a record.
class reader {
 public:
  // The record and the index are held by reference and must outlive the reader. The members below
  // carry state from line to line, so one reader serves one file.
  reader(situation& s, const scene_proxie& index, std::string_view path) : s_(s), index_(index), path_(path) {}

  template <typename source>
  void run(source& in) {
    std::string line;
    while (in.next(line)) {
      // The marker counts anywhere in the line, so a remark after a value drops the value with it.
      if (contains(line, "//")) continue;
      // Tested ahead of "@", so a scenery name that contains that character does not end the
      // reading.
      if (contains(line, "[scenery_name]")) {
        scenery_name(line);
        continue;
      }
      if (contains(line, "[scenery]")) continue;
      // Everything from here on is the notes text and is not searched for keys.
      if (contains(line, "@")) break;
      // A block key makes key_line take further lines from the same source. Those lines do not
      // pass the tests above, and this loop goes on after the last one taken.
      key_line(line, in);
    }
  }

 private:
  situation& s_;
  const scene_proxie& index_;
  std::string path_;
  // [tow_index] fills the first half of this pair; [index_tow] fills the second half and moves on
  // to the next pair.
  int tow_ = 0;                 // the current tow pair
  bool vehicle_dropped_ = false;  // the last vehicle opened had no room: its keys go nowhere
  bool logged_no_vehicle_ = false;
  bool logged_waypoints_[situation::max_vehicles] = {};

  void note(const char* what) { g_app.log_message("Situation %s: %s", path_.c_str(), what); }

  void scenery_name(std::string_view line) {
    std::string_view name;
    if (!before_tab(line, name)) name = line;
    // Equal names: the last wins.
    bool found = false;
    // The loop is held to the array's capacity as well as to the count, and strnlen keeps the
    // comparison inside the name's slot even if it has no terminator.
    for (int i = 0; i < index_.scenery_count && i < scene_proxie::scenery_capacity; ++i)
      if (name == std::string_view(index_.scenery_names[i],
                                   strnlen(index_.scenery_names[i], scene_proxie::index_name_size))) {
        s_.scenery_index = i + 1;
        found = true;
      }
    // A scenery that is not installed (or not yet): its name is kept for the next save.
    if (found || name.empty()) {
      // A scenery that is found also clears the name kept from an earlier [scenery_name] line,
      // which would otherwise be written back ahead of the index.
      std::memset(s_.unindexed_scenery, 0, sizeof s_.unindexed_scenery);
    } else {
      g_app.log_message("Situation %s: the scenery %.*s is not in the scenery index", path_.c_str(),
                        static_cast<int>(std::min<std::size_t>(name.size(), 60)), name.data());
      copy_name(s_.unindexed_scenery, name);
    }
  }

  // The vehicle that per-vehicle keys go to; -1 (and one log line) when there is none.
  int vehicle() {
    // Keys go to the vehicle opened last, so a file must name a vehicle before giving its values.
    // After a dropped vehicle this returns -1 without a log line, because open_vehicle has already
    // reported it; otherwise the keys would overwrite the last vehicle kept.
    if (s_.vehicle_count > 0 && !vehicle_dropped_) return s_.vehicle_count - 1;
    if (!logged_no_vehicle_ && s_.vehicle_count == 0) {
      note("vehicle keys before any [vehicle_name] are ignored");
      logged_no_vehicle_ = true;
    }
    return -1;
  }

  // A new vehicle slot with the name; false (logged) when the record is full.
  bool open_vehicle(std::string_view name) {
    if (s_.vehicle_count >= situation::max_vehicles) {
      // The flag is still set when the next extra vehicle arrives, so the message appears once.
      if (!vehicle_dropped_) note("more than 24 vehicles; the rest are ignored");
      vehicle_dropped_ = true;
      return false;
    }
    if (name.size() >= situation::name_size) note("a vehicle name is longer than 39 characters; it is cut");
    // The old count is the new slot's index. The slot's other fields still hold the values reset
    // gave them, which is what a key missing from the file leaves in place.
    copy_name(s_.vehicle_name[s_.vehicle_count++], name);
    vehicle_dropped_ = false;
    return true;
  }

  void add_animal(std::string_view name) {
    if (s_.animal_count >= situation::max_animals) {
      note("more than 24 animals; the rest are ignored");
      return;
    }
    if (name.size() >= situation::name_size) note("an animal name is longer than 39 characters; it is cut");
    copy_name(s_.animal_name[s_.animal_count++], name);
  }

  void add_waypoint(int v, const vec3& w) {
    // The count is used as an array index below, so a value outside 0 to 64 starts the list again.
    if (s_.waypoint_count[v] < 0 || s_.waypoint_count[v] > situation::max_waypoints) s_.waypoint_count[v] = 0;
    if (s_.waypoint_count[v] >= situation::max_waypoints) {
      if (!logged_waypoints_[v]) note("a vehicle has more than 64 waypoints; the rest are ignored");
      logged_waypoints_[v] = true;
      return;
    }
    s_.vehicle_waypoint[v][s_.waypoint_count[v]++] = w;
  }

  static void set_name_before_tab(char (&slot)[situation::name_size], std::string_view line) {
    std::string_view text;
    // Without a tab the slot is left alone, and after a reset that means no script or replay.
    if (before_tab(line, text)) copy_name(slot, text);
  }

  template <typename source>
  void key_line(const std::string& line, source& in) {
    // Values stand ahead of their key, as in "5 [wind_speed]". Numbers are therefore read from the
    // start of the line, while the key may be found anywhere in it. The helpers below share p, so
    // several reads in a row walk along the line.
    const char* p = line.c_str();
    float f = 0;
    std::int32_t n = 0;
    auto set_float = [&](float& field) {
      // A value that cannot be read leaves the field as it was, so a field no line has set stays
      // marked as unset.
      if (read_float(p, f)) field = f;
    };
    auto set_int = [&](std::int32_t& field) {
      if (read_int(p, n)) field = n;
    };
    // A colour component is stored as 255 x value when the value lies in 0..1.
    auto set_colour = [&](std::int32_t& field) {
      // The fraction is cut, not rounded: 0.5 gives 127.5 and is stored as 127.
      if (read_float(p, f) && f >= 0 && f <= 1) field = static_cast<std::int32_t>(255 * f);
    };
    // Precipitation is stored as 1024 x value, when that fits an integer.
    auto set_level = [&](std::int32_t& field) {
      // 0.25 is stored as 256. The limit is the largest float below 2 to the power 31; converting
      // a value outside the integer's range would be undefined.
      if (read_float(p, f) && std::fabs(1024.0 * f) < 2147483520.0) field = static_cast<std::int32_t>(1024 * f);
    };
    // Per-vehicle keys: the same, into the current vehicle's slot.
    auto vehicle_float = [&](float (&field)[situation::max_vehicles]) {
      if (int v = vehicle(); v >= 0) set_float(field[v]);
    };
    auto vehicle_int = [&](std::int32_t (&field)[situation::max_vehicles]) {
      if (int v = vehicle(); v >= 0) set_int(field[v]);
    };

    // The first key that matches ends the method, so a line sets one key. The brackets are part of
    // the search, which keeps "[wind]" from matching a "[wind_speed]" line.
    if (contains(line, "[camera_east]")) return set_float(s_.camera_east);
    if (contains(line, "[camera_north]")) return set_float(s_.camera_north);
    if (contains(line, "[camera_alt]")) return set_float(s_.camera_alt);
    if (contains(line, "[camera_pos]")) {
      // Reading stops at the first component that fails. reset does not touch camera_pos, so
      // components not read keep the values they had before this file.
      for (float* c : {&s_.camera_pos.x, &s_.camera_pos.y, &s_.camera_pos.z})
        if (!read_float(p, *c)) break;
      return;
    }
    if (contains(line, "[camera_upright]")) return set_int(s_.camera_upright);
    if (contains(line, "[chase_dist]")) {
      if (read_float(p, f)) {
        s_.chase_dist = f;
        // Giving a distance is also what switches the chase view on; an unreadable number does
        // neither.
        s_.chase_view = true;
      }
      return;
    }
    if (contains(line, "[camera_beta]")) return set_float(s_.camera_beta);
    if (contains(line, "[camera_alfa]")) return set_float(s_.camera_alfa);
    if (contains(line, "[time_of_day]")) return set_float(s_.time_of_day);
    if (contains(line, "[time_offset]")) return set_float(s_.time_offset);
    if (contains(line, "[daylight_saving]")) return set_int(s_.daylight_saving);
    if (contains(line, "[fog_alt]")) return set_float(s_.fog_alt);
    if (contains(line, "[cloud_base]")) return set_float(s_.cloud_base);
    if (contains(line, "[low_clouds]")) return set_float(s_.low_clouds);
    if (contains(line, "[fog_air]")) return set_float(s_.fog_air);
    if (contains(line, "[wind_beta]")) return set_float(s_.wind_beta);
    if (contains(line, "[wind_speed]")) return set_float(s_.wind_speed);
    if (contains(line, "[sea_r]")) return set_colour(s_.sea_r);
    if (contains(line, "[sea_g]")) return set_colour(s_.sea_g);
    if (contains(line, "[sea_b]")) return set_colour(s_.sea_b);
    if (contains(line, "[fog_sea]")) return set_float(s_.fog_sea);
    if (contains(line, "[wave_height]")) return set_float(s_.wave_height);
    if (contains(line, "[k_bump]")) return set_float(s_.k_bump);
    if (contains(line, "[k_swell]")) return set_float(s_.k_swell);
    if (contains(line, "[tide_alt]")) return set_float(s_.tide_alt);
    if (contains(line, "[tide_amp]")) return set_float(s_.tide_amp);
    if (contains(line, "[rain]")) return set_level(s_.rain_level);
    if (contains(line, "[hail]")) return set_level(s_.hail_level);
    if (contains(line, "[snow]")) return set_level(s_.snow_level);
    if (contains(line, "[thunder]")) return set_int(s_.thunder_level);
    if (contains(line, "[animal]")) {
      // The first word, unless the key itself is the first word.
      const auto start = line.find_first_not_of(" \t\r\f\v");
      const auto key = line.find("[animal]");
      if (start == key) return note("an [animal] line has no name; it is ignored");
      const auto end = line.find_first_of(" \t\r\f\v", start);
      // The name ends at the first blank: "Cow one [animal]" gives "Cow". When no blank follows,
      // the rest of the line is taken.
      return add_animal(std::string_view(line).substr(start, end == std::string::npos ? end : end - start));
    }
    if (contains(line, "[vehicle_name]")) {
      // The text before the first "[" less the one character before it (the tab).
      const auto bracket = line.find('[');
      // For "Plane", a tab and the key, the bracket is at 6; the six characters before it lose the
      // tab and leave "Plane". A line that starts with the key opens a vehicle with an empty name.
      std::string_view name = std::string_view(line).substr(0, bracket);
      if (!name.empty()) name.remove_suffix(1);
      open_vehicle(name);
      return;
    }
    if (contains(line, "[vehicle_east]")) return vehicle_float(s_.vehicle_east);
    if (contains(line, "[vehicle_north]")) return vehicle_float(s_.vehicle_north);
    if (contains(line, "[vehicle_alt]")) return vehicle_float(s_.vehicle_alt);
    if (contains(line, "[vehicle_beta]")) return vehicle_float(s_.vehicle_beta);
    if (contains(line, "[vehicle_speed]")) return vehicle_float(s_.vehicle_speed);
    if (contains(line, "[vehicle_rpm]")) return vehicle_float(s_.vehicle_rpm);
    if (contains(line, "[vehicle_fuel]")) return vehicle_float(s_.vehicle_fuel);
    if (contains(line, "[vehicle_reefb]")) return vehicle_float(s_.vehicle_reefb);
    if (contains(line, "[vehicle_reefs]")) return vehicle_float(s_.vehicle_reefs);
    if (contains(line, "[vehicle_apspeed]")) return vehicle_float(s_.vehicle_apspeed);
    if (contains(line, "[vehicle_apheading]")) return vehicle_float(s_.vehicle_apheading);
    if (contains(line, "[vehicle_own]")) {
      // The mark belongs to the vehicle opened last, and a later mark replaces an earlier one.
      if (int v = vehicle(); v >= 0) s_.own_index = v;
      return;
    }
    if (contains(line, "[vehicle_waypoint]")) {
      vec3 w{};
      const int v = vehicle();
      // A waypoint is added only when all three numbers were read, so a half-given one does not
      // enter the route.
      if (v >= 0 && read_float(p, w.x) && read_float(p, w.y) && read_float(p, w.z)) add_waypoint(v, w);
      return;
    }
    if (contains(line, "[vehicle_next_waypoint]")) return vehicle_int(s_.vehicle_next_waypoint);
    if (contains(line, "[vehicle_is_broken]")) return vehicle_int(s_.vehicle_is_broken);
    if (contains(line, "[vehicle_dock_flags]")) return vehicle_int(s_.vehicle_dock_flags);
    if (contains(line, "[vehicle_docks_pos]")) {
      const int v = vehicle();
      vec3 offset{};
      // The line gives the mooring point's number first, then its offset. All four are read before
      // anything is stored, so a broken line leaves the point unchanged.
      if (v < 0 || !read_int(p, n) || !read_float(p, offset.x) || !read_float(p, offset.y) ||
          !read_float(p, offset.z))
        return;
      // n indexes the array below, so it has to be checked before the store.
      if (n < 0 || n >= situation::max_docks) return note("a mooring point outside 0..13 is ignored");
      s_.vehicle_docks_pos[v][n] = offset;
      return;
    }
    if (contains(line, "[vehicle_auto_flags]")) return vehicle_int(s_.vehicle_auto_flags);
    if (contains(line, "[vehicle_other_flags]")) return vehicle_int(s_.vehicle_other_flags);
    if (contains(line, "[vehicle_light_flags]")) return vehicle_int(s_.vehicle_light_flags);
    if (contains(line, "[vehicle_script]")) {
      if (int v = vehicle(); v >= 0) set_name_before_tab(s_.vehicle_script[v], line);
      return;
    }
    if (contains(line, "[vehicle_script_pos]")) {
      // A script holds at most 1024 commands; its position is a command index or its end.
      constexpr std::int32_t script_end = 1024;
      const int v = vehicle();
      if (v < 0 || !read_int(p, n)) return;
      if (n < 0 || n > script_end) return note("a script position outside 0..1024 is ignored");
      s_.vehicle_script_pos[v] = n;
      return;
    }
    if (contains(line, "[vehicle_replay]")) {
      if (int v = vehicle(); v >= 0) set_name_before_tab(s_.vehicle_replay[v], line);
      return;
    }
    if (contains(line, "[vehicle_replay_pos]")) return vehicle_int(s_.vehicle_replay_pos);
    if (contains(line, "[tow_index]")) {
      if (tow_ >= situation::max_tows) return note("more than 14 tow pairs; the rest are ignored");
      return set_int(s_.tows[tow_].tow_index);
    }
    if (contains(line, "[index_tow]")) {
      if (tow_ >= situation::max_tows) return note("more than 14 tow pairs; the rest are ignored");
      set_int(s_.tows[tow_].index_tow);
      // The pair is closed even when its second number could not be read, so the following pair
      // does not mix with it.
      ++tow_;
      return;
    }
    if (contains(line, "[protected]")) {
      s_.is_protected = true;
      return;
    }
    if (contains(line, "[current_from]")) {
      // The file gives the bearing the current comes from, in degrees; the record holds where it
      // flows to, in radians. 90 becomes 270 / 57.29578, about 4.71. 270 becomes 450 degrees, more
      // than a full turn, which hold_to_ranges wraps later.
      if (read_float(p, f)) s_.current_dir = (f + 180) / 57.29578f;
      return;
    }
    if (contains(line, "[current_speed]")) return set_float(s_.current_speed);
    if (contains(line, "[wind]")) {
      for (float* field : {&s_.wind_speed, &s_.wind_beta})
        if (!read_float(p, *field)) break;
      return;
    }
    if (contains(line, "[sea]")) {
      // These are whole numbers stored as they stand, unlike the fractions of [sea_r] and its
      // companions. A failed read returns at once, because the number after the colours would
      // otherwise be taken from the wrong place.
      for (std::int32_t* field : {&s_.sea_r, &s_.sea_g, &s_.sea_b})
        if (!read_int(p, *field)) return;
      set_float(s_.fog_sea);
      return;
    }
    if (contains(line, "[waves]")) {
      for (float* field : {&s_.wave_height, &s_.k_bump, &s_.k_swell})
        if (!read_float(p, *field)) break;
      return;
    }
    if (contains(line, "[tide]")) {
      for (float* field : {&s_.tide_alt, &s_.tide_amp, &s_.water_level})
        if (!read_float(p, *field)) break;
      return;
    }
    if (contains(line, "[precipitation]")) {
      // The levels are stored as given here, without the factor of 1024 that [rain], [hail] and
      // [snow] apply.
      for (std::int32_t* field : {&s_.rain_level, &s_.hail_level, &s_.snow_level, &s_.thunder_level})
        if (!read_int(p, *field)) break;
      return;
    }
    if (contains(line, "[my_index]")) {
      // Counted from 1; 0 means none.
      if (!read_int(p, n)) return;
      // The check is against the record's capacity, not the vehicles read so far, since this key
      // may come before them. after_load compares the index with the final count.
      if (n < 0 || n > situation::max_vehicles) return note("an own vehicle outside the vehicles is ignored");
      s_.own_index = n - 1;
      return;
    }
    if (contains(line, "[num_animals]")) {
      if (read_int(p, n)) animal_block(n, in);
      return;
    }
    if (contains(line, "[num_vehicles]")) {
      if (read_int(p, n)) vehicle_block(n, in);
      return;
    }
    if (contains(line, "[private_waypoints]")) {
      // Here the number is a vehicle's index counted from 0, not a count of lines; the waypoint
      // count follows on the next filled line.
      if (read_int(p, n)) waypoint_block(n, in);
      return;
    }
  }

  // The next non-empty line; false at the end.
  template <typename source>
  static bool next_filled(source& in, std::string& line) {
    while (in.next(line))
      if (!line.empty()) return true;
    return false;
  }

  template <typename source>
  void animal_block(int count, source& in) {
    std::string line;
    // The whole line is the name here, where an [animal] line gives only its first word. A count
    // of 0 or less reads nothing, and one that is too high stops at the end of the text.
    for (int i = 0; i < count && next_filled(in, line); ++i) add_animal(line);
  }

  template <typename source>
  void vehicle_block(int count, source& in) {
    std::string line;
    for (int i = 0; i < count && next_filled(in, line); ++i) {
      // When the vehicle is dropped, v below is the index of the last vehicle kept, so nothing may
      // be stored unless kept is true.
      const bool kept = open_vehicle(line);
      const int v = s_.vehicle_count - 1;
      // Two lines the reader does not use.
      if (!in.next(line) || !in.next(line)) return;
      // An empty line closes the vehicle. The lines of a dropped vehicle are read as well, so that
      // the next name is looked for in the right place.
      while (in.next(line) && !line.empty()) {
        if (!kept) continue;
        const char* p = line.c_str();
        float f = 0;
        std::int32_t n = 0;
        if (contains(line, "[east]")) {
          if (read_float(p, f)) s_.vehicle_east[v] = f;
        } else if (contains(line, "[north]")) {
          if (read_float(p, f)) s_.vehicle_north[v] = f;
        } else if (contains(line, "[alt]")) {
          if (read_float(p, f)) s_.vehicle_alt[v] = f;
        } else if (contains(line, "[beta]")) {
          if (read_float(p, f)) s_.vehicle_beta[v] = f;
        } else if (contains(line, "[next_waypoint]")) {
          if (read_int(p, n)) s_.vehicle_next_waypoint[v] = n;
        }
      }
    }
  }

  // The waypoint count, then east, north and the third value of each waypoint, each number at
  // the start of its own line.
  template <typename source>
  void waypoint_block(int v, source& in) {
    // The block's lines are left in the source on this return. They hold bare numbers, which match
    // no key when run reads them.
    if (v < 0 || v >= s_.vehicle_count) return note("waypoints for a vehicle not read yet are ignored");
    std::string line;
    std::int32_t count = 0;
    if (!next_filled(in, line)) return;
    const char* p = line.c_str();
    if (!read_int(p, count) || count < 0) return note("a waypoint block without a count is ignored");
    // A block replaces the waypoints read earlier for this vehicle instead of adding to them.
    s_.waypoint_count[v] = 0;
    for (int i = 0; i < count; ++i) {
      vec3 w{};
      for (float* c : {&w.x, &w.y, &w.z}) {
        // If the text ends inside a waypoint, that waypoint is given up and the complete ones
        // before it stay.
        if (!next_filled(in, line)) return;
        p = line.c_str();
        if (!read_float(p, *c)) return note("a waypoint block ends early");
      }
      // Waypoints past the 64th are dropped in add_waypoint, but the loop still reads their lines,
      // which belong to this block.
      add_waypoint(v, w);
    }
  }
};

template <typename next_char>
void read_lines(situation& s, const scene_proxie& index, std::string_view path, next_char next) {
  line_source<next_char> in(next, path);
  reader(s, index, path).run(in);
}

void start_read(situation& s, std::string_view path) {
  // The reset comes first because it clears the path too. For the same reason the path passed in
  // must not be a view of the record's own path.
  s.reset();
  if (path.size() >= sizeof s.path)
    g_app.log_message("Situation path is longer than %d characters; it is kept cut", situation::path_size - 1);
  // At most 259 characters are copied into the zeroed array, so a terminator remains.
  std::memcpy(s.path, path.data(), std::min(path.size(), sizeof s.path - 1));
}

}  // namespace

bool situation::read(const char* file) { return read(file, g_scene_proxie); }

bool situation::read(const char* file, const scene_proxie& index) {
  // A null name empties the path as well, while a file that cannot be opened leaves its path in
  // the record.
  if (!file) {
    reset();
    g_app.log_message("Situation: no file name given");
    return false;
  }
  start_read(*this, file);
  const auto native = g_file_util.resolve(file);
  std::FILE* f = native ? std::fopen(native->c_str(), "rb") : nullptr;
  if (!f) {
    g_app.log_message("Situation %s cannot be opened", file);
    return false;
  }
  read_lines(*this, index, file, [f] { return std::getc(f); });
  std::fclose(f);
  // The ranges come first because after_load uses the camera's place to choose a scenery and
  // copies it into the map point; both must see the held values.
  hold_to_ranges();
  after_load(index);
  return true;
}

void situation::read_text(std::string_view file, std::string_view text, const scene_proxie& index) {
  start_read(*this, file);
  std::size_t at = 0;
  // The cast to unsigned char matters: where char is signed, a byte of 0xFF would otherwise turn
  // into -1, look like EOF and end the reading early.
  read_lines(*this, index, file,
             [&] { return at < text.size() ? static_cast<int>(static_cast<unsigned char>(text[at++])) : EOF; });
  hold_to_ranges();
  after_load(index);
}

std::string situation::file_title(std::string_view file) {
  const auto slash = file.find_last_of("\\/");
  std::string_view title = slash == std::string_view::npos ? file : file.substr(slash + 1);
  // Only the last extension goes: "situations\Bay.v2.txt" gives "Bay.v2". A name without a dot is
  // kept whole.
  if (const auto dot = title.rfind('.'); dot != std::string_view::npos) title = title.substr(0, dot);
  return std::string(title);
}

void situation::after_load(const scene_proxie& index) {
  // The index is also 0 when the file named a scenery the index does not hold; the camera then
  // chooses one here, and the name stays in unindexed_scenery.
  if (scenery_index == 0) {
    float smallest = 360;
    for (int i = 0; i < index.scenery_count && i < scene_proxie::scenery_capacity; ++i) {
      if (!(camera_east > index.scenery_left[i] && camera_east < index.scenery_right[i] &&
            camera_north > index.scenery_lower[i] && camera_north < index.scenery_upper[i]))
        continue;
      const float extent = std::fabs(index.scenery_left[i] - index.scenery_right[i]);
      // Of the sceneries around the camera, the one with the smallest width in longitude wins.
      // With spans 1 to 5 and 2 to 3 and the camera at 2.5, the widths are 4 and 1, so the second
      // is taken. Equal widths keep the earlier one, and a width of 360 or more is not chosen.
      if (extent < smallest) {
        smallest = extent;
        scenery_index = i + 1;
      }
    }
  }
  // This can be checked only now that all vehicles are read, and it must come before own_index is
  // used as an array index below.
  if (own_index >= vehicle_count) {
    g_app.log_message("Situation %s: the own vehicle is not among its vehicles; the camera stays free", path);
    own_index = -1;
  }
  if (own_index >= 0) std::memcpy(own_vehicle_name, vehicle_name[own_index], sizeof own_vehicle_name);
  // The third value is the camera's heading, not an altitude.
  map_point = {camera_east, camera_north, camera_beta};
  copy_name(display_name, file_title(std::string_view(path, strnlen(path, sizeof path))));
}

std::string situation::summary_text() const { return summary_text(g_scene_proxie); }

std::string situation::summary_text(const scene_proxie& index) const {
  std::string out;
  char line[256];
  auto append = [&](const char* format, auto... values) {
    // snprintf cuts a piece that would not fit the buffer, and the %.39s formats keep long names
    // well below that size.
    std::snprintf(line, sizeof line, format, values...);
    out += line;
  };
  append("%.39s\n\n", display_name);
  // scenery_index counts from 1, so it is checked against the count and the capacity before 1 is
  // taken off to reach the name. Anything outside reads "global".
  const bool has_scenery = scenery_index >= 1 && scenery_index <= index.scenery_count &&
                           scenery_index <= scene_proxie::scenery_capacity;
  append("You are in %.39s scenery.\n", has_scenery ? index.scenery_names[scenery_index - 1] : "global");
  const int count = std::clamp<int>(vehicle_count, 0, max_vehicles);
  if (count == 0) return out;
  append("There are %d vehicles:\n\n", count);
  const int known = std::clamp(index.vehicle_index_count, 0, scene_proxie::vehicle_index_capacity);
  for (int i = 0; i < count; ++i) {
    int found = -1;
    // Names are compared without regard to case, and the first match ends the search.
    for (int j = 0; j < known && found < 0; ++j)
      if (strncasecmp(vehicle_name[i], index.vehicle_index_name[j], name_size) == 0) found = j;
    const bool own = i == own_index;
    if (found >= 0) {
      const char* type = type_name(index.vehicle_index_type[found]);
      // Both formats take the same three values, so only the wording depends on whether this is
      // the own vehicle. Numbers shown start at 1.
      append(own ? "%d) %s - %.39s - My Boat\n" : "%d) %s - %.39s\n", i + 1, type, vehicle_name[i]);
    } else {
      append(own ? "%d) My %s is %.39s \n" : "%d) %s is %.39s \n", i + 1, "[vehicle not found]", vehicle_name[i]);
    }
  }
  return out;
}
