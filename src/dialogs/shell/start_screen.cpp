// The start screen, the root's callback while no situation runs: a seascape with two boats
// crossing it (their horns sound once as they pass), five buttons, the news panel and, while the
// pointer is on Resume, the picture of the position Resume goes back to.
#include "dialogs/shell/start_screen.h"

#include <algorithm>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/sound_manager.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

constexpr int background_picture = 276, logo_picture = 468, boat_a_picture = 472, boat_b_picture = 475;
constexpr int button_pictures[5] = {497, 403, 402, 499, 405};
constexpr const char* button_captions[5] = {"   Situations", "   Settings", "   Help", "   Resume", "   Exit"};
constexpr const char* last_position_picture = "situations\\# Last Position.jpg";
constexpr const char* start_music = "music\\ocean_waves.mp3";
// What is read of the news page, and how many of its lines are kept.
constexpr std::size_t news_bytes = 5000;
constexpr int news_lines = 25;
constexpr float boat_speed = 0.03f;  // units a second
constexpr int click_sound = 4, beep_sound = 7;

gui_rect* picture(gui_window& w, float x1, float y1, float x2, float y2, int id) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_picture);
  r->outlined = false;
  g_draw_2d.load_resource_texture(id, r->picture, 0);
  return r;
}

void release_horns(start_screen_state& s) {
  for (sound_buffer** h : {&s.horn_a, &s.horn_b}) {
    if (*h) (*h)->release();
    *h = nullptr;
  }
}

void show_news(gui_window& root, bool shown) {
  if (gui_rect* r = root.rect_at(start_screen().news)) r->visible = shown;
}

// Asks for the news page unless a fetch is in flight (its answer will do). Without an address
// the panel stays hidden, said once.
void request_news(gui_window& root) {
  start_screen_state& s = start_screen();
  if (s.news_fetch.pending()) return;
  scene_proxie& w = g_scene_proxie;
  const std::string address = w.read_environment ? w.read_environment("QUELMAR_NEWS_URL") : std::string();
  if (address.empty()) {
    if (!s.news_address_missing_said) {
      g_app.log_message("No news: QUELMAR_NEWS_URL is not set");
      s.news_address_missing_said = true;
    }
    show_news(root, false);
    return;
  }
  s.news_address = address;
  s.news_fetch.start(g_file_util.fetch_url_text_job(address, news_bytes, news_lines));
}

void take_news(gui_window& root, const platform::background_task::answer& answer) {
  gui_rect* r = root.rect_at(start_screen().news);
  if (!r || r->kind != kind_text_area) return;
  if (!answer || answer->empty()) {
    g_app.log_message("No news: the page %.200s could not be read", start_screen().news_address.c_str());
    r->visible = false;
    return;
  }
  r->set_text(answer->c_str());
  r->visible = g_app.check_the_news;
}

void build(gui_window& root) {
  start_screen_state& s = start_screen();
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  root.clear();
  root.open = true;
  g_app.in_menu = true;
  root.set_frame(-W, -H, W, H, style_panel);
  picture(root, -W, -H, W, H, background_picture);
  picture(root, 0.4f * W, 0.65f * H, 0.9f * W, 0.9f * H, logo_picture);
  gui_rect* a = picture(root, -0.15f * W, 0, 0.15f * W, 0.3f * H, boat_a_picture);
  a->follows_offset = true;
  a->offset_x = -W;
  s.boat_a = root.rect_count;
  gui_rect* b = picture(root, -0.2f * W, 0, 0.2f * W, 0.25f * H, boat_b_picture);
  b->follows_offset = true;
  b->offset_x = W;
  s.boat_b = root.rect_count;
  s.horn_played = false;

  char version[96];
  std::snprintf(version, sizeof version, "%s - %s", g_app.title.c_str(), g_app.version.c_str());
  gui_rect* label = root.add_rect(W - 1, H - 0.18f, W - 0.1f, H - 0.1f, kind_label);
  label->set_text(version);
  label->set_text_color(255, 255, 255, 255);

  for (int i = 0; i < 5; ++i) {
    const float top = 0.7f * H - 0.24f * H * static_cast<float>(i);
    gui_rect* r = root.add_rect(-0.9f * W, top - 0.18f * H, -0.65f * W, top, kind_push_button);
    r->set_text(button_captions[i]);
    r->text_left = r->font_large = r->untinted = true;
    r->text_centred = false;
    r->fill[3] = 128;
    g_draw_2d.load_resource_texture(button_pictures[i], r->picture, 0);
    s.buttons[i] = root.rect_count;
  }

  const float x2 = 0.95f * W, x1 = x2 - 2.5f;
  gui_rect* news = root.add_rect(x1, -0.2f * H, x2, 0.6f * H, kind_text_area);
  news->font_bold = true;
  news->set_fill_color(0, 128, 255, 32);
  news->outlined = true;
  news->visible = false;
  s.news = root.rect_count;
  gui_rect* box = root.add_rect(x2 - 0.6f, -0.95f * H, x2 - 0.05f, 0.1f - 0.95f * H, kind_check_box);
  box->set_text("Check the news");
  box->font_bold = true;
  // Over the sea's dark blue.
  box->set_text_color(255, 255, 255, 255);
  box->checked = g_app.check_the_news;
  s.news_box = root.rect_count;

  gui_rect* last = root.add_rect(x1, -0.2f * H, x2, 0.6f * H, kind_picture);
  // Its fill is its fade: the picture is drawn in white with that alpha.
  last->untinted = false;
  last->filled = false;
  last->set_fill_color(255, 255, 255, 0);
  last->visible = false;
  if (platform::path_exists(last_position_picture)) g_draw_2d.reload_texture(last_position_picture, last->picture);
  s.last_picture = root.rect_count;
  s.picture_alpha = 0;

  if (g_app.check_the_news) request_news(root);

  if (g_sound_manager.sound_on && g_sound_manager.ready) {
    release_horns(s);
    for (auto [file, horn] : {std::pair{"sounds\\horn2.wav", &s.horn_a}, std::pair{"sounds\\horn3.wav", &s.horn_b}})
      if (g_sound_manager.load_wave(file, *horn)) g_sound_manager.set_volume(*horn, g_sound_manager.volume_sounds);
  }
  g_scene_proxie.play_music_file(start_music, true);
  root.wants_tick = true;
}

void released(gui_window& root) {
  start_screen_state& s = start_screen();
  const int r = root.current_rect;
  scene_proxie& w = g_scene_proxie;
  const gui_window_procs& p = g_gui.procs;
  if (r == s.buttons[button_resume]) {
    resume_from_start_screen();
    return;
  }
  const gui_window_proc windows[5] = {p.select_situation, p.video_graphics, p.keys_and_controls, nullptr, p.quit};
  for (int i = 0; i < 5; ++i) {
    if (r != s.buttons[i] || !windows[i]) continue;
    w.stop_music();
    w.play_scene_sound(click_sound, 0);
    root.open_child(windows[i], 0);
    return;
  }
  if (r == s.news) {
    w.stop_music();
    w.play_scene_sound(beep_sound, 0);
    open_web_page(s.news_address);
  } else if (r == s.news_box) {
    w.stop_music();
    const gui_rect* box = root.rect_at(r);
    g_app.check_the_news = box && box->checked;
    if (g_app.check_the_news)
      request_news(root);
    else
      show_news(root, false);
  }
}

void tick(gui_window& root) {
  start_screen_state& s = start_screen();
  const float W = g_draw_2d.screen_scale_x;
  const float dt = g_scene_proxie.frame_seconds.load(std::memory_order_relaxed);
  gui_rect* a = root.rect_at(s.boat_a);
  gui_rect* b = root.rect_at(s.boat_b);
  if (a && b) {
    // The boats meet: one horn, the two in turn, until one of them wraps round.
    if (!s.horn_played && b->offset_x - a->offset_x < 2) {
      sound_buffer* horn = s.horn_b_next ? s.horn_b : s.horn_a;
      g_sound_manager.restart_sound(horn);
      s.horn_b_next = !s.horn_b_next;
      s.horn_played = true;
    }
    a->offset_x += boat_speed * dt;
    if (a->offset_x > 1.25f * W) {
      a->offset_x = -1.25f * W;
      s.horn_played = false;
    }
    b->offset_x -= boat_speed * dt;
    if (b->offset_x < -1.25f * W) {
      b->offset_x = 1.25f * W;
      s.horn_played = false;
    }
  }
  // The last position's picture fades in where the news is while the pointer is on Resume.
  if (root.hovered_rect && root.hovered_rect == s.buttons[button_resume])
    s.picture_alpha = std::min(s.picture_alpha + 128 * dt, 255.0f);
  else
    s.picture_alpha = std::max(s.picture_alpha - 256 * dt, 0.0f);
  if (gui_rect* p = root.rect_at(s.last_picture)) {
    p->fill[3] = static_cast<int>(s.picture_alpha);
    // Without a picture of the last position there is nothing to fade in, not even its outline.
    p->visible = s.picture_alpha > 0 && p->picture;
  }
  platform::background_task::answer answer;
  if (s.news_fetch.take(answer)) take_news(root, answer);
}

}  // namespace

// Without a last position Resume does nothing: a situation is started from "Situations".
bool resume_from_start_screen() {
  if (!platform::path_exists(scene::last_position_file)) return false;
  scene_proxie& w = g_scene_proxie;
  w.stop_music();
  w.play_scene_sound(click_sound, 0);
  g_draw_2d.g_gui_request = 1;
  g_app.in_menu = false;
  g_scene.resume_last_position();
  return true;
}

start_screen_state& start_screen() {
  static start_screen_state s;
  return s;
}

bool finish_news_fetch(gui_window& root) {
  platform::background_task::answer answer;
  if (!start_screen().news_fetch.wait(answer)) return false;
  take_news(root, answer);
  return true;
}

void main_menu_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::tick: tick(*w); break;
    case gui_event::close: {
      start_screen_state& s = start_screen();
      if (g_sound_manager.ready) release_horns(s);
      // A news page that comes after the screen went has nowhere to show.
      s.news_fetch.cancel();
      break;
    }
    default: break;
  }
}
