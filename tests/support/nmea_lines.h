// Taking the NMEA output's text apart in tests: its lines, their fields, and counts of a part.
#pragma once
#include <string>
#include <vector>

// The lines of a text without their CR LF; what follows the last CR LF is left out.
inline std::vector<std::string> nmea_lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(text.substr(at, end - at));
  return out;
}

// The comma-separated fields of a sentence.
inline std::vector<std::string> nmea_fields(const std::string& sentence) {
  std::vector<std::string> out(1);
  for (char c : sentence)
    if (c == ',')
      out.emplace_back();
    else
      out.back().push_back(c);
  return out;
}

// How often `part` stands in the text, without overlaps.
inline int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}
