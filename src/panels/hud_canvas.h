// The painters' surface over a 640 x 480 GDI stand-in canvas, with the world context's status
// font, pens and brushes, and the copy of a painted picture into its texture.
#pragma once
#include <memory>

#include "panels/hud_pictures.h"
#include "platform/canvas.h"
#include "platform/gfx/resource.h"

class hud_canvas final : public hud_surface {
 public:
  struct tools {
    std::shared_ptr<platform::gdi_object> font, white_brush, black_pen, white_pen, ground_brush, sky_brush;
  };
  hud_canvas(platform::canvas& c, const tools& t) : c_(c), t_(t) {}

  void prepare(bool attitude) override;
  void line(float x0, float y0, float x1, float y1) override;
  void text(float x, float y, std::string_view s) override;
  void arrow(float x, float y, float size, float angle) override;
  void chevron(float x, float y, float size, float flattening, float angle) override;
  void rect(float left, float bottom, float right, float top) override;
  void rotated_rect(float x, float y, float half_width, float half_height, float angle) override;
  void begin_rolled(float roll) override;
  void end_rolled() override;
  void fill_rolled(int left, int top, int right, int bottom, fill_kind kind) override;

 private:
  int px(float x) const;
  int py(float y) const;
  platform::canvas& c_;
  tools t_;
  bool rolled_ = false;
};

// Copies the picture into level 0 of the texture (16-bit 5-6-5 or 32-bit, the sizes' overlap);
// false when the level cannot be locked or its format is neither.
bool copy_picture_to_texture(const platform::canvas& c, gfx::texture& t);
