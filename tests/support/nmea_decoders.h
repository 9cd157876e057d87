// Independent readers of the NMEA output, as chart programs read it: gpsd's gpsdecode (package
// gpsd-clients) and libais (python3-ais), run on a stream the test saved, and the fields of the
// JSON objects they print.
#pragma once
#include <string>
#include <vector>

struct decoder_output {
  std::vector<std::string> objects;     // the JSON objects it printed, one a line
  std::vector<std::string> echoed;      // gpsdecode: each input line it took as a sentence
  std::vector<std::string> complaints;  // what it said on its error stream, or that it could not run
};

// gpsdecode with its warnings on (-j -D 2): a JSON object a report, and each sentence it took
// (without its CR) echoed before what it made of it.
decoder_output gpsdecode(const std::string& stream);
// libais on the AIVDM lines (tests/fixtures/nmea/ais_decode.py): a JSON object a message, and
// "refused: <line>" for a line it does not take.
decoder_output libais(const std::string& stream);

// gpsd 3.22 takes a message 1, 2 or 3 of the standard's 168 bits, and warns that it is longer
// than 163: the one complaint its decoder makes of every correct position report.
bool is_gpsd_length_quirk(const std::string& complaint);

// A number or a text field of a flat JSON object line; false (or "") when it is missing.
bool json_number(const std::string& line, const std::string& key, double& out);
std::string json_text(const std::string& line, const std::string& key);
