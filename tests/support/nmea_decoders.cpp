/*
 * Feeds NMEA text to two outside decoders and sorts their output into lines for tests to compare.
 * Each decoder function writes the stream to a scratch file, and run() starts the command through
 * the shell, keeping standard output and errors apart. The lines are then moved between the
 * result's lists by their first characters. The JSON helpers pick single values out of such lines
 * by text search, without parsing.
 */
#include "support/nmea_decoders.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A final newline adds no empty line, but empty lines within the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A file of the test's own, removed when the object goes.
struct scratch_file {
  explicit scratch_file(const std::string& content) {
    static int made = 0;
    // The process id keeps test programs running side by side apart, the counter the files within
    // one.
    path = (std::filesystem::temp_directory_path() /
            ("quelmar_nmea_" + std::to_string(::getpid()) + "_" + std::to_string(++made) + ".txt"))
               .string();
    // The temporary stream closes at the end of this statement, so a command started later reads
    // the whole content.
    std::ofstream(path, std::ios::binary) << content;
  }
  ~scratch_file() { std::filesystem::remove(path); }
  std::string path;
};

// The command's standard output and error stream, apart.
decoder_output run(const std::string& command) {
  // popen hands back standard output only, so errors go through a file, which must live until it
  // is read below.
  const scratch_file errors("");
  decoder_output out;
  FILE* p = ::popen((command + " 2> '" + errors.path + "'").c_str(), "r");
  if (!p) {
    out.complaints.push_back("cannot run: " + command);
    return out;
  }
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  const int status = ::pclose(p);
  out.objects = split_lines(text);
  out.complaints = split_lines(read_file(errors.path));
  // The status is pclose's raw value, with the exit code in the high byte: exit code 1 shows as
  // 256, and the shell's 127 for a command not found as 32512.
  if (status != 0) out.complaints.push_back("cannot run: " + command + " (status " + std::to_string(status) + ")");
  return out;
}

// Moves the lines `picked` takes from `from` to the end of `to`, in their order.
template <class Pick>
void move_lines(std::vector<std::string>& from, std::vector<std::string>& to, Pick picked) {
  // Unpicked lines gather here and replace `from` at the end, so both lists keep their order.
  std::vector<std::string> kept;
  for (std::string& l : from) (picked(l) ? to : kept).push_back(std::move(l));
  from = std::move(kept);
}

}  // namespace

decoder_output gpsdecode(const std::string& stream) {
  const scratch_file f(stream);
  decoder_output out = run("gpsdecode -j -D 2 < '" + f.path + "'");
  move_lines(out.objects, out.echoed, [](const std::string& l) { return l.rfind("{", 0) != 0; });
  // NMEA sentences end in CR LF and split_lines() cuts at LF alone, so the CR is still there.
  for (std::string& l : out.echoed)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return out;
}

decoder_output libais(const std::string& stream) {
  const scratch_file f(stream);
  // The system's Python, which has the package: another may come first on the path.
  decoder_output out = run(std::string("/usr/bin/python3 '") + QUELMAR_FIXTURES + "/nmea/ais_decode.py' '" + f.path + "'");
  // Refusals arrive on standard output and are added after the lines of the error stream.
  move_lines(out.objects, out.complaints, [](const std::string& l) { return l.rfind("refused: ", 0) == 0; });
  return out;
}

bool is_gpsd_length_quirk(const std::string& complaint) {
  return complaint.find("gpsdecode:WARN: AIVDM message type ") == 0 &&
         complaint.find(" size > 163 bits (168).") != std::string::npos;
}

bool json_number(const std::string& line, const std::string& key, double& out) {
  const std::size_t at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return false;
  // The 3 covers the key's two quotes and the colon: in {"lat":52.5} the match is at 1, so the
  // number starts at 1 + 3 + 3 = 7.
  const char* start = line.c_str() + at + key.size() + 3;
  char* end = nullptr;
  out = std::strtod(start, &end);
  // strtod leaves `end` at the start when there is no number, as with null or a quoted text; `out`
  // is then 0.
  return end != start;
}

// An absent key, a null and an empty text all give "". The value is returned as written, up to the
// next quote, with no escapes decoded.
std::string json_text(const std::string& line, const std::string& key) {
  std::size_t at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return "";
  at = line.find_first_not_of(' ', at + key.size() + 3);
  if (at == std::string::npos || line[at] != '"') return "";  // null, or not a text
  const std::size_t end = line.find('"', at + 1);
  return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}
