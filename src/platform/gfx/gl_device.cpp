/*
 * Runs the adapter and the device on OpenGL, with one context that is moved from window to window.
 * The adapter makes that context on a hidden window when first asked something, and creating a
 * device moves it to the device window, reads the capabilities and builds the back buffer. Drawing
 * and clearing go into framebuffer objects that hold the top row first; presenting flips the
 * picture into a window. A frame may also be queued, and is then shown before anything draws over
 * it. Releasing the context raises a generation number, so that features read from the old one are
 * read again.
 */
#include "platform/gfx/gl_device.h"

#include "platform/gfx/gl_internal.h"
#include "platform/resources.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

// One GL context for the whole program, made on a hidden window so the adapter can answer
// questions before the device exists; every window of the program shares it.
struct shared_context {
  SDL_Window* probe = nullptr;
  SDL_GLContext context = nullptr;
  // Remembers a failed attempt, so later calls to ensure() return false at once instead of making
  // another window. release() permits a new try.
  bool tried = false;
  // Starts at 1 while features_generation starts at 0, so the first call of context_features()
  // finds a difference and reads the driver.
  std::uint64_t generation = 1;
  gl::features features;
  std::uint64_t features_generation = 0;

  bool ensure() {
    if (context) return true;
    if (tried) return false;
    tried = true;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    probe = SDL_CreateWindow("gl", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    context = SDL_GL_CreateContext(probe);
    // The probe goes too when the context fails, so a probe window exists only together with a
    // context.
    if (!context) {
      SDL_DestroyWindow(probe);
      probe = nullptr;
      return false;
    }
    return true;
  }
  // Deletes the context before the window it was made on. The generation rises only when there was
  // a context, and the cleared fields let ensure() start afresh.
  void release() {
    if (context) {
      SDL_GL_DeleteContext(context);
      ++generation;
    }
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

// Total local video memory in bytes; 0 when the driver does not say.
// A /proc/meminfo value ("MemTotal", "MemAvailable") in bytes; 0 when it cannot be read.
std::uint64_t system_memory(const char* key) {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[128];
  char name[64];
  unsigned long long kb = 0, value = 0;
  // The scan takes the text before the colon, at most 63 characters to fit `name`, and then the
  // number. The whole name is compared, so "MemTotal" does not match a longer key. A line
  // "MemTotal: 1000 kB" returns 1024000.
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "%63[^:]: %llu kB", name, &value) == 2 && std::strcmp(name, key) == 0) {
      kb = value;
      break;
    }
  std::fclose(f);
  return static_cast<std::uint64_t>(kb) * 1024;
}

// Asks the NVIDIA extension first, then the Mesa renderer query, which needs an X11 window, and
// last falls back to the system's total. The context must be current, since both the extension
// checks and the queries read it.
std::uint64_t query_video_memory() {
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9048 /* total available memory, kB */, &kb);
    return static_cast<std::uint64_t>(kb) * 1024;
  }
  SDL_SysWMinfo info;
  // SDL reads this version to know which layout of the structure the caller was built with, so it
  // has to be set before SDL_GetWindowWMInfo.
  SDL_VERSION(&info.version);
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  if (w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* dpy = info.info.x11.display;
    if (epoxy_has_glx_extension(dpy, DefaultScreen(dpy), "GLX_MESA_query_renderer")) {
      unsigned int mb = 0;
      // A zero answer counts as no answer and goes on to the fallback. The value is in megabytes,
      // so 2048 shifted by 20 becomes 2147483648 bytes.
      if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &mb) && mb)
        return static_cast<std::uint64_t>(mb) << 20;
    }
  }
  // A renderer that cannot say (a context the GLX query does not reach, as the system sometimes
  // gives under load) is taken to share the system's memory, as a software renderer does.
  return system_memory("MemTotal");
}

// False also stands for "could not ask", for instance off X11 or without the Mesa extension.
// query_texture_memory() then reports the total and does not look at the system's free memory.
bool unified_memory() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* dpy = info.info.x11.display;
  if (!epoxy_has_glx_extension(dpy, DefaultScreen(dpy), "GLX_MESA_query_renderer")) return false;
  unsigned int unified = 0;
  return glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_UNIFIED_MEMORY_ARCHITECTURE_MESA, &unified) && unified;
}

// Memory free for textures now, in bytes: what the driver reports as available, or for a
// renderer that shares the system's memory, what the system has available (at most the total).
std::uint64_t query_texture_memory() {
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9049 /* current available memory, kB */, &kb);
    return static_cast<std::uint64_t>(kb) * 1024;
  }
  if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    // The query writes four integers, so the array needs room for all four even though only the
    // first, the total free in the pool, is used.
    GLint free_kb[4] = {};
    glGetIntegerv(0x87FC /* texture free memory, kB */, free_kb);
    return static_cast<std::uint64_t>(free_kb[0]) * 1024;
  }
  std::uint64_t total = query_video_memory();
  if (unified_memory()) {
    // A failed read comes back as 0 and must not be taken for "no memory left", so the total is
    // returned in that case.
    std::uint64_t available = system_memory("MemAvailable");
    if (available && available < total) return available;
  }
  return total;
}

// GLSL version of the context as major x 100 + minor (330 for "3.30").
int glsl_version() {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
  int major = 0, minor = 0;
  // Vendor text after the two numbers is ignored. A missing or unreadable string gives 0, which
  // read_caps() takes as too old for shaders.
  if (!v || std::sscanf(v, "%d.%d", &major, &minor) != 2) return 0;
  return major * 100 + minor;
}

// Whether the context can make a 2D texture of this format (the context must be current).
bool texture_format_usable(format f) {
  gl::format_info info = gl::format_for(f);
  if (info.internal == 0) return false;
  // Errors left by earlier calls are dropped first, so that the one checked after the query below
  // belongs to that query.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_internalformat_query2")) {
    GLint supported = GL_FALSE;
    glGetInternalformativ(GL_TEXTURE_2D, info.internal, GL_INTERNALFORMAT_SUPPORTED, 1, &supported);
    // Only an answer without an error is trusted; otherwise the older tests below decide.
    if (glGetError() == GL_NO_ERROR) return supported == GL_TRUE;
  }
  // These formats skip the proxy test. A compressed one depends on the S3TC extension, and an
  // uncompressed one that is decoded is accepted at once.
  if (info.compressed || info.decode) return !info.compressed || gl::context_features().s3tc;
  // The proxy texture answers without making anything: width 0 means the format is refused.
  glTexImage2D(GL_PROXY_TEXTURE_2D, 0, static_cast<GLint>(info.internal), 64, 64, 0, info.pixel_format,
               info.pixel_type, nullptr);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  // The proxy call may itself raise an error for a refused format; it is removed here so that
  // later error checks do not see it.
  while (glGetError() != GL_NO_ERROR) {
  }
  return width == 64;
}

// Whether a frame buffer of a colour target with this depth format is complete: the back
// buffer the device draws into is such a frame buffer.
bool depth_format_usable(format f) {
  GLenum internal = 0;
  switch (f) {
    case format::d16: internal = GL_DEPTH_COMPONENT16; break;
    case format::d24x8: internal = GL_DEPTH_COMPONENT24; break;
    case format::d24s8: internal = GL_DEPTH24_STENCIL8; break;
    case format::d32: internal = GL_DEPTH_COMPONENT32; break;
    default: return false;  // no GL form (D24X4S4, D15S1 ...)
  }
  // The check may run while a device is using its own framebuffer, so that binding is saved here
  // and put back before returning. The renderbuffer binding is not kept: it ends as 0.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint fbo = 0, rb[2] = {};
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(2, rb);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, internal, 16, 16);
  // Only the packed format has stencil bits. A depth-only format on the combined attachment point
  // would make the framebuffer incomplete and look unsupported.
  GLenum attach = f == format::d24s8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, rb[1]);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(2, rb);
  glDeleteFramebuffers(1, &fbo);
  while (glGetError() != GL_NO_ERROR) {
  }
  return complete;
}

// Whether a colour target can hold this many samples.
bool samples_usable(int samples) {
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  if (max_samples < samples) return false;
  if (epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_internalformat_query")) {
    GLint count = 0;
    glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &count);
    // The count is checked before it sizes the vector. With a list of 8, 4 and 2, a request for 3
    // passes because of the 4, and one for 16 fails. Without a usable count, having passed the
    // GL_MAX_SAMPLES test is enough.
    if (count > 0 && count < 64) {
      std::vector<GLint> counts(static_cast<std::size_t>(count));
      glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, count, counts.data());
      // The driver lists the counts it offers; a request rounds up to one of them.
      for (GLint c : counts)
        if (c >= samples) return true;
      return false;
    }
  }
  return true;
}

// Needs a current context: everything but the fixed limits comes from GL queries.
device_caps read_caps() {
  device_caps c;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  c.adapter_description = std::string(vendor ? vendor : "") + " " + (renderer ? renderer : "OpenGL");
  GLint v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  c.max_texture_width = c.max_texture_height = v;
  // A failing glGet leaves its variable untouched, so `v` is set back to 0 before each query;
  // otherwise the previous limit would be reported as this one.
  v = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &v);
  c.max_volume_extent = v;
  c.volume_map = v > 0;
  v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &v);
  // Capped at 8 however many units the driver has: 32 units are reported as 8, while a driver with
  // 4 still gives 4.
  c.max_simultaneous_textures = c.max_texture_blend_stages = std::min(v, 8);
  v = 0;
  glGetIntegerv(GL_MAX_CLIP_DISTANCES, &v);
  c.max_user_clip_planes = v < max_clip_planes ? v : max_clip_planes;
  c.max_active_lights = max_active_lights;
  c.max_vertex_blend_matrices = 4;
  c.max_vertex_blend_matrix_index = 255;
  c.max_vertex_index = 0xFFFFFFFF;  // 32-bit indices are core GL
  // Starting from 1 keeps a point size of 1 if the query writes nothing. Only the upper end of the
  // range is used, cut to 256.
  GLfloat range[2] = {1, 1};
  glGetFloatv(GL_POINT_SIZE_RANGE, range);
  c.max_point_size = range[1];
  if (c.max_point_size > 256.0f) c.max_point_size = 256.0f;
  // Programs, the fixed-function emulation with its per-pixel and per-vertex fog, and the
  // effects are GLSL 3.30: the shader model 3 of the program's effects needs that language.
  const bool glsl = glsl_version() >= 330;
  c.vertex_shader_major = c.pixel_shader_major = glsl ? 3 : 0;
  c.fog_table = c.fog_vertex = c.fog_w = c.fog_z = glsl;
  // Bump mapping reads the signed two-channel format.
  c.bump_env_map = glsl && texture_format_usable(format::v8u8);
  // A pixel's sample coverage (gl_SampleMaskIn) is read through this extension.
  c.full_pixels_only = glsl && epoxy_has_gl_extension("GL_ARB_gpu_shader5");
  c.texture_memory_bytes = query_texture_memory();
  return c;
}

// Each question that needs GL first calls ensure() and then make_probe_current(), because the
// helper functions above work on whatever context is current. When no context can be made, the
// answer is a plain "no", 0 or a generic name.
class gl_adapter final : public adapter {
 public:
  backend kind() const override { return backend::gl; }
  display_mode current_display_mode() override {
    // These values stand when SDL's video part is not running or cannot tell the mode. The pixel
    // format is the same in either case, as SDL's own is not looked at.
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
    // One sample or fewer means no multisampling, which needs no context to answer.
    if (samples <= 1) return true;
    if (!gl_context().ensure()) return false;
    make_probe_current();
    return samples_usable(samples);
  }
  bool texture_format_supported(format texture_format, format) override {
    if (!gl_context().ensure()) return false;
    make_probe_current();
    return texture_format_usable(texture_format);
  }
  bool depth_format_supported(format depth_format, format) override {
    if (!gl_context().ensure()) return false;
    make_probe_current();
    return depth_format_usable(depth_format);
  }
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
    // The context has to be current on the device window before the next line, since both
    // read_caps() and the device's constructor make GL calls.
    if (SDL_GL_MakeCurrent(w, gl_context().context) != 0) return not_available;
    auto d = std::make_unique<gl_device>(params, behavior, gl_context().context, read_caps());
    // A constructor cannot return a failure, so a missing back buffer framebuffer is the sign of
    // one. `out` is set only on success; otherwise the half-made device is destroyed here.
    if (d->back_buffer_framebuffer() == 0) return out_of_video_memory;
    out = std::move(d);
    return ok;
  }

 private:
  void make_probe_current() {
    // A context that is already current stays on its window, so asking the adapter something
    // between two draws of a device does not move the context away to the probe.
    if (!SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(gl_context().probe, gl_context().context);
  }
};

// Turns GL's byte order red, green, blue, alpha into one number with alpha on top: the bytes 11 22
// 33 FF (hex) become 0xFF112233.
std::uint32_t pack_argb(const std::uint8_t* rgba) {
  return (static_cast<std::uint32_t>(rgba[3]) << 24) | (static_cast<std::uint32_t>(rgba[0]) << 16) |
         (static_cast<std::uint32_t>(rgba[1]) << 8) | rgba[2];
}

}  // namespace

namespace gl {

// Does not make a context: before ensure() or after release() the result is false. If the context
// is current on some window it stays there; the probe is used only when it is not current at all.
bool make_context_current() {
  shared_context& c = gl_context();
  if (!c.context) return false;
  if (SDL_GL_GetCurrentContext() == c.context) return true;
  return c.probe && SDL_GL_MakeCurrent(c.probe, c.context) == 0;
}

std::uint64_t context_generation() { return gl_context().generation; }

const features& context_features() {
  shared_context& c = gl_context();
  // The driver is asked once for each generation. If the context cannot be made current, the last
  // known values are returned and the next call tries again.
  if (c.features_generation != c.generation && make_context_current()) {
    // Starts from the defaults, so nothing found in an earlier context stays set.
    c.features = features{};
    c.features.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    c.features.anisotropic = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                             epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    c.features.mirror_clamp = epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge") ||
                              epoxy_has_gl_extension("GL_EXT_texture_mirror_clamp");
    // The limit exists only with the extension; asking without it would raise a GL error.
    if (c.features.anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &c.features.max_anisotropy);
    c.features_generation = c.generation;
  }
  return c.features;
}

}  // namespace gl

// Makes no context yet. That waits for the first question that needs one, so a non-null adapter
// does not prove that GL works.
std::unique_ptr<adapter> make_gl_adapter() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  return std::make_unique<gl_adapter>();
}


// Expects the context to be current. When the back buffer cannot be made, fbo_ stays 0 and the
// other objects are still created, so the destructor has the same work to do either way.
gl_device::gl_device(const present_params& params, std::uint32_t behavior, SDL_GLContext context,
                     const device_caps& caps)
    : device(backend::gl, params, behavior), context_(context) {
  caps_ = caps;
  fixed_vertex_text_ = platform::resource_text("shaders/fixed_function.vert");
  fixed_pixel_text_ = platform::resource_text("shaders/fixed_function.frag");
  if (create_back_buffer()) make_back_buffer_surfaces(width_, height_, params_.depth_format, params_.auto_depth_stencil);
  reset_states();
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &stream_vbo_);
  glGenBuffers(1, &stream_ibo_);
  glGenBuffers(1, &bone_ubo_);
  glBindBuffer(GL_UNIFORM_BUFFER, bone_ubo_);
  // Each matrix takes 64 bytes, 16 floats of 4. The null pointer reserves the storage without
  // filling it.
  glBufferData(GL_UNIFORM_BUFFER, world_matrix_count * 64, nullptr, GL_DYNAMIC_DRAW);
  glGenSamplers(sampler_count, samplers_);
  glGenFramebuffers(1, &target_fbo_);
  // Without this GL ignores the point size that a vertex program writes and uses one fixed size.
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Sprite coordinates start at the top row, which is the lowest in GL's upside-down targets.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  // Flat values come from the first vertex of a primitive; GL's default is the last.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glFrontFace(GL_CCW);
}

gl_device::~gl_device() {
  // The deletes go to whatever context is current, so the device's own must be made current before
  // any of them.
  make_current();
  for (auto& p : programs_) glDeleteProgram(p.second->name);
  programs_.clear();
  for (auto& s : fixed_shaders_) glDeleteShader(s.second.object);
  for (auto& d : private_depths_) glDeleteRenderbuffers(1, &d.second);
  glDeleteSamplers(sampler_count, samplers_);
  glDeleteBuffers(1, &stream_vbo_);
  glDeleteBuffers(1, &stream_ibo_);
  glDeleteBuffers(1, &bone_ubo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteFramebuffers(1, &target_fbo_);
  destroy_back_buffer();
}

void gl_device::make_current() {
  SDL_Window* w = platform::sdl_window(params_.device_window);
  // Once the device window is gone (at shut-down) the hidden window still carries the context.
  if (!w) w = gl_context().probe;
  if (w) SDL_GL_MakeCurrent(w, context_);
}

bool gl_device::create_back_buffer() {
  // The remembered attachments may include the old colour or depth buffer by name, and GL can hand
  // out the same name again. Forgetting them forces bind_targets() to attach afresh.
  attached_valid_ = false;
  width_ = params_.back_buffer_width;
  height_ = params_.back_buffer_height;
  if (width_ <= 0 || height_ <= 0) platform::client_size(params_.device_window, width_, height_);
  // A storage size of 0 would leave the framebuffer incomplete, so an empty client area still gets
  // one pixel.
  if (width_ <= 0) width_ = 1;
  if (height_ <= 0) height_ = 1;
  // 0 means no multisampling, so that samples_ can be tested as a flag. A request for 1 also
  // becomes 0.
  samples_ = params_.multisample > 1 ? params_.multisample : 0;
  // Every depth format other than d16 is stored as 24 bits with 8 of stencil, which also decides
  // the attachment point below.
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
  // A multisampled buffer cannot be read or scaled directly, so it gets a single-sample partner of
  // the same size for resolve() to copy into.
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
    // Releases whatever was made before the failure. The zeroed fbo_ is what the other methods
    // test to see that there is no back buffer.
    destroy_back_buffer();
    return false;
  }
  // The resolve framebuffer may be the one bound at this point; drawing has to go to the main one.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
  return true;
}

void gl_device::destroy_back_buffer() {
  attached_valid_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (resolve_fbo_) glDeleteFramebuffers(1, &resolve_fbo_);
  if (color_rb_) glDeleteRenderbuffers(1, &color_rb_);
  if (depth_rb_) glDeleteRenderbuffers(1, &depth_rb_);
  if (resolve_rb_) glDeleteRenderbuffers(1, &resolve_rb_);
  // With the names at 0 a second call deletes nothing, and a later create_back_buffer() without
  // multisampling or depth does not leave old names behind.
  fbo_ = resolve_fbo_ = color_rb_ = depth_rb_ = resolve_rb_ = 0;
}

result gl_device::do_reset() {
  // A queued frame still lives in the back buffer that is about to be destroyed, so it has to be
  // shown first.
  show_queued();
  make_current();
  destroy_back_buffer();
  make_current();
  bool made = create_back_buffer();
  // Surfaces are made even after a failure, with size 1 by 1, so the device does not keep the ones
  // that describe the old buffer.
  make_back_buffer_surfaces(made ? width_ : 1, made ? height_ : 1, params_.depth_format, params_.auto_depth_stencil);
  return made ? ok : out_of_video_memory;
}

result gl_device::do_begin_scene() {
  // The new scene would draw over the waiting frame. After a failed reset fbo_ is 0 and the scene
  // is refused.
  show_queued();
  make_current();
  return fbo_ ? ok : invalid_call;
}

// Keeps one depth buffer for each size and gives it to every target of that size, so its contents
// are shared between them. They stay until the device is destroyed.
unsigned gl_device::private_depth(int width, int height) {
  auto key = std::make_pair(width, height);
  auto it = private_depths_.find(key);
  if (it != private_depths_.end()) return it->second;
  unsigned rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  private_depths_[key] = rb;
  return rb;
}

// Binds the framebuffer of the current render targets and depth surface; false when GL cannot
// draw into that combination.
bool gl_device::bind_targets() {
  show_queued();  // before anything draws over the frame it shows
  const surface_ptr& rt0 = render_targets_[0];
  if (!rt0) return false;
  // The back buffer alone, with its own depth or none, already has a finished framebuffer. Its
  // depth stays attached even when no depth surface is set; target_has_depth_ records that case.
  bool simple = rt0 == back_buffer_ && (!depth_stencil_ || depth_stencil_ == auto_depth_) && !render_targets_[1] &&
                !render_targets_[2] && !render_targets_[3];
  target_width_ = rt0->width();
  target_height_ = rt0->height();
  target_has_depth_ = depth_stencil_ != nullptr;
  if (simple) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return fbo_ != 0;
  }
  // What each attachment point gets: kind (0 none, 1 renderbuffer, 2 texture), texture serial,
  // GL name, face target (or 1 for a depth-stencil renderbuffer), level.
  enum : std::uint64_t { none = 0, renderbuffer = 1, texture_image = 2 };
  // Five numbers for each colour slot, then five for depth in the last slot; slot 2 starts at
  // index 10. Unset slots stay all 0, so two combinations can be compared as whole arrays.
  std::array<std::uint64_t, 5 * (max_render_targets + 1)> wanted{};
  auto put = [&](int slot, std::uint64_t kind, std::uint64_t serial, GLuint name, std::uint64_t target, int level) {
    const auto at = static_cast<std::size_t>(5 * slot);
    wanted[at] = kind;
    wanted[at + 1] = serial;
    wanted[at + 2] = name;
    wanted[at + 3] = target;
    wanted[at + 4] = static_cast<std::uint64_t>(level);
  };
  for (int i = 0; i < max_render_targets; ++i) {
    const surface* s = render_targets_[i].get();
    if (!s) continue;
    if (s->what() == surface::kind::back_buffer) {
      put(i, renderbuffer, 0, color_rb_, 0, 0);
    } else {
      auto* t = static_cast<gl::gl_texture*>(s->storage().get());
      // GL numbers the six cube faces in a row from positive X, so adding the face number gives
      // its target: face 3 is negative Y.
      GLenum target = t->type() == texture_type::cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->face() : GL_TEXTURE_2D;
      // The serial is stored beside the name because GL may give a deleted texture's name to a new
      // one, and the two would otherwise compare as equal.
      put(i, texture_image, t->serial(), t->name(), target, s->level());
    }
  }
  if (const surface* ds = depth_stencil_.get()) {
    if (ds->what() == surface::kind::auto_depth) {
      // The back buffer's depth serves only targets it can be paired with in GL (same sample
      // count, large enough); others get a depth buffer of their own.
      bool fits = samples_ == 0 && width_ >= target_width_ && height_ >= target_height_ && depth_rb_;
      GLuint rb = fits ? depth_rb_ : private_depth(target_width_, target_height_);
      // A private depth buffer always has stencil bits, so only the back buffer's own d16 depth
      // goes on the depth-only point.
      bool stencil = !fits || params_.depth_format != format::d16;
      put(max_render_targets, renderbuffer, 0, rb, stencil ? 1 : 0, 0);
    } else {
      auto* t = static_cast<gl::gl_texture*>(ds->storage().get());
      bool stencil = gl::format_for(t->fmt()).internal == GL_DEPTH24_STENCIL8;
      put(max_render_targets, texture_image, t->serial(), t->name(), stencil ? 1 : 0, 0);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
  // Compared after binding, as the framebuffer must be bound in both cases. An unchanged
  // combination skips the attaching and the completeness check.
  if (attached_valid_ && wanted == attached_) return attached_complete_;

  GLenum buffers[max_render_targets];
  for (int i = 0; i < max_render_targets; ++i) {
    GLenum attach = GL_COLOR_ATTACHMENT0 + i;
    const auto at = static_cast<std::size_t>(5 * i);
    buffers[i] = wanted[at] != none ? attach : GL_NONE;
    // An empty slot takes the second branch with name 0, which detaches what an earlier
    // combination left there.
    if (wanted[at] == texture_image)
      glFramebufferTexture2D(GL_FRAMEBUFFER, attach, static_cast<GLenum>(wanted[at + 3]),
                             static_cast<GLuint>(wanted[at + 2]), static_cast<GLint>(wanted[at + 4]));
    else
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, static_cast<GLuint>(wanted[at + 2]));
  }
  // Both points are emptied first. If the last combination had a depth-stencil buffer and this one
  // has depth only, the old stencil would otherwise stay attached.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  const auto d = static_cast<std::size_t>(5 * max_render_targets);
  const GLenum depth_point = wanted[d + 3] ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  if (wanted[d] == renderbuffer)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth_point, GL_RENDERBUFFER, static_cast<GLuint>(wanted[d + 2]));
  else if (wanted[d] == texture_image)
    glFramebufferTexture2D(GL_FRAMEBUFFER, depth_point, GL_TEXTURE_2D, static_cast<GLuint>(wanted[d + 2]), 0);
  // The list of draw buffers belongs to the framebuffer object, so it is set only when the
  // attachments change.
  glDrawBuffers(max_render_targets, buffers);
  attached_ = wanted;
  attached_valid_ = true;
  // A refusal is remembered too, so asking for the same combination again fails without another
  // check.
  attached_complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  return attached_complete_;
}

// The GPU now holds newer pixels than the memory copies of the targeted texture levels.
void gl_device::mark_targets_drawn() {
  // Only these two kinds are backed by a gl_texture; the back buffer has no such storage, and the
  // cast would not hold for it.
  for (const auto& s : render_targets_)
    if (s && (s->what() == surface::kind::texture_level || s->what() == surface::kind::stand_alone))
      static_cast<gl::gl_texture*>(s->storage().get())->gpu_wrote(s->face(), s->level());
}

result gl_device::do_clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) {
  if (!gl::make_context_current() || !bind_targets()) return invalid_call;
  GLbitfield mask = 0;
  if (flags & clear_target) {
    // Splits the colour into parts from 0 to 1: 0x80FF0000 gives red 1, green and blue 0, and
    // alpha 128/255, about 0.5.
    glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                 ((argb >> 24) & 255) / 255.0f);
    // GL clears obey the write masks, so a mask left by the last draw would keep part of the
    // buffer from being cleared. The same holds for the depth and stencil masks below.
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
    // From now on the stencil bits may hold something other than 0, so a clear of depth alone must
    // leave them as they are when the format has stencil.
    if (stencil != 0) stencil_used_ = true;
  } else if ((flags & clear_zbuffer) && (!has_stencil(depth_stencil_->fmt()) || !stencil_used_)) {
    // Depth buffers of 24 bits are kept with 8 stencil bits whatever their format. Clearing the
    // depth alone makes a software renderer keep those bits sample by sample, several times
    // slower than filling whole words; bits that the format gives no meaning, or that still hold
    // nothing but 0, are filled with the depth.
    glClearStencil(0);
    glStencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // A clear covers the viewport only.
  glEnable(GL_SCISSOR_TEST);
  // The y needs no flip, because the targets hold their top row first.
  glScissor(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y), static_cast<GLsizei>(viewport_.width),
            static_cast<GLsizei>(viewport_.height));
  glClear(mask);
  if (flags & clear_target) mark_targets_drawn();
  // The clear has changed the write masks and the scissor, so the raster state last sent to GL no
  // longer holds.
  raster_dirty_ = true;
  return ok;
}

void gl_device::resolve() {
  if (!resolve_fbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_);
  // Both rectangles are the same size, as GL requires when it resolves samples. The read and draw
  // bindings stay changed, and the callers set them again.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void gl_device::do_submit() { glFlush(); }

result gl_device::present(platform::wnd target) {
  // A frame already waiting goes out first, which keeps the order. This one is then queued and
  // shown at once, through the same path; a null target means the device window.
  show_queued();
  queued_window_ = target ? target : params_.device_window;
  return show_queued();
}

result gl_device::queue_present() {
  // A frame that could not be shown is reported now, as present would have.
  if (result r = show_queued(); r != ok) return r;
  // Checked now, while the caller can still be told, as the copy into the window happens in a
  // later call.
  if (!fbo_ || !platform::sdl_window(params_.device_window)) return invalid_call;
  // The renderer finishes the frame while the caller goes on; the copy into the window reads
  // it, and so waits for it, only when it is shown.
  glFlush();
  queued_window_ = params_.device_window;
  return ok;
}

result gl_device::show_queued() {
  if (!queued_window_) return ok;
  const platform::wnd wnd = queued_window_;
  // Taken off the queue before drawing, so a frame that fails is dropped and not tried again by
  // each later call.
  queued_window_ = nullptr;
  // The window may have been closed since.
  result r = draw_into_window(wnd);
  if (r == ok) {
    // The swap interval applies to the window that is current, so it is set after
    // draw_into_window() has switched to it. Only the device window can wait for the display.
    SDL_GL_SetSwapInterval(wnd == params_.device_window && params_.vsync ? 1 : 0);
    SDL_GL_SwapWindow(platform::sdl_window(wnd));
  }
  // Runs after a failure too: the context may have moved to another window, and drawing must find
  // the device's window and framebuffer again.
  make_current();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  raster_dirty_ = true;
  return r;
}

result gl_device::draw_into_window(platform::wnd wnd) {
  if (!fbo_) return invalid_call;
  SDL_Window* w = platform::sdl_window(wnd);
  if (!w) return invalid_call;
  if (SDL_GL_MakeCurrent(w, context_) != 0) return device_lost;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  // A blit obeys the scissor test, which do_clear() leaves on with the viewport's rectangle; the
  // picture would be cut to it.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Our targets hold the top row first; the window's row 0 is its bottom, so flip.
  const bool same_size = dw == width_ && dh == height_;
  bool shown = false;
  if (resolve_fbo_ && same_size && direct_resolve_ != refused) {
    // Resolved and flipped in one blit: one pass over the picture instead of two. GL may refuse
    // a flipped resolve into the window's format; the first present finds out.
    if (direct_resolve_ == untried)
      while (glGetError() != GL_NO_ERROR) {
      }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The target's y runs from dh down to 0, so source row 0 lands on the window's top row.
    glBlitFramebuffer(0, 0, width_, height_, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The answer is kept for the life of the device object: once taken, later frames skip the
    // error check, and once refused, they go straight to the two steps below.
    if (direct_resolve_ == untried) direct_resolve_ = glGetError() == GL_NO_ERROR ? taken : refused;
    shown = direct_resolve_ == taken;
  }
  if (!shown) {
    // Samples are resolved first, then the single-sample picture is flipped and, if the sizes
    // differ, scaled. Without multisampling resolve() does nothing and fbo_ is read directly.
    resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_ ? resolve_fbo_ : fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);
  }
  return ok;
}

result gl_device::read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) {
  if (!fbo_) return invalid_call;
  make_current();
  resolve();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_ ? resolve_fbo_ : fbo_);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Row 0 of the target is the top of the picture, so the rows arrive in reading order and need no
  // flip.
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  argb.resize(static_cast<std::size_t>(width_) * height_);
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = pack_argb(&rgba[i * 4]);
  width = width_;
  height = height_;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return ok;
}

std::shared_ptr<texture> gl_device::make_texture(const texture_desc& desc) {
  return std::make_shared<gl::gl_texture>(desc);
}

std::shared_ptr<vertex_buffer> gl_device::make_vertex_buffer(std::uint32_t length, std::uint32_t usage,
                                                             std::uint32_t fvf, pool p) {
  return std::make_shared<gl::gl_vertex_buffer>(length, usage, fvf, p);
}

std::shared_ptr<index_buffer> gl_device::make_index_buffer(std::uint32_t length, std::uint32_t usage, format fmt,
                                                           pool p) {
  return std::make_shared<gl::gl_index_buffer>(length, usage, fmt, p);
}

result gl_device::make_shader(shader_stage stage, std::string_view glsl, shader_ptr& out, std::string& errors) {
  if (!gl::make_context_current()) return not_available;
  std::string source = gl::program_prologue(stage) + std::string(glsl);
  GLuint object = gl::compile(stage == shader_stage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, errors);
  if (!object) return shader_compile_failed;
  // The shader keeps the caller's text without the prologue. The serial rises only for a shader
  // that compiled, and the first one gets the value after the initial one.
  out = std::make_shared<gl::gl_shader>(stage, std::string(glsl), object, ++shader_serial_);
  return ok;
}

// Devices keep the context's handle and use it in their destructor, so they have to be destroyed
// before this call.
void release_gl_context() { gl_context().release(); }

}  // namespace gfx

namespace platform {

// Shows a picture centred on black without needing a device. A device may exist all the same, so
// the GL state changed here is read first and put back at the end, apart from the unpack
// alignment.
bool show_picture(wnd w, const std::uint32_t* argb, int width, int height) {
  SDL_Window* win = sdl_window(w);
  if (!win || !argb || width <= 0 || height <= 0) return false;
  gfx::shared_context& c = gfx::gl_context();
  if (!c.ensure()) return false;
  // Read after ensure(), which may have just made the probe current; it is the window to go back
  // to at the end.
  SDL_Window* previous = SDL_GL_GetCurrentWindow();
  if (SDL_GL_MakeCurrent(win, c.context) != 0) return false;
  GLint read_fb = 0, draw_fb = 0, bound_texture = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fb);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_texture);
  GLfloat clear_colour[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // On a little-endian machine a 0xAARRGGBB value lies in memory as blue, green, red, alpha, which
  // is the order GL_BGRA with bytes reads.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, argb);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int cw = 0, ch = 0;
  SDL_GL_GetDrawableSize(win, &cw, &ch);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // A 640 by 480 picture in an 800 by 600 window gets x0 = 80 and y0 = 60, and its rows go from
  // 540 down to 60. A picture larger than the window gets negative offsets and loses its edges
  // evenly.
  const int x0 = (cw - width) / 2, y0 = (ch - height) / 2;
  // The picture's top row is row 0 of the texture: flipped into GL's bottom-up window.
  glBlitFramebuffer(0, 0, width, height, x0, y0 + height, x0 + width, y0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  SDL_GL_SwapWindow(win);
  // Bindings belong to the context and not to the window, so they can be restored while `win` is
  // still current.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fb));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fb));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_texture));
  glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  // The window goes back last, after the temporary objects are deleted. If no window was current
  // before, the context stays on `win`.
  if (previous && previous != win) SDL_GL_MakeCurrent(previous, c.context);
  return true;
}

}  // namespace platform
