// Laying out and drawing a batch of 2000 glyphs with one overlay font: the layout alone on the
// record device, and layout plus drawing on the GL device (needs an X display).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "gui/d3d_font.h"

namespace {

// 2000 glyphs in words of five letters and a space (the spaces draw too).
std::string batch_text() {
  std::string s;
  while (s.size() < 2000) s += "Quelm ";
  s.resize(2000);
  return s;
}

void queue_batch(d3d_font& font, const std::string& text) {
  font.begin();
  font.queue_text_box(-1, -1, 1, 1, text.c_str(), text_flag::word_wrap, 0, 0.9f, 1, 1, 0xFFFFFFFF);
  font.end();
}

void text_batch_layout(benchmark::State& state) {
  gfx::record_config() = gfx::record_adapter_config{};
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = 640;
  p.back_buffer_height = 480;
  if (adapter->create_device(p, 0, g_app.device) != gfx::ok) {
    state.SkipWithError("no record device");
    return;
  }
  auto& log = dynamic_cast<gfx::record_log&>(*g_app.device);
  d3d_font font("NULL", 16, 0);
  font.create_texture(0.5f);
  const std::string text = batch_text();
  for (auto _ : state) {
    queue_batch(font, text);
    log.clear_log();
  }
  state.SetItemsProcessed(state.iterations() * 2000);
  g_app.device.reset();
}
BENCHMARK(text_batch_layout)->Unit(benchmark::kMicrosecond);

void text_batch_draw_gl(benchmark::State& state) {
  bench::gl_device gl(state, 640);
  if (!gl) return;
  g_app.device = std::move(gl.dev);
  gfx::device& d = *g_app.device;
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d3d_font font("NULL", 16, 0);
  font.create_texture(0.5f);
  const std::string text = batch_text();
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  for (auto _ : state) {
    d.begin_scene();
    d.clear(gfx::clear_target, 0xFF000000, 1, 0);
    queue_batch(font, text);
    d.end_scene();
    // Waits for the GPU to finish the frame.
    d.read_back_buffer(px, w, h);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
  font.release_texture();
  gl.dev = std::move(g_app.device);
}
BENCHMARK(text_batch_draw_gl)->Unit(benchmark::kMicrosecond);

}  // namespace
