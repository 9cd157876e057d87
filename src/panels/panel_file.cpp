// panel.cfg: value-then-key word pairs, read and written back in the same form.
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/plain_name.h"
#include "app/cfg_words.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "world/value_range.h"

namespace {

// Room for the header and 128 instruments with generous labels and comments.
constexpr std::size_t max_panel_file = 256 * 1024;

namespace panel_ranges {
constexpr value_range scale{"scale", 0.001f, 1000};
constexpr value_range offset{"offset", -1000, 1000};  // m from the panel frame
constexpr value_range angle{"angle", -7, 7};          // radians, a turn and some
}  // namespace panel_ranges

// Ignores case by lowering only the file's word, so `known` must be given in lower case: "[XPos]"
// matches "[xpos]". The unsigned char cast keeps bytes above 127 in the range std::tolower
// accepts.
bool key_is(std::string_view key, const char* known) {
  const std::size_t n = std::strlen(known);
  if (key.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(key[i])) != known[i]) return false;
  return true;
}

// A value that is no number is written as 0: a file is never given one to read back.
void append_real(std::string& out, float v) {
  if (!std::isfinite(v)) v = 0;
  // The longest result has 12 characters, such as -1.23457e-05, so to_chars cannot run out of room
  // and its error code needs no test.
  char buf[32];
  // Six significant digits without trailing zeros, as "%g" prints them, in any locale.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  out.append(buf, r.ptr);
}

}  // namespace

// Resolves the path, reads at most max_panel_file bytes and hands the text to read_cfg_text. A
// failed read returns before the parser runs, so the instruments already held stay; a cut file is
// still parsed and counts as success.
bool panel::read_cfg(std::string_view folder) {
  const std::string path = std::string(folder) + "\\panel.cfg";
  std::string text;
  const auto native = g_file_util.resolve(path);
  const platform::read_extent read =
      native ? platform::read_file_prefix(*native, max_panel_file, text) : platform::read_extent::failed;
  if (read == platform::read_extent::failed) {
    g_app.log_message("Failed to load %s", path.c_str());
    return false;
  }
  if (read == platform::read_extent::cut)
    g_app.log_message("%s is longer than %zu bytes; only those are read", path.c_str(), max_panel_file);
  read_cfg_text(text, path);
  // Set after the parse because read_cfg_text starts by putting the flag back to true; save_cfg
  // then refuses to overwrite the longer file.
  if (read == platform::read_extent::cut) cfg_read_whole = false;
  return true;
}

// Reads two words at a time, value first and key second, so an unknown key is skipped without
// losing step. Header pairs fill the panel until "[instruments]" gives the count; after that each
// "[name]" starts an instrument and the pairs behind it belong to it. The file's scale multiplies
// the one already held, so the caller's scale must be set afresh before a second read.
void panel::read_cfg_text(std::string_view text, std::string_view file_name) {
  delete_instruments();
  cfg_read_whole = true;
  const std::string source(file_name);
  range_tally tally(source.c_str());
  cfg_words words(text);

  // The header, up to "[instruments]".
  std::int32_t count = 0;
  bool header = true;
  while (header) {
    const std::string_view value_word = words.word();
    const std::string_view key = words.word();
    if (words.ended()) break;
    float value = cfg_words::leading_number(value_word);
    if (key_is(key, "[xpos]")) {
      tally.hold(value, panel_ranges::offset, 0);
      xpos = value;
    } else if (key_is(key, "[ypos]")) {
      tally.hold(value, panel_ranges::offset, 0);
      ypos = value;
    } else if (key_is(key, "[zpos]")) {
      tally.hold(value, panel_ranges::offset, 0);
      zpos = value;
    } else if (key_is(key, "[scale]")) {
      tally.hold(value, panel_ranges::scale, 1);
      file_scale = value;
      // Repeated keys multiply: the product is held to the key's range too (1000 thirteen times
      // over would be no number a panel can be placed with).
      scale *= value;
      tally.hold(scale, panel_ranges::scale, 1);
    } else if (key_is(key, "[instruments]")) {
      // Comparing before the cast keeps large values and NaN out of it: 200 gives 128, 2.9 gives
      // 2, and -3 or NaN gives 0.
      count = value >= max_instruments ? max_instruments : value > 0 ? static_cast<std::int32_t>(value) : 0;
      header = false;
    }
  }
  if (header) return;  // no instrument list

  // The instruments, up to the count.
  int started = 0;
  instrument* current = nullptr;
  for (;;) {
    const std::string_view value_word = words.word();
    const std::string_view key = words.word();
    if (words.ended()) break;
    if (key_is(key, "[name]")) {
      if (started >= count) break;
      // With no current instrument, the pairs that follow a refused name are dropped instead of
      // landing on the instrument before it. A refused name takes no place in the count.
      current = nullptr;
      if (!plain_component(value_word)) {
        g_app.log_message("%s names no plain instrument folder: %.63s", source.c_str(),
                          std::string(value_word).c_str());
        cfg_read_whole = false;
        continue;
      }
      current = new instrument;
      instruments[started++] = current;
      current->set_name(value_word);
      current->set_type_from_name();
      continue;
    }
    if (!current) continue;
    float value = cfg_words::leading_number(value_word);
    struct member {
      const char* key;
      float instrument::*field;
      const value_range* range;
      float fallback;
    };
    static constexpr member members[] = {
        {"[xpos]", &instrument::x, &panel_ranges::offset, 0},   {"[ypos]", &instrument::y, &panel_ranges::offset, 0},
        {"[zpos]", &instrument::z, &panel_ranges::offset, 0},   {"[alfa]", &instrument::alfa, &panel_ranges::angle, 0},
        {"[beta]", &instrument::beta, &panel_ranges::angle, 0}, {"[gama]", &instrument::gama, &panel_ranges::angle, 0},
        {"[scale]", &instrument::scale, &panel_ranges::scale, 1},
    };
    for (const member& m : members)
      if (key_is(key, m.key)) {
        tally.hold(value, *m.range, m.fallback);
        current->*m.field = value;
        break;
      }
  }
  instrument_count = started;
  // Turns file units into the panel's scaled units; angles stay as read. With a caller scale of 2
  // and a file "[scale]" of 1.5, scale is 3 and an x of 0.1 becomes 0.3.
  for (int i = 0; i < instrument_count; ++i) {
    instrument& in = *instruments[i];
    in.x *= scale;
    in.y *= scale;
    in.z *= scale;
    in.scale *= scale;
  }
}

std::string panel::cfg_text() const {
  std::string out;
  auto line = [&out](float v, const char* tail) {
    append_real(out, v);
    out += tail;
  };
  line(xpos, "\t[xpos]\n");
  line(ypos, "\t[ypos]\n");
  line(zpos, "\t[zpos]\n");
  line(file_scale, "\t[scale]\n");
  out += std::to_string(instrument_count) + "\t[instruments]\n\n";
  // A caller scale of 0 places nothing; its instruments are written as they are held.
  const float s = scale != 0 ? scale : 1;
  // Undoes the scaling of read_cfg_text: 0.3 held at scale 3 is written as 0.1, while the header
  // keeps file_scale, so the caller's share stays out of the file.
  for (int i = 0; i < instrument_count; ++i) {
    const instrument& in = *instruments[i];
    // strnlen stops at the end of the array, so a name that fills it without a terminating zero is
    // still written within bounds.
    out.append(in.name, strnlen(in.name, sizeof in.name));
    out += "\t[name]\n";
    line(in.x / s, "\t[xpos]\n");
    line(in.y / s, "\t[ypos]\n");
    line(in.z / s, "\t[zpos]\n");
    line(in.scale / s, "\t[scale]\n");
    line(in.alfa, "\t[alfa]\n");
    line(in.beta, "\t[beta]\n");
    line(in.gama, "\t[gama]\n\n");
  }
  return out;
}

bool panel::save_cfg(std::string_view folder) const {
  const std::string path = std::string(folder) + "\\panel.cfg";
  if (!cfg_read_whole) {
    g_app.log_message("Failed to save %s: the panel file it came from was not read whole", path.c_str());
    return false;
  }
  const auto native = g_file_util.resolve_for_writing(path);
  if (!native || !platform::write_file_atomic(*native, cfg_text())) {
    g_app.log_message("Failed to save %s", path.c_str());
    return false;
  }
  platform::forget_listings();
  return true;
}
