// What the panel file fuzz targets and their corpus test run on one input: the panel.cfg reader
// (then the writer, and the reader again over what it wrote, which must read as the first did) or
// the instrument.cfg reader for a gauge, a readout and an unnamed instrument.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "panels/instrument.h"
#include "panels/panel.h"

namespace panel_files_fuzz {

enum class target { panel_cfg, instrument_cfg };

// Whether two values read from a file and from what was written of it are the same, to the six
// significant digits the writer keeps; both must be numbers.
inline bool same_written(float a, float b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b)) + 1e-30f;
}

// What differs between a panel read from a file and the same panel read from what was written
// of it (the placement in the file's own units, the names, the angles); empty when nothing does.
// (The combined scale may differ: repeated "[scale]" keys multiply, and one is written back.)
inline std::string compare_reads(const panel& first, const panel& second) {
  if (first.instrument_count != second.instrument_count) return "the instrument count";
  const struct {
    const char* what;
    float a, b;
  } header[] = {{"xpos", first.xpos, second.xpos},
                {"ypos", first.ypos, second.ypos},
                {"zpos", first.zpos, second.zpos},
                {"file scale", first.file_scale, second.file_scale}};
  for (const auto& h : header)
    if (!same_written(h.a, h.b)) return std::string("the panel's ") + h.what;
  for (int i = 0; i < first.instrument_count; ++i) {
    const instrument& a = *first.instruments[i];
    const instrument& b = *second.instruments[i];
    const std::string which = "instrument " + std::to_string(i) + "'s ";
    if (std::strncmp(a.name, b.name, sizeof a.name) != 0) return which + "name";
    const struct {
      const char* what;
      float a, b;
    } values[] = {{"x", a.x / first.scale, b.x / second.scale},         {"y", a.y / first.scale, b.y / second.scale},
                  {"z", a.z / first.scale, b.z / second.scale},         {"scale", a.scale / first.scale, b.scale / second.scale},
                  {"alfa", a.alfa, b.alfa}, {"beta", a.beta, b.beta}, {"gama", a.gama, b.gama}};
    for (const auto& v : values)
      if (!same_written(v.a, v.b)) return which + v.what;
  }
  return {};
}

// What went wrong with the input; empty when nothing did.
inline std::string exercise(target t, const std::vector<std::uint8_t>& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (t == target::panel_cfg) {
    panel p;
    p.scale = 0.5f;
    p.read_cfg_text(text, "panel.cfg");
    const std::string written = p.cfg_text();
    panel again;
    again.scale = 0.5f;
    again.read_cfg_text(written, "panel.cfg");
    const std::string differs = compare_reads(p, again);
    return differs.empty() ? differs : differs + " reads back otherwise from what was written";
  }
  for (int type : {8, 102, 0}) {
    instrument in;
    in.type = type;
    in.scale = 0.25f;
    in.read_cfg_text(text);
  }
  return {};
}

}  // namespace panel_files_fuzz
