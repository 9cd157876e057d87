// The OpenGL back end (see device.h).
#pragma once
#include "platform/gfx/device.h"

typedef void* SDL_GLContext;

namespace gfx {

std::unique_ptr<adapter> make_gl_adapter();

class gl_device : public device {
 public:
  gl_device(const present_params& params, std::uint32_t behavior, SDL_GLContext context, const device_caps& caps);
  ~gl_device() override;

  result reset(const present_params& params) override;
  result begin_scene() override;
  result end_scene() override;
  result clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) override;
  result present(platform::wnd target) override;
  result read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) override;

  // Makes the shared context current on the device window (after a present into another window).
  void make_current();
  unsigned back_buffer_framebuffer() const { return fbo_; }
  int back_buffer_width() const { return width_; }
  int back_buffer_height() const { return height_; }

 private:
  bool create_back_buffer();
  void destroy_back_buffer();
  void resolve();

  SDL_GLContext context_;
  unsigned fbo_ = 0, color_rb_ = 0, depth_rb_ = 0;
  unsigned resolve_fbo_ = 0, resolve_rb_ = 0;  // when multisampled
  int width_ = 0, height_ = 0, samples_ = 0;
};

}  // namespace gfx

namespace gfx {
// Drops the shared GL context (before the window system shuts down).
void release_gl_context();
}  // namespace gfx
