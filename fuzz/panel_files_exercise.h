// What the panel file fuzz targets and their corpus test run on one input: the panel.cfg reader
// (then the writer, and the reader again over what it wrote) or the instrument.cfg reader for a
// gauge, a readout and an unnamed instrument.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panels/instrument.h"
#include "panels/panel.h"

namespace panel_files_fuzz {

enum class target { panel_cfg, instrument_cfg };

inline void exercise(target t, const std::vector<std::uint8_t>& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (t == target::panel_cfg) {
    panel p;
    p.scale = 0.5f;
    p.read_cfg_text(text, "panel.cfg");
    const std::string written = p.cfg_text();
    panel again;
    again.scale = 0.5f;
    again.read_cfg_text(written, "panel.cfg");
    return;
  }
  for (int type : {8, 102, 0}) {
    instrument in;
    in.type = type;
    in.scale = 0.25f;
    in.read_cfg_text(text);
  }
}

}  // namespace panel_files_fuzz
