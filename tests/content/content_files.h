// Reading the laid-out runtime folder from the content tests.
#pragma once
#include <stb/stb_image.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace content_test {

inline std::string runtime_path(const std::string& relative) {
  return std::string(QUELMAR_RUNTIME_DIR) + "/" + relative;
}

inline bool read_bytes(const std::string& relative, std::vector<std::uint8_t>& out) {
  std::ifstream in(runtime_path(relative), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

inline std::string read_text(const std::string& relative) {
  std::vector<std::uint8_t> b;
  if (!read_bytes(relative, b)) return {};
  return std::string(b.begin(), b.end());
}

// Lines without their ends; LF and CRLF alike.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

inline std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

struct picture {
  int width = 0, height = 0, comp = 0;  // comp: channels as stored in the file
  std::vector<std::uint8_t> px;         // top row first, comp bytes a texel
  int at(int x, int y, int c = 0) const { return px[(std::size_t(y) * width + x) * comp + c]; }
};

inline bool load_picture(const std::string& relative, picture& out) {
  std::vector<std::uint8_t> bytes;
  if (!read_bytes(relative, bytes)) return false;
  int w = 0, h = 0, comp = 0;
  unsigned char* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 0);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.comp = comp;
  out.px.assign(data, data + std::size_t(w) * h * comp);
  stbi_image_free(data);
  return true;
}

}  // namespace content_test
