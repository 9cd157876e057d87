// A program test's bundled bay with the user's launch (and the camera) put at another place: the
// situation file in the test's folder rewritten before the program starts.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// `beta` is the launch's heading as the file writes it.
inline void place_bay_launch(const std::filesystem::path& root, double east, double north, const std::string& beta) {
  const std::filesystem::path file = root / "situations" / "Kestrel Bay.txt";
  std::ifstream in(file);
  std::stringstream text;
  bool launch = false, placed = false;
  char number[32];
  for (std::string line; std::getline(in, line);) {
    if (line.find("[vehicle_name]") != std::string::npos) launch = line.rfind("launch", 0) == 0;
    const bool camera = line.find("[camera_") != std::string::npos;
    if ((launch && !placed) || camera) {
      if (line.find("_east]") != std::string::npos) {
        std::snprintf(number, sizeof number, "%.6f", east);
        line = std::string(number) + (camera ? "\t[camera_east]" : "\t[vehicle_east]");
      } else if (line.find("_north]") != std::string::npos) {
        std::snprintf(number, sizeof number, "%.6f", north);
        line = std::string(number) + (camera ? "\t[camera_north]" : "\t[vehicle_north]");
      } else if (!camera && line.find("[vehicle_beta]") != std::string::npos) {
        line = beta + "\t[vehicle_beta]";
        placed = true;
      }
    }
    text << line << '\n';
  }
  in.close();
  std::ofstream(file) << text.str();
}

}  // namespace test_support
