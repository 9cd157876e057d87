// The message box: questions, messages, text entry and choices of files or folders, asked by an
// owner window through gui_window::message_box and answered once. The state lives in the overlay
// object (g_draw_2d.msgbox_*), 256-byte texts each; the owner reads it on event 9.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "world/scene_proxie.h"
#include "world/scene_proxie_pictures.h"

namespace {

constexpr int question_picture = 177, exclamation_picture = 178;
// The right edge of a message beside its picture, which starts at 0.3 (both widen by h): the text
// wraps short of it instead of running under it.
constexpr float beside_picture = 0.28f;

void label(gui_window& w, float x1, float y1, float x2, float y2) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_label);
  r->set_text(g_draw_2d.msgbox_text);
  r->word_wrap = true;
}

void button(gui_window& w, float x1, float y1, float x2, float y2, const char* caption) {
  w.add_rect(x1, y1, x2, y2, kind_wide_picture_button)->set_text(caption);
}

void picture(gui_window& w, float x1, float y1, float x2, float y2, int id) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_picture);
  r->outlined = false;
  // Black is the transparent colour of both pictures.
  g_draw_2d.load_resource_texture(id, r->picture, 1);
}

gui_window* list_of(gui_window& w) { return w.find_child(style_list); }

void build(gui_window& w) {
  draw_2d& d = g_draw_2d;
  const int kind = d.msgbox_kind;
  const float L = static_cast<float>(file_util::longest_line(d.msgbox_text, sizeof d.msgbox_text));
  // A line longer than 35 characters widens the box by 0.01 a character on each side.
  const float h = std::max(0.0f, 0.01f * L - 0.35f);
  auto frame = [&](float x1, float y1, float x2, float y2) {
    w.set_frame(x1, y1, x2, y2, style_fixed_dialog);
    if (gui_rect* bg = w.find_rect(kind_background)) bg->fill[3] = 255;
    w.set_title(d.msgbox_title);
  };
  w.clear();
  w.open = true;
  switch (kind) {
    case 0:
    case 1:
      frame(-(0.52f + h), -0.25f, 0.52f + h, 0.31f);
      label(w, -0.49f - h, -0.04f, beside_picture + h, 0.18f);
      if (kind == 0) {
        button(w, 0.07f + h, -0.2f, 0.49f + h, -0.08f, "No");
        button(w, -0.49f - h, -0.2f, -0.07f - h, -0.08f, "Yes");
      } else {
        button(w, -0.2f, -0.2f, 0.2f, -0.08f, "OK");
      }
      picture(w, 0.3f + h, -0.04f, 0.49f + h, 0.18f, kind == 0 ? question_picture : exclamation_picture);
      break;
    case 2: {
      frame(-0.52f, -0.25f, 0.52f, 0.31f);
      label(w, -0.49f, 0.1f, 0.49f, 0.18f);
      button(w, 0.07f, -0.2f, 0.49f, -0.08f, "Cancel");
      button(w, -0.49f, -0.2f, -0.07f, -0.08f, "Accept");
      w.add_rect(-0.49f, -0.03f, 0.49f, 0.07f, kind_edit_field)->set_text(d.msgbox_reply);
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
      const bool wide = kind == 4 || kind == 6;
      const float e = wide ? 0.59f : 0.49f;
      frame(-(e + 0.03f), -0.75f, e + 0.03f, 0.83f);
      label(w, -e, 0.6f, e, 0.7f);
      button(w, 0.07f, -0.7f, e, -0.58f, "Cancel");
      button(w, -e, -0.7f, -0.07f, -0.58f, "Accept");
      w.add_child();
      gui_window* list = w.last_child();
      list->set_frame(-e, -0.52f, kind == 5 ? -0.07f : e, 0.55f, style_list);
      // The names come only from inside the program folder (the toolkit refuses any other).
      if (kind == 6)
        list->add_folder_names(d.msgbox_reply);
      else
        list->add_file_names(d.msgbox_reply, kind != 4, nullptr);
      list->sort_list();
      if (kind == 5) {
        w.add_rect(0, 0, 0.45f, 0.55f, kind_picture);
        gui_rect* heading = w.add_rect(0, 0.47f, 0.45f, 0.55f, kind_heading);
        heading->set_text("Object Name");
        heading->fill[3] = 127;
        // The pattern's folder part: the chosen name is previewed from there.
        if (char* star = std::strchr(d.msgbox_reply, '*')) *star = 0;
      }
      break;
    }
    case 7: {
      frame(-(0.52f + h), -0.3f, 0.52f + h, 0.31f);
      label(w, -0.49f - h, 0.04f, beside_picture + h, 0.18f);
      button(w, 0.07f + h, -0.27f, 0.49f + h, -0.15f, "No");
      button(w, -0.49f - h, -0.27f, -0.07f - h, -0.15f, "Yes");
      picture(w, 0.3f + h, -0.04f, 0.49f + h, 0.18f, question_picture);
      gui_rect* box = w.add_rect(-0.49f, -0.1f, -0.1f, 0, kind_check_box);
      box->set_text(d.msgbox_reply);
      box->text_left = true;
      box->text_centred = false;
      box->checked = d.msgbox_checked;
      break;
    }
    default:
      frame(-(0.62f + h), -0.23f, 0.62f + h, 0.31f);
      label(w, -0.59f - h, -0.2f, beside_picture + h, 0.1f);
      picture(w, 0.3f + h, -0.04f, 0.59f + h, 0.18f, exclamation_picture);
      break;
  }
}

// Closes the box, then tells its owner (once) that the state holds the answer.
void answer(gui_window& w, int result) {
  draw_2d& d = g_draw_2d;
  d.msgbox_result = result;
  w.open = false;
  w.end_text_entry();
  if (gui_window* owner = d.msgbox_owner; owner && owner->callback) owner->send(gui_event::message_box_answer);
}

void accept(gui_window& w) {
  draw_2d& d = g_draw_2d;
  const int kind = d.msgbox_kind;
  if (kind == 2) {
    // The field holds up to 2047 characters, the answer 255: the rest is cut.
    const gui_rect* field = w.find_rect(kind_edit_field);
    std::snprintf(d.msgbox_reply, sizeof d.msgbox_reply, "%s", field && field->text ? field->text : "");
    answer(w, 1);
    return;
  }
  const gui_window* list = list_of(w);
  if (!list || list->selected_list_index() < 0) {
    answer(w, 0);
    return;
  }
  std::snprintf(d.msgbox_reply, sizeof d.msgbox_reply, "%s", list->selected_list_text());
  d.msgbox_file = list->selected_list_file();
  answer(w, 1);
}

void yes(gui_window& w) {
  draw_2d& d = g_draw_2d;
  if (d.msgbox_kind == 7)
    if (const gui_rect* box = w.find_rect(kind_check_box)) d.msgbox_checked = box->checked;
  answer(w, 1);
}

void released(gui_window& w) {
  const int kind = g_draw_2d.msgbox_kind;
  const gui_rect* r = w.current();
  if (!r || r->kind != kind_wide_picture_button) return;
  const bool listed = kind >= 3 && kind <= 6;
  if ((kind == 0 || kind == 7) && w.current_text_is("Yes"))
    yes(w);
  else if ((kind == 0 || kind == 7) && w.current_text_is("No"))
    answer(w, 0);
  else if (kind == 1 && w.current_text_is("OK"))
    answer(w, 1);
  else if ((kind == 2 || listed) && w.current_text_is("Cancel"))
    answer(w, 0);
  else if ((kind == 2 || listed) && w.current_text_is("Accept"))
    accept(w);
}

void entered(gui_window& w) {
  const int kind = g_draw_2d.msgbox_kind;
  if (kind >= 2 && kind <= 6)
    accept(w);
  else if (kind == 7)
    yes(w);
  else
    answer(w, 1);
}

// Kind 5: the chosen line's file shown beside the list, or heard.
void preview(gui_window& w) {
  draw_2d& d = g_draw_2d;
  const gui_window* list = list_of(w);
  gui_rect* pic = w.find_rect(kind_picture);
  if (!list || !pic || w.current_child_window() != list) return;
  // The folder part and the chosen name, held to what the texts hold.
  std::string p = std::string(d.msgbox_reply) + list->selected_list_text();
  if (p.size() > sizeof d.msgbox_reply - 1) p.resize(sizeof d.msgbox_reply - 1);
  if (gui_rect* heading = w.find_rect(kind_heading)) heading->set_text(platform::shown_path(p).c_str());
  pic->picture.reset();
  scene_proxie& world = g_scene_proxie;
  world.play_sound_file("");
  if (p.find(".x") != std::string::npos)
    model_pictures::render_model_thumbnail(p, pic->picture, 1);
  else if (p.find(".wav") != std::string::npos)
    world.play_sound_file(p);
  else
    g_app.load_texture(p, pic->picture, 0, false);
}

}  // namespace

void message_box_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open:
    case gui_event::reshown: build(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::confirm: entered(*w); break;
    case gui_event::child_released:
      if (g_draw_2d.msgbox_kind == 5) preview(*w);
      break;
    default: break;
  }
}
