// Writes the cockpit panels: the instrument folders (instrument.cfg, dial.x, needle%d.x), the
// panel folders (panel.cfg and panel.x) and the panel selection files that the scene reads for
// each vehicle type and for the free camera.
// Usage: gen_panels <runtime folder> <instruments|panels>
//
// A panel's origin is the middle of its face; the face looks along -z towards the pilot; metres.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "instrument_models.h"
#include "tool_support.h"
#include "xfile_writer.h"

using namespace tool;

namespace {

// Turns a fixed table of panel layouts and the instrument catalogue into text and model files
// under a runtime folder. The two modes run separately: one walks the catalogue and writes a
// folder for each instrument, the other builds the layouts in memory, checks their instrument
// names against the catalogue and then writes each panel. Names are the link between the outputs,
// since a panel refers to an instrument by the name that its folder bears. The first failed write
// ends the run, and its result becomes the exit status; files written before it stay on disk.
struct placed {
  std::string name;
  double x, y, scale = 1;
};

// The layouts fill this by position with {name, width, height, {}}, so the order of the first four
// members matters. The last three then keep their defaults unless a layout assigns them
// afterwards.
struct panel_layout {
  std::string name;     // the selection file's base name and the panel folder
  double width, height;  // of the board
  std::vector<placed> instruments;
  // Where the scene puts the panel: below the line of sight, leaning back.
  double y = -0.26, z = 0.72, alfa = 0.3;
};

// Instruments in a row centred on x_mid, `step` apart.
void row(panel_layout& p, double y, const std::vector<std::string>& names, double step, double x_mid = 0,
         double scale = 1) {
  // The first centre lies half the row's span left of x_mid: five names 0.095 apart about 0 start
  // at -0.19 and end at 0.19. With one name the span is zero, so it sits at x_mid whatever the
  // step. An empty list would make size() - 1 wrap round, but the loop then never uses x.
  double x = x_mid - step * double(names.size() - 1) / 2;
  for (const std::string& n : names) {
    p.instruments.push_back({n, x, y, scale});
    x += step;
  }
}

// Distances between neighbouring centres, passed to row as its step. They do not size the
// instruments; that is the separate scale argument.
constexpr double big = 0.095, small = 0.068, knob = 0.032;

std::vector<panel_layout> layouts() {
  std::vector<panel_layout> all;
  auto add = [&](panel_layout p) { all.push_back(std::move(p)); };
  {
    panel_layout p{"plane", 0.64, 0.27, {}};
    row(p, 0.05, {"rpm", "speed", "horiz", "alt", "adf"}, big);
    // The shift of half a step keeps the columns aligned: four gauges centred on -0.0475 fall at
    // -0.19, -0.095, 0 and 0.095, under the first four of the row above. The space under the fifth
    // is left for the smaller levers.
    row(p, -0.045, {"vor", "turn", "gyro", "vsi"}, big, -0.0475);
    row(p, 0.06, {"fuel"}, small, -0.28);
    row(p, -0.01, {"manpr"}, small, -0.28);
    row(p, 0.06, {"flaps"}, small, 0.28);
    row(p, -0.025, {"gear"}, small, 0.28);
    row(p, -0.1, {"throt", "mixt", "trim"}, 0.045, 0.205);
    row(p, -0.1, {"stall"}, small, 0.295);
    row(p, -0.11, {"engine", "lights", "nav_lights", "autopilot"}, knob, -0.23);
    add(p);
  }
  {
    panel_layout p{"twin", 0.64, 0.27, {}};
    row(p, 0.05, {"rpm_dual", "speed", "horiz", "alt", "adf"}, big);
    row(p, -0.045, {"ils", "turn", "hsi", "vsi"}, big, -0.0475);
    row(p, 0.06, {"fuel"}, small, -0.28);
    row(p, 0.06, {"flaps"}, small, 0.28);
    row(p, -0.025, {"gear"}, small, 0.28);
    row(p, -0.1, {"throt1", "throt2", "trim"}, 0.045, 0.205);
    row(p, -0.1, {"stall"}, small, 0.295);
    row(p, -0.11, {"engine", "lights", "nav_lights", "autopilot"}, knob, -0.23);
    add(p);
  }
  {
    panel_layout p{"ultralight", 0.46, 0.2, {}};
    row(p, 0.035, {"speed_kmh", "alt", "vsi", "rpm_rotax"}, big);
    row(p, -0.06, {"fuel", "clock"}, small, -0.12);
    row(p, -0.065, {"engine", "stall"}, knob, 0.1);
    row(p, -0.055, {"string"}, knob, 0);
    add(p);
  }
  {
    panel_layout p{"glider", 0.5, 0.2, {}};
    row(p, 0.03, {"speed_glider", "alt", "vsi_glider", "turn"}, big, 0);
    row(p, -0.06, {"brakes", "trim", "gear"}, 0.05, 0.13);
    row(p, -0.06, {"clock"}, small, -0.18);
    row(p, -0.055, {"string"}, knob, -0.06);
    add(p);
  }
  // Both names get the same small board, so a change here alters two panels. The selection file's
  // y and z are overridden to suit it, while alfa keeps its default.
  for (const char* n : {"hang_glider", "para_glider"}) {
    panel_layout p{n, 0.22, 0.09, {}};
    p.y = -0.3;
    p.z = 0.6;
    row(p, 0, {"vsi_glider", "alt", "speed_kmh"}, 0.072, 0, 0.75);
    add(p);
  }
  {
    panel_layout p{"trike", 0.46, 0.2, {}};
    row(p, 0.035, {"speed_kmh", "alt", "vsi", "rpm_rotax"}, big);
    row(p, -0.06, {"fuel", "clock"}, small, -0.12);
    row(p, -0.065, {"engine", "lights", "stall"}, knob, 0.1);
    add(p);
  }
  {
    panel_layout p{"paraplane", 0.3, 0.18, {}};
    // Scale shrinks the gauges but not their spacing: the centres stay 0.095 apart, at -0.095, 0
    // and 0.095 on a board that reaches 0.15 to either side.
    row(p, 0.03, {"alt", "vsi", "rpm_rotax"}, big, 0, 0.85);
    row(p, -0.055, {"fuel"}, small, -0.07);
    row(p, -0.055, {"engine"}, knob, 0.06);
    add(p);
  }
  {
    panel_layout p{"autogyro", 0.56, 0.22, {}};
    row(p, 0.04, {"speed_kmh", "alt", "vsi", "rotor", "rpm_rotax"}, big);
    row(p, -0.06, {"fuel", "clock"}, small, -0.16);
    row(p, -0.065, {"engine", "lights", "stall"}, knob, 0.12);
    row(p, -0.055, {"string"}, knob, 0);
    add(p);
  }
  {
    panel_layout p{"helicopter", 0.6, 0.25, {}};
    row(p, 0.05, {"rotor", "speed", "horiz", "alt", "torq"}, big);
    row(p, -0.045, {"rpm_heli", "turn", "gyro", "vsi"}, big, -0.0475);
    // Centred on 0.2275 with a step of 0.075, the pair falls at 0.19 and 0.265, so the first
    // stands under the fifth gauge of the top row.
    row(p, -0.035, {"fuel", "clock"}, 0.075, 0.2275);
    row(p, -0.105, {"engine", "lights", "nav_lights"}, knob, 0.192);
    add(p);
  }
  {
    panel_layout p{"balloon", 0.42, 0.18, {}};
    row(p, 0.03, {"alt", "vsi", "temp", "volume"}, big);
    row(p, -0.055, {"fuel", "flow"}, small, -0.1);
    row(p, -0.055, {"dgalt"}, small, 0.1);
    add(p);
  }
  {
    panel_layout p{"car", 0.5, 0.18, {}};
    row(p, 0.02, {"rpm_car", "speed_car"}, big, -0.05);
    row(p, 0.02, {"fuel"}, small, 0.1);
    row(p, -0.055, {"dgclock"}, small, 0.1);
    row(p, 0.0, {"car_gear", "car_brakes"}, 0.045, 0.2);
    row(p, -0.065, {"lights", "park"}, knob, -0.19);
    add(p);
  }
  {
    panel_layout p{"boat", 0.94, 0.24, {}};
    row(p, 0.045, {"rpm_rel", "hcomp", "speed_boat", "depth"}, big, -0.0475);
    row(p, 0.05, {"throt_boat"}, small, 0.25);
    // The sample plug-in gauge: its picture is 4:3, one unit wide at scale 1.
    row(p, 0.0, {"dll_gauge"}, small, 0.32, 0.09);
    row(p, -0.045, {"rudder", "fuel"}, small, -0.21);
    row(p, -0.06, {"dgcomp", "dgspeed", "dgdepth"}, 0.085, 0.01);
    row(p, -0.045, {"horn"}, small, 0.25);
    row(p, -0.1, {"engine", "nav_lights", "anchor", "autopilot"}, knob, -0.19);
    // The handheld GPS, its own unit in its own window, at the helmsman's left hand.
    row(p, 0.0, {"dggps"}, small, -0.37, 0.11);
    // The chart plotter at the right-hand edge, clear of the gauges.
    row(p, 0.0, {"dgmap"}, small, 0.42, 0.06);
    add(p);
  }
  {
    panel_layout p{"boat_twin", 0.64, 0.28, {}};
    row(p, 0.05, {"rpm1_rel", "hcomp", "speed_boat", "rpm2_rel"}, big, -0.035);
    row(p, 0.05, {"throt1_boat", "throt2_boat"}, 0.045, 0.25);
    row(p, -0.045, {"thrust1", "thrust2"}, 0.06, -0.22);
    row(p, -0.05, {"dgcomp", "dgspeed"}, 0.085, -0.04);
    row(p, -0.045, {"rudder", "depth"}, 0.08, 0.16);
    // Slightly wider than the usual knob spacing: five centres 0.037 apart run from -0.104 to
    // 0.044.
    row(p, -0.105, {"engine", "nav_lights", "anchor", "autopilot", "horn"}, knob + 0.005, -0.03);
    add(p);
  }
  {
    panel_layout p{"boat_azipod", 0.64, 0.25, {}};
    row(p, 0.05, {"rpm1_rel", "hcomp", "speed_boat", "rpm2_rel"}, big, -0.035);
    row(p, 0.05, {"throt1_boat", "throt2_boat"}, 0.045, 0.25);
    row(p, -0.045, {"azipod1", "azipod2"}, small, -0.2);
    row(p, -0.055, {"dgazipod1", "dgazipod2", "dgcomp"}, 0.085, 0.02);
    row(p, -0.045, {"thrust1"}, small, 0.24);
    row(p, -0.11, {"engine", "nav_lights", "anchor", "autopilot"}, knob, -0.17);
    add(p);
  }
  {
    panel_layout p{"sail", 0.66, 0.3, {}};
    row(p, 0.06, {"wind", "sailb", "hcomp", "sails", "speed_boat"}, big, -0.03);
    row(p, 0.06, {"throt_boat"}, small, 0.28);
    row(p, -0.04, {"winchb", "winchs"}, 0.05, -0.245);
    row(p, -0.045, {"dgwind", "dgspeed", "dgdepth"}, 0.085, -0.05);
    row(p, -0.04, {"rpm_rel", "depth"}, big, 0.1775);
    row(p, -0.11, {"autosail", "autopilot", "nav_lights", "anchor", "horn"}, knob + 0.005, -0.18);
    row(p, -0.11, {"rudder"}, small, -0.03);
    add(p);
  }
  {
    panel_layout p{"sub", 1.0, 0.25, {}};
    row(p, 0.05, {"alt_sub", "hcomp", "speed_boat", "depth", "rpm_rel"}, big);
    row(p, -0.045, {"ballast", "flow", "rudder"}, small, -0.2);
    row(p, -0.05, {"dgdepth", "dgballast", "dgflow"}, 0.085, 0.04);
    row(p, -0.045, {"dive", "throt_boat"}, 0.05, 0.255);
    row(p, -0.105, {"engine", "nav_lights", "autopilot"}, knob, -0.2);
    // The echo sounder at the left hand and the sonar at the right, each in its own window.
    row(p, 0.0, {"dgecho"}, small, -0.41, 0.11);
    row(p, 0.0, {"dgsonar"}, small, 0.41, 0.11);
    add(p);
  }
  {
    panel_layout p{"compass", 0.5, 0.12, {}};
    p.y = -0.3;
    p.z = 0.8;
    // The row is shifted left, with centres from -0.2 to 0.07, to leave room for the two digital
    // displays stacked at x = 0.18.
    row(p, 0.005, {"hcomp", "speed", "alt", "vsi"}, 0.09, -0.065, 0.9);
    row(p, 0.026, {"dgcomp"}, small, 0.18, 0.8);
    row(p, -0.018, {"dgclock"}, small, 0.18, 0.8);
    add(p);
  }
  return all;
}

// Formats with up to six significant digits. Adding steps in row can leave a tiny residue where a
// centre should be 0; anything under 1e-9 in size, negative zero included, is written as plain "0"
// rather than as an exponent or "-0".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

// panel.cfg in the form the panel's own writer uses, so that saving it again changes nothing.
std::string panel_cfg(const panel_layout& p) {
  // Each line is a value, a tab and its key in brackets. The count comes from the same vector as
  // the blocks below, so the two agree even for an empty panel.
  std::string s = "0\t[xpos]\n0\t[ypos]\n0\t[zpos]\n1\t[scale]\n" + std::to_string(p.instruments.size()) +
                  "\t[instruments]\n\n";
  for (const placed& i : p.instruments) {
    // The face looks along -z, so a zpos of -0.001 puts the instrument a millimetre in front of
    // the board, whose face is at z = 0; at the same depth the two surfaces would coincide.
    s += i.name + "\t[name]\n" + num(i.x) + "\t[xpos]\n" + num(i.y) + "\t[ypos]\n" + num(-0.001) + "\t[zpos]\n" +
         num(i.scale) + "\t[scale]\n0\t[alfa]\n0\t[beta]\n0\t[gama]\n\n";
  }
  return s;
}

// Holds the placing of the whole panel, apart from panel.cfg, which places the instruments on it.
// The panel_name value must equal the folder name that panels() makes, and both come from p.name.
std::string selection_cfg(const panel_layout& p) {
  return p.name + "\t[panel_name]\n1\t[panel_scale]\n0\t[panel_x]\n" + num(p.y) + "\t[panel_y]\n" + num(p.z) +
         "\t[panel_z]\n" + num(p.alfa) + "\t[panel_alfa]\n0\t[panel_beta]\n0\t[panel_gama]\n";
}

// The board: a dark slab with a glare shield over its top edge.
mesh_builder board(const panel_layout& p) {
  mesh_builder m;
  x_material dark;
  dark.r = dark.g = dark.b = 0.16;
  dark.power = 8;
  dark.sr = dark.sg = dark.sb = 0.05;
  // Copied after power and the specular values are set, so the shield shares them and only its
  // base colour is darker.
  x_material shield = dark;
  shield.r = shield.g = shield.b = 0.08;
  int face = m.add_material(dark), top = m.add_material(shield);
  const double w = p.width / 2, h = p.height / 2;
  // The slab reaches from its face at z = 0 back to 0.02, away from the pilot, which leaves the
  // space in front free for the instruments.
  m.add_box({-w, -h, 0}, {w, h, 0.02}, face);
  // Starts where the slab ends at y = h, overhangs it by 0.01 at each side and juts 0.07 towards
  // the pilot. For a 0.64 by 0.27 board it spans x from -0.33 to 0.33 and y from 0.135 to 0.153.
  m.add_box({-w - 0.01, h, -0.07}, {w + 0.01, h + 0.018, 0.02}, top);
  return m;
}

int instruments(const std::string& root) {
  for (const instrument_spec& inst : instrument_catalogue()) {
    const std::string dir = root + "/instruments/" + inst.name + "/";
    if (!write_text(dir + "instrument.cfg", instrument_cfg(inst))) return fail(dir + "instrument.cfg");
    if (!write_text(dir + "dial.x", inst.dial.to_x("Dial"))) return fail(dir + "dial.x");
    for (std::size_t k = 0; k < inst.needles.size(); ++k) {
      // Needle files are numbered from 0 in the catalogue's order, so reordering an instrument's
      // needles changes which model each file holds.
      std::string file = dir + "needle" + std::to_string(k) + ".x";
      if (!write_text(file, inst.needles[k].model.to_x("Needle"))) return fail(file);
    }
  }
  return 0;
}

int panels(const std::string& root) {
  // Names are checked against the catalogue in memory, not against folders on disk, so this mode
  // does not need the instruments mode to have run first.
  std::set<std::string> known;
  for (const instrument_spec& inst : instrument_catalogue()) known.insert(inst.name);
  for (const panel_layout& p : layouts()) {
    // All of a panel's names are checked before any of its files is written, so a misspelt name
    // leaves no half-written panel. Panels earlier in the list have already been written by then.
    for (const placed& i : p.instruments)
      if (!known.count(i.name)) {
        std::fprintf(stderr, "gen_panels: panel %s names no instrument %s\n", p.name.c_str(), i.name.c_str());
        return 1;
      }
    const std::string dir = root + "/panels/" + p.name + "/";
    if (!write_text(dir + "panel.cfg", panel_cfg(p))) return fail(dir + "panel.cfg");
    if (!write_text(dir + "panel.x", board(p).to_x("Panel"))) return fail(dir + "panel.x");
    // The selection file lies beside the panel's folder, not in it: panels/plane.cfg next to
    // panels/plane/panel.cfg.
    if (!write_text(root + "/panels/" + p.name + ".cfg", selection_cfg(p))) return fail(p.name + ".cfg");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The argc test comes first, so argv[2] is read only when it exists.
  if (argc == 3 && std::string(argv[2]) == "instruments") return instruments(argv[1]);
  if (argc == 3 && std::string(argv[2]) == "panels") return panels(argv[1]);
  std::fprintf(stderr, "usage: gen_panels <runtime folder> <instruments|panels>\n");
  // Status 2 marks a wrong command line, as distinct from the 1 that panels() returns for an
  // unknown instrument.
  return 2;
}
