// The drawing table an instrument plug-in paints with, over one of our canvases. Everything the
// library passes is bounded here: coordinates, widths, corner counts, text lengths and heights.
#pragma once
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "panels/instrument_plugin.h"
#include "platform/canvas.h"

class plugin_canvas {
 public:
  explicit plugin_canvas(platform::canvas& target);
  plugin_canvas(const plugin_canvas&) = delete;
  plugin_canvas& operator=(const plugin_canvas&) = delete;

  const quelmar_canvas* table() const { return &table_; }
  platform::canvas& target() { return canvas_; }

 private:
  static void fill(void* c, std::uint32_t colour);
  static void line(void* c, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t width,
                   std::uint32_t colour);
  static void rectangle(void* c, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                        std::uint32_t outline, std::int32_t outline_width, std::uint32_t fill);
  static void ellipse(void* c, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                      std::uint32_t outline, std::int32_t outline_width, std::uint32_t fill);
  static void polygon(void* c, const std::int32_t* points, std::int32_t count, std::uint32_t outline,
                      std::int32_t outline_width, std::uint32_t fill);
  static void text(void* c, std::int32_t x, std::int32_t y, const char* text, std::int32_t height, std::int32_t bold,
                   std::uint32_t colour);
  static void measure(void* c, const char* text, std::int32_t height, std::int32_t bold, std::int32_t* width,
                      std::int32_t* text_height);

  // Pen and brush of a shape.
  void select_style(std::uint32_t outline, std::int32_t outline_width, std::uint32_t fill);
  // The font of a height and weight, made once; null when no font can be opened.
  std::shared_ptr<platform::font> font_for(std::int32_t height, std::int32_t bold);

  platform::canvas& canvas_;
  quelmar_canvas table_;
  std::map<std::pair<int, bool>, std::shared_ptr<platform::font>> fonts_;
};
