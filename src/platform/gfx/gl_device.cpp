#include "platform/gfx/gl_device.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <cstring>

namespace gfx {

namespace {

// One GL context for the whole program, made on a hidden window so the adapter can answer
// questions before the device exists; every window of the program shares it.
struct shared_context {
  SDL_Window* probe = nullptr;
  SDL_GLContext context = nullptr;
  bool tried = false;

  bool ensure() {
    if (context) return true;
    if (tried) return false;
    tried = true;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    probe = SDL_CreateWindow("gl", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    context = SDL_GL_CreateContext(probe);
    if (!context) {
      SDL_DestroyWindow(probe);
      probe = nullptr;
      return false;
    }
    return true;
  }
  void release() {
    if (context) SDL_GL_DeleteContext(context);
    if (probe) SDL_DestroyWindow(probe);
    context = nullptr;
    probe = nullptr;
    tried = false;
  }
};

shared_context& gl_context() {
  static shared_context c;
  return c;
}

std::uint64_t query_video_memory() {
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9048 /* total available memory, kB */, &kb);
    return static_cast<std::uint64_t>(kb) * 1024;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  if (w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* dpy = info.info.x11.display;
    if (epoxy_has_glx_extension(dpy, DefaultScreen(dpy), "GLX_MESA_query_renderer")) {
      unsigned int mb = 0;
      if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &mb)) return static_cast<std::uint64_t>(mb) << 20;
    }
  }
  return 0;
}

device_caps read_caps() {
  device_caps c;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  c.adapter_description = std::string(vendor ? vendor : "") + " " + (renderer ? renderer : "OpenGL");
  GLint v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  c.max_texture_width = c.max_texture_height = v;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &v);
  c.max_volume_extent = v;
  c.max_simultaneous_textures = 8;
  c.max_texture_blend_stages = 8;
  glGetIntegerv(GL_MAX_CLIP_DISTANCES, &v);
  c.max_user_clip_planes = v < 6 ? v : 6;
  c.max_active_lights = 8;
  c.max_vertex_blend_matrices = 4;
  c.max_vertex_blend_matrix_index = 255;
  c.max_vertex_index = 0xFFFFFFFF;
  GLfloat range[2] = {1, 1};
  glGetFloatv(GL_POINT_SIZE_RANGE, range);
  c.max_point_size = range[1];
  c.vertex_shader_major = c.pixel_shader_major = 3;
  c.fog_table = c.fog_vertex = c.fog_w = c.fog_z = true;
  c.bump_env_map = true;
  c.volume_map = true;
  c.texture_memory_bytes = query_video_memory();
  return c;
}

class gl_adapter final : public adapter {
 public:
  backend kind() const override { return backend::gl; }
  display_mode current_display_mode() override {
    display_mode m{1280, 1024, 60, format::x8r8g8b8};
    SDL_DisplayMode dm;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &dm) == 0) {
      m.width = dm.w;
      m.height = dm.h;
      m.refresh_rate = dm.refresh_rate;
    }
    return m;
  }
  bool multisample_supported(int samples, format, bool) override {
    if (samples <= 1) return true;
    if (!gl_context().ensure()) return false;
    make_probe_current();
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    return max_samples >= samples;
  }
  bool texture_format_supported(format, format) override { return gl_context().ensure(); }
  bool depth_format_supported(format, format) override { return gl_context().ensure(); }
  std::string description() override {
    if (!gl_context().ensure()) return "OpenGL";
    make_probe_current();
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r ? r : "OpenGL";
  }
  std::uint64_t video_memory_bytes() override {
    if (!gl_context().ensure()) return 0;
    make_probe_current();
    return query_video_memory();
  }
  result create_device(const present_params& params, std::uint32_t behavior, std::unique_ptr<device>& out) override {
    if (!gl_context().ensure()) return not_available;
    SDL_Window* w = platform::sdl_window(params.device_window);
    if (!w) return invalid_call;
    if (SDL_GL_MakeCurrent(w, gl_context().context) != 0) return not_available;
    auto d = std::make_unique<gl_device>(params, behavior, gl_context().context, read_caps());
    if (d->back_buffer_framebuffer() == 0) return out_of_video_memory;
    out = std::move(d);
    return ok;
  }

 private:
  void make_probe_current() {
    if (!SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(gl_context().probe, gl_context().context);
  }
};

std::uint32_t pack_argb(const std::uint8_t* rgba) {
  return (static_cast<std::uint32_t>(rgba[3]) << 24) | (static_cast<std::uint32_t>(rgba[0]) << 16) |
         (static_cast<std::uint32_t>(rgba[1]) << 8) | rgba[2];
}

}  // namespace

std::unique_ptr<adapter> make_gl_adapter() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  return std::make_unique<gl_adapter>();
}

gl_device::gl_device(const present_params& params, std::uint32_t behavior, SDL_GLContext context,
                     const device_caps& caps)
    : device(backend::gl, params, behavior), context_(context) {
  caps_ = caps;
  create_back_buffer();
}

gl_device::~gl_device() {
  make_current();
  destroy_back_buffer();
}

void gl_device::make_current() {
  SDL_Window* w = platform::sdl_window(params_.device_window);
  // Once the device window is gone (at shut-down) the hidden window still carries the context.
  if (!w) w = gl_context().probe;
  if (w) SDL_GL_MakeCurrent(w, context_);
}

bool gl_device::create_back_buffer() {
  width_ = params_.back_buffer_width;
  height_ = params_.back_buffer_height;
  if (width_ <= 0 || height_ <= 0) platform::client_size(params_.device_window, width_, height_);
  if (width_ <= 0) width_ = 1;
  if (height_ <= 0) height_ = 1;
  samples_ = params_.multisample > 1 ? params_.multisample : 0;
  GLenum depth_format = params_.depth_format == format::d16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;

  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenRenderbuffers(1, &color_rb_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_rb_);
  if (samples_)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width_, height_);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb_);
  if (params_.auto_depth_stencil) {
    glGenRenderbuffers(1, &depth_rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
    if (samples_)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, depth_format, width_, height_);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, depth_format, width_, height_);
    GLenum attach = depth_format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, depth_rb_);
  }
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete && samples_) {
    glGenFramebuffers(1, &resolve_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo_);
    glGenRenderbuffers(1, &resolve_rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolve_rb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolve_rb_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (!complete) {
    destroy_back_buffer();
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
  return true;
}

void gl_device::destroy_back_buffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (resolve_fbo_) glDeleteFramebuffers(1, &resolve_fbo_);
  if (color_rb_) glDeleteRenderbuffers(1, &color_rb_);
  if (depth_rb_) glDeleteRenderbuffers(1, &depth_rb_);
  if (resolve_rb_) glDeleteRenderbuffers(1, &resolve_rb_);
  fbo_ = resolve_fbo_ = color_rb_ = depth_rb_ = resolve_rb_ = 0;
}

result gl_device::reset(const present_params& params) {
  make_current();
  destroy_back_buffer();
  params_ = params;
  make_current();
  reset_states();
  return create_back_buffer() ? ok : out_of_video_memory;
}

result gl_device::begin_scene() {
  make_current();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return fbo_ ? ok : invalid_call;
}

result gl_device::end_scene() { return ok; }

result gl_device::clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) {
  if (!fbo_) return invalid_call;
  GLbitfield mask = 0;
  if (flags & clear_target) {
    glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                 ((argb >> 24) & 255) / 255.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & clear_zbuffer) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & clear_stencil) {
    glClearStencil(static_cast<GLint>(stencil));
    glStencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  glDisable(GL_SCISSOR_TEST);
  glClear(mask);
  return ok;
}

void gl_device::resolve() {
  if (!resolve_fbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

result gl_device::present(platform::wnd target) {
  if (!fbo_) return invalid_call;
  platform::wnd wnd = target ? target : params_.device_window;
  SDL_Window* w = platform::sdl_window(wnd);
  if (!w) return invalid_call;
  make_current();
  resolve();
  if (SDL_GL_MakeCurrent(w, context_) != 0) return device_lost;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_ ? resolve_fbo_ : fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Our targets hold the top row first; the window's row 0 is its bottom, so flip.
  glBlitFramebuffer(0, 0, width_, height_, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, dw == width_ && dh == height_ ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SetSwapInterval(wnd == params_.device_window && params_.vsync ? 1 : 0);
  SDL_GL_SwapWindow(w);
  make_current();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return ok;
}

result gl_device::read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) {
  if (!fbo_) return invalid_call;
  make_current();
  resolve();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_ ? resolve_fbo_ : fbo_);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  argb.resize(static_cast<std::size_t>(width_) * height_);
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = pack_argb(&rgba[i * 4]);
  width = width_;
  height = height_;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return ok;
}

void release_gl_context() { gl_context().release(); }

}  // namespace gfx
