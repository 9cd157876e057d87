// Select Situation, Load Situation and Save situation, and the situation files they share with
// the editor.
#include "dialogs/situations/situation_windows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/speech.h"
#include "dialogs/maps/scenery_maps.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {
constexpr int click_sound = 4;
constexpr int backdrop_picture = 487, speak_picture = 343, decoration_picture = 468;
}  // namespace

// ---------------------------------------------------------------- the files

namespace situation_files {

namespace {
// The trailing backslash matters: names are appended directly, and the path is relative.
constexpr const char* folder = "situations\\";
constexpr const char* text_ending = ".txt";

// Compares byte by byte after folding case. The casts keep characters above 127 from reaching
// tolower as negative values, for which its behaviour is undefined.
bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}
}  // namespace

// Plain joining without any check, so the name must come from names() or have passed typed_name().
std::string text_path(const std::string& name) { return folder + name + text_ending; }
std::string picture_path(const std::string& name) { return folder + name + ".jpg"; }

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const platform::dir_entry& e : platform::list_matches("situations\\*.txt")) {
    // The four characters are the ".txt" ending. A file called just ".txt" would give an empty
    // name, which the windows take to mean that nothing is selected.
    if (e.directory || e.name.size() <= 4) continue;
    // Only the ending goes: "Harbour v1.2.txt" is the situation "Harbour v1.2".
    out.push_back(e.name.substr(0, e.name.size() - 4));
  }
  // Names that differ only in case compare equal here, and the stable sort leaves those in the
  // order the folder listing gave them.
  std::stable_sort(out.begin(), out.end(), less_ignoring_case);
  return out;
}

// For display only. Bytes that are not valid UTF-8 are passed through unchanged, and paths must be
// built from the original name, not from this text.
std::string shown(const std::string& name) {
  return platform::valid_utf8(name) ? platform::cp1252_from_utf8(name) : name;
}

std::string unwritten_text(const std::string& name, const std::string& why) {
  return "\"" + shown(name) + "\" could not be written" + (why.empty() ? "" : ": " + why);
}

// One failed test clears the flag, and the whole name is then refused rather than repaired. The
// length is measured on the typed Windows-1252 text, so the returned UTF-8 can be longer: 39
// accented letters come back as 78 bytes.
std::string typed_name(const std::string& typed) {
  bool allowed = !typed.empty() && typed.size() < static_cast<std::size_t>(situation::name_size) && typed != "." &&
                 typed != "..";
  for (char c : typed) {
    const auto u = static_cast<unsigned char>(c);
    // Tested as unsigned, so that accented letters, which are negative in a signed char, are not
    // mistaken for control characters.
    if (u < 32 || u == 127 || c == '\\' || c == '/' || c == ':' || c == '@') allowed = false;
  }
  if (!allowed) {
    g_app.log_message("\"%.60s\" cannot name a situation", typed.c_str());
    return {};
  }
  return platform::utf8_from_cp1252(typed);
}

void refuse_typed_name(gui_window& owner, const char* title) {
  owner.message_box(&owner, title,
                    "A situation name has 1 to 39 characters, without \\ / : @ or control characters", 1, 2,
                    nullptr);
}

// Either file of the pair makes a name taken. A picture left without its text therefore also stops
// a rename onto that name, and makes Save ask first.
bool exists(const std::string& name) {
  return platform::path_exists(text_path(name)) || platform::path_exists(picture_path(name));
}

// Moves the text first and the picture second. A situation without a picture is renamed by its
// text alone, and renaming one to its own name is refused because that name exists.
bool rename(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || exists(to)) return false;
  if (!platform::move_file_no_replace(text_path(from), text_path(to))) return false;
  if (platform::path_exists(picture_path(from)) &&
      !platform::move_file_no_replace(picture_path(from), picture_path(to))) {
    // The text goes back where it was, so that the pair stays together.
    if (!platform::move_file_no_replace(text_path(to), text_path(from)))
      g_app.log_message("Situation %s was renamed to %s without its picture", from.c_str(), to.c_str());
    return false;
  }
  return true;
}

// Returns false as well when the path does not resolve or the read fails, which is the normal case
// for a new name with no file yet.
bool is_protected(const std::string& name) {
  // The key is read from the settings part, above the "@" that starts the notes.
  const auto native = g_file_util.resolve(text_path(name));
  std::string text;
  if (!native || !read_file_bounded(*native, file_limits::settings, text)) return false;
  const std::size_t key = text.find("[protected]");
  // Without notes the second find gives npos, the largest value, so a key anywhere in the file
  // counts. With the key at 120 and the notes starting at 80, the word is only part of the notes
  // and protects nothing.
  return key != std::string::npos && key < text.find("\n@");
}

// The text goes last because names() finds situations by it: if only the picture has gone, the
// situation is still listed and can be deleted again.
void remove(const std::string& name) {
  g_file_util.delete_file(picture_path(name));
  g_file_util.delete_file(text_path(name));
}

// Fills the vector and the list from the same sequence, so that line i of the list is names[i].
// selected() and select() rely on this, so lines must not be added or removed in any other way.
void name_list::fill(gui_window* list) {
  names = situation_files::names();
  if (!list) return;
  list->clear_list();
  for (const std::string& n : names) list->add_list_line(shown(n).c_str());
}

// Returns the stored file name, not the line's text, because shown() may have converted the
// latter. The range check also covers an index of -1 and a vector shorter than the list.
std::string name_list::selected(const gui_window* list) const {
  const int i = list ? list->selected_list_index() : -1;
  return i >= 0 && i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : std::string();
}

// The match is exact, byte for byte, although the sorting ignores case.
bool name_list::select(gui_window* list, const std::string& name) const {
  const auto it = std::find(names.begin(), names.end(), name);
  if (!list || it == names.end()) return false;
  list->select_list_line(static_cast<int>(it - names.begin()));
  return true;
}

}  // namespace situation_files

namespace situation_controls {

namespace {
// A slot can still hold a pointer to something the window has since dropped, so the pointer counts
// only while index_of finds it there. The cast is not checked: T must be the type that was stored
// in slot i.
template <class T>
T* live(const gui_window* w, int i) {
  T* p = static_cast<T*>(w->slots[static_cast<std::size_t>(i)]);
  return p && w->index_of(p) ? p : nullptr;
}
}  // namespace

gui_window* live_child(const gui_window* w, int i) { return live<gui_window>(w, i); }
gui_rect* live_rect(const gui_window* w, int i) { return live<gui_rect>(w, i); }

// Building comes before filling because the fill functions find their controls through the slots
// that the build functions set. A result of true tells the window procedure that the event is
// dealt with.
bool opened_or_reshown(gui_window* w, int event, void (*build)(gui_window*), void (*fill)(gui_window*)) {
  switch (event) {
    case gui_event::open:
      build(w);
      fill(w);
      return true;
    case gui_event::reshown: fill(w); return true;
    default: return false;
  }
}

void begin_full_screen(gui_window& w) {
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  w.clear();
  w.open = true;
  // Cleared together with the contents, so that no slot keeps pointing at a control of the
  // previous build.
  w.slots.fill(nullptr);
  g_app.in_menu = true;
  w.set_frame(-W, -H, W, H, style_panel);
  w.add_rect(-W, -H, W, H, kind_gradient_panel)->pressable = false;
}

void click() { g_scene_proxie.play_scene_sound(click_sound, 0); }

// The caption is more than a label: the release handlers recognise a button by comparing its text,
// so a caption changed here must be changed there too. A picture of 0 leaves the button without
// one, as for "Delete".
gui_rect* picture_button(gui_window& w, float x1, float y1, float x2, float y2, const char* caption, int picture,
                         int mode) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_push_button);
  r->set_text(caption);
  if (picture) g_draw_2d.load_resource_texture(picture, r->picture, mode);
  return r;
}

gui_rect* white_label(gui_window& w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_label);
  r->set_text(text);
  r->set_text_color(255, 255, 255, 255);
  return r;
}

gui_rect* text_area(gui_window& w, float x1, float y1, float x2, float y2, int kind) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind);
  g_draw_2d.load_resource_texture(backdrop_picture, r->picture, 0);
  r->set_text_color(0, 92, 128, 255);
  r->set_line_color(255, 255, 255, 255);
  r->outlined = true;
  r->filled = false;
  r->word_wrap = true;
  r->text_left = true;
  r->text_centred = false;
  return r;
}

gui_window* list_window(gui_window& w, float x1, float y1, float x2, float y2) {
  w.add_child();
  // last_child() is the new window only until another child is added, so it is fetched at once.
  gui_window* list = w.last_child();
  list->line_height_factor = 1.5f;
  list->set_frame(x1, y1, x2, y2, style_list);
  if (gui_rect* area = list->find_rect(kind_list_area)) g_draw_2d.load_resource_texture(backdrop_picture, area->picture, 0);
  return list;
}

// With its empty caption this button cannot be recognised by text. The window has to keep it in a
// slot and compare pointers.
gui_rect* speak_button(gui_window& w, float x1, float y1, float x2, float y2) {
  return picture_button(w, x1, y1, x2, y2, "", speak_picture, 3);
}

gui_rect* decoration(gui_window& w, float x1, float y1, float x2, float y2) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_picture);
  r->pressable = false;
  g_draw_2d.load_resource_texture(decoration_picture, r->picture, 0);
  return r;
}

// Each test runs only if those before it passed, and any failure clears the picture, so the image
// of the previously selected situation does not stay beside the new name.
void show_picture(gui_rect* r, const std::string& name) {
  if (!r) return;
  const std::string path = situation_files::picture_path(name);
  if (name.empty() || !platform::path_exists(path) || platform::is_directory(path) ||
      !g_draw_2d.reload_texture(path.c_str(), r->picture))
    r->picture.reset();
}

// A missing rect or text counts as empty, and on equal lengths the first is spoken. A description
// of 8 characters beside a summary of 30 has the summary read out.
void speak_longer(const gui_rect* a, const gui_rect* b) {
  const char* ta = a && a->text ? a->text : "";
  const char* tb = b && b->text ? b->text : "";
  g_speech.speak(std::strlen(ta) >= std::strlen(tb) ? ta : tb);
}

void start_situation(const char* path) {
  g_draw_2d.g_gui_request = 1;
  g_app.in_menu = false;
  g_scene.apply_situation(path);
}

}  // namespace situation_controls

namespace {

using situation_files::name_list;
using namespace situation_controls;

constexpr int delete_sound = 7;
constexpr int close_picture = 494, edit_picture = 511, new_picture = 455, start_picture = 406;
// The tag handed over with the question. select_answer compares it with msgbox_tag, so that
// dismissing one of the notices, which carry 0, deletes nothing.
constexpr int option_delete = 3;
constexpr int notice_box = 1, yes_no_box = 0;

void selection_error(gui_window& w) {
  w.message_box(&w, "Selection Error", "No situation was selected", notice_box, 0, nullptr);
}

// ---------------------------------------------------------------- Select Situation

gui_rect* badged_button(gui_window& w, float x1, float y1, float x2, float y2, const char* caption, int badge) {
  gui_rect* r = picture_button(w, x1, y1, x2, y2, caption, 0, 0);
  // The badge at the left end, as large as the wide pictures of the other buttons have theirs:
  // stretched over the whole button it would stand under the caption.
  const float cx = x1 + 0.094f * (x2 - x1), cy = 0.5f * (y1 + y2), rx = 0.082f * (x2 - x1), ry = 0.15f * (y2 - y1);
  // For the New button, 0.25 W wide from -0.25 W, the centre is -0.2265 W and the half width
  // 0.0205 W. The badge thus spans -0.247 W to -0.206 W, and the caption keeps the rest.
  gui_rect* b = w.add_rect(cx - rx, cy - ry, cx + rx, cy + ry, kind_picture);
  b->pressable = false;
  b->outlined = false;
  g_draw_2d.load_resource_texture(badge, b->picture, 0);
  return r;
}

// Indexes into the window's slots, valid for this window only: slot 0 is the list here but the
// picture in the Save window.
enum select_slot : int { ss_list, ss_picture, ss_description, ss_summary, ss_map, ss_speak };
// Kept outside the window, so it must be refilled whenever the list is, or a line would stand for
// the wrong file.
name_list select_names;

// Lays everything out in fractions of the half width W and half height H, with the origin in the
// middle. Controls that are needed later go into slots; the other buttons are found by caption in
// select_released.
void select_build(gui_window* w) {
  begin_full_screen(*w);
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  picture_button(*w, -0.95f * W, -0.95f * H, -0.6f * W, -0.8f * H, "Close", close_picture, 0);
  picture_button(*w, -0.55f * W, -0.95f * H, -0.3f * W, -0.8f * H, "Edit", edit_picture, 0);
  badged_button(*w, -0.25f * W, -0.95f * H, 0, -0.8f * H, "New", new_picture);
  picture_button(*w, 0.05f * W, -0.95f * H, 0.3f * W, -0.8f * H, "Start", start_picture, 0);
  white_label(*w, -0.95f * W, 0.85f * H, -0.65f * W, 0.95f * H, "Select Situation");
  w->slots[ss_list] = list_window(*w, -0.95f * W, 0.18f * H, -0.6f * W, 0.85f * H);
  picture_button(*w, -0.95f * W, 0, -0.6f * W, 0.12f * H, "Delete", 0, 0);
  gui_rect* picture = w->add_rect(-0.55f * W, 0.18f * H, 0.1f * W, 0.85f * H, kind_picture);
  picture->pressable = false;
  w->slots[ss_picture] = picture;
  gui_rect* description = text_area(*w, -0.55f * W, -0.7f * H, 0.1f * W, 0.12f * H, kind_text_area);
  description->pressable = false;
  w->slots[ss_description] = description;
  // Both sides are measured in H, 0.075 by 0.1, so the button keeps its shape whatever the
  // proportions of the screen.
  w->slots[ss_speak] = speak_button(*w, 0.1f * W - 0.075f * H, -0.7f * H, 0.1f * W, -0.6f * H);
  gui_rect* summary = text_area(*w, -0.95f * W, -0.7f * H, -0.6f * W, -0.05f * H, kind_text_area);
  summary->pressable = false;
  w->slots[ss_summary] = summary;
  // The height of the map: 4/3 of its width of 0.8 W, but at most 1.8 H so that its lower edge
  // stays at or above -0.95 H. With H = 1, W = 1.333 gives 1.42, while W = 1.778 would give 1.90
  // and is held to 1.8.
  const float d = std::min(1.0667f * W, 1.8f * H);
  float* r = g_situation.map_rect;
  r[0] = 0.15f * W, r[1] = 0.85f * H - d, r[2] = 0.95f * W, r[3] = 0.85f * H;
  // The child is given no rectangle as an argument, so map_rect is filled before it is opened.
  w->open_child(scenery_select_map_window_proc, 0);
  w->slots[ss_map] = w->find_child_by_callback(scenery_select_map_window_proc);
  decoration(*w, 0.7f * W, 0.85f * H, 0.95f * W, 0.98f * H);
}

// Shows the selected situation and also reads it into the global g_situation, so merely picking a
// line replaces that record. The read comes before the summary is made from the record and before
// the map is told to show itself again.
void select_show(gui_window* w) {
  const std::string name = select_names.selected(slot<gui_window>(w, ss_list));
  if (name.empty()) return;
  const std::string path = situation_files::text_path(name);
  show_picture(slot<gui_rect>(w, ss_picture), name);
  if (gui_rect* d = slot<gui_rect>(w, ss_description)) d->load_text_file(path.c_str(), true);
  situation& s = g_situation;
  s.read(path.c_str());
  if (gui_rect* summary = slot<gui_rect>(w, ss_summary)) summary->set_text(s.summary_text().c_str());
  if (gui_window* map = slot<gui_window>(w, ss_map)) map->send(gui_event::reshown);
}

// Also runs after a deletion. Refilling loses the selection, so the first line is selected and its
// details are shown explicitly.
void select_reshown(gui_window* w) {
  gui_window* list = slot<gui_window>(w, ss_list);
  select_names.fill(list);
  if (list) list->select_list_line(0);
  select_show(w);
}

void select_released(gui_window* w) {
  const std::string name = select_names.selected(slot<gui_window>(w, ss_list));
  if (w->current_text_is("Close")) {
    click();
    w->close();
  } else if (w->current_text_is("Start")) {
    click();
    if (name.empty()) return selection_error(*w);
    start_situation(situation_files::text_path(name).c_str());
  } else if (w->current_text_is("Edit")) {
    click();
    if (name.empty()) return selection_error(*w);
    // The name is not handed on with the request; select_show has already read the selected file
    // into g_situation.
    g_draw_2d.g_gui_request = 53;
    w->close();
  } else if (w->current() && w->current() == slot<gui_rect>(w, ss_speak)) {
    // The condition tests current() for null first, because slot() can give null too and two nulls
    // would compare equal.
    speak_longer(slot<gui_rect>(w, ss_description), slot<gui_rect>(w, ss_summary));
  } else if (w->current_text_is("Delete")) {
    click();
    if (name.empty()) return selection_error(*w);
    char text[128];
    std::snprintf(text, sizeof text, "OK to delete %s", situation_files::shown(name).c_str());
    // This only asks. The files are removed in select_answer, when the answer arrives as a later
    // event.
    w->message_box(w, "Delete Situation", text, yes_no_box, option_delete, nullptr);
  } else if (w->current_text_is("New")) {
    click();
    situation& s = g_situation;
    if (situation_files::exists("New Situation")) {
      // An empty situation never takes the place of one the user made.
      w->message_box(w, "New Situation", "Situation New Situation exists already", notice_box, 0, nullptr);
      return;
    }
    // Overwrites the global record, so it comes after the check above: a refused New leaves the
    // selected situation in place.
    s.set_defaults();
    if (!s.write(situation_files::text_path("New Situation").c_str(), "New Empty Situation")) {
      w->message_box(w, "New Situation", "Situation New Situation could not be written", notice_box, 0, nullptr);
      return;
    }
    g_draw_2d.g_gui_request = 53;
    w->close();
  }
}

// Acts only on a yes (result 1) to the delete question. The name is taken from the list again,
// since nothing was kept while the box was open, and the list is refilled afterwards so that lines
// and names stay in step.
void select_answer(gui_window* w) {
  const draw_2d& d = g_draw_2d;
  if (d.msgbox_tag != option_delete || d.msgbox_result != 1) return;
  const std::string name = select_names.selected(slot<gui_window>(w, ss_list));
  if (name.empty()) return;
  situation_files::remove(name);
  g_scene_proxie.play_scene_sound(delete_sound, 0);
  select_reshown(w);
}

// ---------------------------------------------------------------- Load Situation

enum load_slot : int { ls_list, ls_text, ls_picture };
// Separate from select_names because each vector matches only the list it was filled with.
name_list load_names;

void load_build(gui_window* w) {
  w->clear();
  w->open = true;
  w->slots.fill(nullptr);
  w->set_frame(-1.05f, -1.25f, 0.9f, 1.2f, style_dialog);
  w->set_title("Load Situation");
  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(-0.95f, 0.15f, -0.4f, 0.97f, style_list);
  w->slots[ls_list] = list;
  w->add_rect(-0.95f, 0.97f, -0.4f, 1.05f, kind_heading)->set_text("Situation");
  w->add_child();
  gui_window* text = w->last_child();
  text->set_frame(-0.96f, -0.9f, 0.8f, -0.02f, style_text_window);
  // Rects are numbered from 1. The text areas belong to the window's style, so the loop has to
  // follow set_frame.
  for (int i = 1; i <= text->rect_count; ++i)
    if (gui_rect* r = text->rect_at(i); r && r->kind == kind_text_area) r->word_wrap = true;
  w->slots[ls_text] = text;
  w->add_rect(-0.96f, -0.02f, 0.8f, 0.1f, kind_heading)->set_text("Description");
  gui_rect* picture = w->add_rect(-0.32f, 0.15f, 0.8f, 1.05f, kind_picture);
  picture->pressable = false;
  w->slots[ls_picture] = picture;
  w->add_rect(0.1f, -1.15f, 0.8f, -0.98f, kind_wide_picture_button)->set_text("Load");
  w->add_rect(-0.96f, -1.15f, -0.3f, -0.98f, kind_wide_picture_button)->set_text("Cancel");
}

// Unlike select_show, this does not read the file into g_situation; it only presents the title,
// picture and description. Nothing is applied until "Load" is released.
void load_show(gui_window* w) {
  const std::string name = load_names.selected(slot<gui_window>(w, ls_list));
  if (name.empty()) return;
  const std::string title = "Load Situation - " + situation_files::shown(name);
  w->set_title(title.c_str());
  show_picture(slot<gui_rect>(w, ls_picture), name);
  if (gui_window* text = slot<gui_window>(w, ls_text)) {
    text->set_text("");
    text->load_text_file(situation_files::text_path(name).c_str(), true);
  }
}

void load_reshown(gui_window* w) {
  gui_window* list = slot<gui_window>(w, ls_list);
  load_names.fill(list);
  if (list) {
    list->select_list_line(0);
    w->set_current_child(list);
  }
  load_show(w);
}

// Cancel is handled before the selection is looked at, so it works with an empty folder too.
void load_released(gui_window* w) {
  if (w->current_text_is("Cancel")) {
    w->close();
    return;
  }
  const std::string name = load_names.selected(slot<gui_window>(w, ls_list));
  if (name.empty()) return selection_error(*w);
  if (w->current_text_is("Load")) {
    g_scene.apply_situation(situation_files::text_path(name).c_str());
    w->close();
  }
}

// ---------------------------------------------------------------- Save situation

enum save_slot : int { sv_picture, sv_name, sv_notes };

void save_build(gui_window* w) {
  w->clear();
  w->open = true;
  w->slots.fill(nullptr);
  w->set_frame(-0.8f, -1.25f, 0.8f, 1.2f, style_dialog);
  w->set_title("Save situation");
  gui_rect* picture = w->add_rect(-0.7f, -0.05f, 0.7f, 1.0f, kind_picture);
  picture->pressable = false;
  w->slots[sv_picture] = picture;
  w->add_rect(0.15f, -1.15f, 0.7f, -1.0f, kind_wide_picture_button)->set_text("Save");
  w->add_rect(-0.7f, -1.15f, -0.15f, -1.0f, kind_wide_picture_button)->set_text("Cancel");
  w->slots[sv_name] = w->add_rect(-0.25f, -0.25f, 0.7f, -0.15f, kind_edit_field);
  gui_rect* label = w->add_rect(-0.7f, -0.25f, -0.3f, -0.15f, kind_label);
  label->set_text("Situation name");
  label->text_left = true;
  label->text_centred = false;
  gui_rect* notes = w->add_rect(-0.7f, -0.93f, 0.7f, -0.35f, kind_edit_field);
  notes->word_wrap = notes->text_left = true;
  notes->text_centred = false;
  w->slots[sv_notes] = notes;
}

// The first free "Situation nnn" from 000, 256 when all are taken.
int free_situation_number() {
  char path[64];
  // With 000, 001 and 003 present the result is 2. Only the text file is looked for, and the
  // number is just a suggestion: save_released still checks the name. The folder and ending are
  // spelled out here and must agree with text_path().
  for (int n = 0; n < 256; ++n) {
    std::snprintf(path, sizeof path, "situations\\Situation %03d.txt", n);
    if (!platform::path_exists(path)) return n;
  }
  return 256;
}

// Proposes a name, notes and a fresh snapshot each time the window is opened or shown again,
// replacing what the fields held, and then pauses the simulation.
void save_reshown(gui_window* w) {
  char name[32];
  std::snprintf(name, sizeof name, "Situation %03d", free_situation_number());
  if (gui_rect* picture = slot<gui_rect>(w, sv_picture)) {
    int width = 0, height = 0;
    if (g_app.main_window) platform::client_size(g_app.main_window, width, height);
    // Without a usable client area the size of the back buffer serves instead.
    if (width <= 0 || height <= 0) {
      width = g_app.present_params.back_buffer_width;
      height = g_app.present_params.back_buffer_height;
    }
    // The snapshot is half size, 960 by 540 for 1920 by 1080. Sizes of 1 are excluded because
    // halving them gives 0. With no picture, save_write writes the text alone.
    if (g_app.device && width > 1 && height > 1)
      g_scene.render_snapshot(picture->picture, width / 2, height / 2, false);
    else
      picture->picture.reset();
  }
  if (gui_rect* field = slot<gui_rect>(w, sv_name)) field->set_text(name);
  const scene_proxie& world = g_scene_proxie;
  std::string notes = "Saved in the global scenery\n";
  if (world.scenery_loaded) notes = "Saved in the " + world.scenery_name + " scenery\n";
  if (gui_rect* field = slot<gui_rect>(w, sv_notes)) field->set_text(notes.c_str());
  // Each way out has to undo this: Cancel, a completed save and the close event all set it back to
  // false.
  g_app.paused = true;
}

// Leaves the window open and the simulation paused, so the user can try again or cancel.
void save_failed(gui_window& w, const std::string& name, const std::string& why) {
  const std::string text = situation_files::unwritten_text(name, why);
  w.message_box(&w, "Cannot Save Situation", text.c_str(), notice_box, 0, nullptr);
}

constexpr int option_replace = 4;

// The typed name; empty, after a box that says why, when it cannot be saved under it.
std::string save_name(gui_window* w) {
  // Must come before the fields are read, so that text still in the edit buffer counts. save_write
  // relies on it for the notes, as both its callers go through here first.
  gui_window::commit_edit_buffer();
  const gui_rect* field = slot<gui_rect>(w, sv_name);
  const std::string name = situation_files::typed_name(field && field->text ? field->text : "");
  if (name.empty()) {
    situation_files::refuse_typed_name(*w, "Save Situation");
    return {};
  }
  if (situation_files::is_protected(name)) {
    const std::string text = "Situation is protected - " + situation_files::shown(name);
    w->message_box(w, "Cannot Save Situation", text.c_str(), notice_box, 0, nullptr);
    return {};
  }
  return name;
}

// Writes the text first and touches the picture only when that succeeded. The window closes and
// the pause ends only after everything needed has been written.
void save_write(gui_window* w, const std::string& name) {
  const gui_rect* notes = slot<gui_rect>(w, sv_notes);
  if (!g_scene.write_situation(situation_files::text_path(name), notes && notes->text ? notes->text : "", false))
    return save_failed(*w, name, g_scene.write_error);
  if (gui_rect* picture = slot<gui_rect>(w, sv_picture); picture && picture->picture) {
    std::vector<std::uint8_t> encoded;
    const bool made = gfx::encode_texture(*picture->picture, gfx::image_file::jpg, encoded) == gfx::ok;
    if (!made || !platform::write_whole_file(situation_files::picture_path(name),
                                             std::string(encoded.begin(), encoded.end()))) {
      // The system's last error applies only if the encoding worked and the write failed. It is
      // fetched before logging, so that nothing else can be written in between.
      const std::string why = made ? platform::last_write_error() : "the picture could not be made";
      g_app.log_message("Picture %s could not be written: %s", situation_files::picture_path(name).c_str(), why.c_str());
      return save_failed(*w, name, why);
    }
  }
  w->close();
  g_app.paused = false;
}

void save_released(gui_window* w) {
  if (w->current_text_is("Cancel")) {
    w->close();
    g_app.paused = false;
    return;
  }
  if (!w->current_text_is("Save")) return;
  const std::string name = save_name(w);
  if (name.empty()) return;
  // An existing name needs a yes first, so this release ends here and save_answered carries on. A
  // free name is written straight away.
  if (situation_files::exists(name)) {
    const std::string text = "Situation " + situation_files::shown(name) + " exists - replace it?";
    w->message_box(w, "Save Situation", text.c_str(), yes_no_box, option_replace, nullptr);
    return;
  }
  save_write(w, name);
}

// The name is read from the field and checked again, protection included, because it was not kept
// while the question was open. Whether it exists is not asked twice: the yes has settled that.
void save_answered(gui_window* w) {
  const draw_2d& d = g_draw_2d;
  if (d.msgbox_tag != option_replace || d.msgbox_result != 1) return;
  if (const std::string name = save_name(w); !name.empty()) save_write(w, name);
}

}  // namespace

// Opening and showing again are handled by the shared helper; the other events go to one handler
// each. A release inside a child matters only when that child is the list, since it may have
// changed the selection.
void select_situation_window_proc(gui_window* w, int event) {
  if (!w || opened_or_reshown(w, event, select_build, select_reshown)) return;
  switch (event) {
    case gui_event::child_released:
      if (w->current_child_window() && w->current_child_window() == slot<gui_window>(w, ss_list)) select_show(w);
      break;
    case gui_event::released: select_released(w); break;
    case gui_event::message_box_answer: select_answer(w); break;
    default: break;
  }
}

// Has no case for message box answers, because the only box this window opens is a notice.
void load_situation_window_proc(gui_window* w, int event) {
  if (!w || opened_or_reshown(w, event, load_build, load_reshown)) return;
  switch (event) {
    case gui_event::child_released:
      if (w->current_child_window() && w->current_child_window() == slot<gui_window>(w, ls_list)) load_show(w);
      break;
    case gui_event::released: load_released(w); break;
    default: break;
  }
}

void save_situation_window_proc(gui_window* w, int event) {
  if (!w || opened_or_reshown(w, event, save_build, save_reshown)) return;
  switch (event) {
    case gui_event::released: save_released(w); break;
    case gui_event::message_box_answer: save_answered(w); break;
    // Covers closing by other means than the window's own buttons, which would otherwise leave the
    // simulation paused.
    case gui_event::close: g_app.paused = false; break;
    default: break;
  }
}
