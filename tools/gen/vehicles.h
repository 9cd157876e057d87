// The vehicle content generators: one function per runtime folder they fill. Each returns the
// process exit code (0 when every file was written).
#pragma once
#include <string>

#include "figure.h"

namespace tool {

int make_launch(const std::string& root);
int make_sloop(const std::string& root);
int make_submarine(const std::string& root);
int make_ship(const std::string& root);
int make_car(const std::string& root);
int make_trainer(const std::string& root);
int make_jet(const std::string& root);
int make_helicopter(const std::string& root);
int make_autogyro(const std::string& root);
int make_balloon(const std::string& root);
int make_hang_glider(const std::string& root);
int make_para_glider(const std::string& root);
// components/<name>.x and .cfg: the parts of the components window.
int make_components(const std::string& root);
// pilots/<name>/pilot.x for the aircraft's [pilot_name] figures and the ejected pilot.
int make_pilots(const std::string& root);
// common/chute.x, the parachute a vehicle opens.
int make_chute(const std::string& root);

// The figures' clothes.
figure_style flying_suit();
figure_style sailing_gear(bool red);

// The pilot figures' folder names, as the aircraft name them in [pilot_name].
constexpr const char* seated_pilot = "aviator";
constexpr const char* hanging_pilot = "glider_pilot";
constexpr const char* harness_pilot = "para_pilot";

}  // namespace tool
