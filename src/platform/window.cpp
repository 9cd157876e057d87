/*
 * Runs a message-driven window model on top of SDL, or on plain records alone with the null back
 * end. An SDL event goes through translate_event into the queue, peek_message takes it out again,
 * and dispatch_message calls the procedure the window got from its class. Posted messages join the
 * same queue, while send_message goes round it. One system_state holds the windows, classes, key
 * states and cursor; only its queue has a lock, so the rest belongs to one thread. init_windows
 * and a registered class must come before create_window, and shutdown_windows drops both.
 */
#include "platform/window.h"

#include <SDL.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "platform/gfx/gl_device.h"
#include "platform/resources.h"

namespace platform {

// The address of this record is the window's handle, so a record must stay where it is for as long
// as its window lives. With an SDL window the size and position queries ask SDL; the rectangle
// here answers them for the null back end.
struct window_record {
  std::string class_name;
  std::string title;
  std::uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // outer rectangle
  bool minimized = false;
  bool visible = false;
  window_proc proc = nullptr;
  SDL_Window* sdl = nullptr;
};

namespace {

// Nominal frame and caption sizes: SDL cannot tell the decoration sizes before a window is
// mapped, and the program's sizing arithmetic only needs them to be consistent.
constexpr int frame_x = 4, frame_y = 4, caption_y = 23;

// The procedure is copied into each window when it is created, so unregistering a class leaves its
// existing windows working.
struct window_class {
  window_proc proc = nullptr;
  int icon_id = 0;
};

// The state behind the functions below. queue is reached under queue_mutex, so that other threads
// can post; the other members are read and written without a lock.
struct system_state {
  window_backend backend = window_backend::null;
  bool started = false;
  std::map<std::string, window_class> classes;
  std::vector<std::unique_ptr<window_record>> windows;
  std::mutex queue_mutex;
  std::deque<message> queue;
  // Indexed by virtual key code, mouse buttons included. It follows the events translated so far,
  // not the keyboard as it is at this moment.
  bool keys[256] = {};
  // True from a fresh press of Alt until another key goes down, Alt is let go or the focus leaves;
  // it decides whether letting Alt go opens the menu.
  bool alt_alone = false;
  int cursor_x = 0, cursor_y = 0;
  bool cursor_visible = true;
  cursor_shape cursor = cursor_shape::arrow;
  SDL_Cursor* cursors[4] = {};
  std::string null_clipboard;
  // Any value but user answers message boxes without showing them.
  question_answer answer = question_answer::user;
  std::vector<std::string> questions;
  std::string question_error;
};

// Built at the first call, so it is ready even for a caller that runs while other statics are
// still being constructed.
system_state& state() {
  static system_state s;
  return s;
}

// The handle is only compared, not dereferenced, so a null handle or one whose window is gone can
// be passed and finds no record of its own.
window_record* find_record(wnd w) {
  for (auto& r : state().windows)
    if (r.get() == w) return r.get();
  return nullptr;
}

// Null when SDL no longer knows the window or it is not one of ours. A message made with that null
// handle is queued like others, and dispatch_message drops it.
wnd from_sdl_id(std::uint32_t id) {
  SDL_Window* sw = SDL_GetWindowFromID(id);
  if (!sw) return nullptr;
  for (auto& r : state().windows)
    if (r->sdl == sw) return r.get();
  return nullptr;
}

// Reads the resource "icon/<id>" as a BMP picture. The icon is only decoration: id 0, a missing
// resource or an unreadable picture leaves the window without it and reports nothing.
void apply_icon(window_record& r, int icon_id) {
  if (!r.sdl || icon_id == 0) return;
  auto bytes = find_resource("icon/" + std::to_string(icon_id));
  if (bytes.empty()) return;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes SDL close rw, on failure too, so it is not freed here.
  SDL_Surface* s = SDL_LoadBMP_RW(rw, 1);
  if (s) {
    SDL_SetWindowIcon(r.sdl, s);
    // SDL_SetWindowIcon has made its own copy of the picture by now.
    SDL_FreeSurface(s);
  }
}

// Built from the tracked keys instead of SDL's current state, so that the flags fit the event
// being translated even when later ones are already waiting.
std::uintptr_t mouse_flags() {
  auto& s = state();
  std::uintptr_t f = 0;
  if (s.keys[vk::lbutton]) f |= mouse_flag_left;
  if (s.keys[vk::rbutton]) f |= mouse_flag_right;
  if (s.keys[vk::mbutton]) f |= mouse_flag_middle;
  if (s.keys[vk::shift]) f |= mouse_flag_shift;
  if (s.keys[vk::control]) f |= mouse_flag_control;
  return f;
}

// The keys whose messages carry bit 24 in lparam. The bit separates keys that share a virtual key
// code: the right Ctrl from the left, or an arrow key from the keypad's arrow with NumLock off.
bool is_extended(int sdl_scancode) {
  switch (sdl_scancode) {
    case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT: case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_END: case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_APPLICATION: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_PRINTSCREEN:
      return true;
    default:
      return false;
  }
}

void push(std::vector<message>& out, wnd w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
  out.push_back(message{w, id, wp, lp});
}

// Windows-1252 code points 0x80..0x9F.
const std::uint16_t cp1252_high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, which covers code points up to 0xFFFF; the highest one in the
// Windows-1252 table is 0x2122. The euro sign 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes UTF-8; malformed bytes become U+FFFD (and set *malformed) and never read past the end.
std::vector<std::uint32_t> decode_utf8(const std::string& s, bool* malformed = nullptr) {
  std::vector<std::uint32_t> cps;
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 110 two bytes, 1110 three, 11110 four. A
    // continuation byte in the lead's place gives 0, and is treated like a sequence cut off by the
    // end of the text.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      cps.push_back(0xFFFD);
      if (malformed) *malformed = true;
      ++i;
      continue;
    }
    // The lead byte gives up its payload bits and each following byte adds six: E2 82 AC goes 0x2,
    // 0x82, 0x20AC.
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool bad = false;
    for (int k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) bad = true;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (bad) {
      cps.push_back(0xFFFD);
      if (malformed) *malformed = true;
      // Only the lead byte is skipped, so that a good character right behind it survives: C3 41
      // gives U+FFFD and then 'A'.
      ++i;
      continue;
    }
    cps.push_back(cp);
    i += len;
  }
  return cps;
}

}  // namespace

// Returns the byte for a code point, or -1 when Windows-1252 has none. ASCII and 0xA0 to 0xFF map
// to themselves, and the rest is looked up: 0x201C stands at index 19 and gives 0x93. The code
// points 0x80 to 0x9F are not in the table and give -1.
int cp1252_from_unicode(std::uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // A table entry of 0 marks a byte without a character and must not match.
  for (int i = 0; i < 32; ++i)
    if (cp1252_high[i] != 0 && cp1252_high[i] == cp) return 0x80 + i;
  return -1;
}

std::string utf8_from_cp1252(const std::string& text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    std::uint32_t cp = c;
    // The five bytes without a character, 0x81 for one, come out as a question mark.
    if (c >= 0x80 && c < 0xA0) cp = cp1252_high[c - 0x80] ? cp1252_high[c - 0x80] : '?';
    append_utf8(out, cp);
  }
  return out;
}

// Accepts just what decode_utf8 decodes without setting its flag, so the two cannot disagree; the
// decoded text is thrown away.
bool valid_utf8(const std::string& text) {
  bool malformed = false;
  decode_utf8(text, &malformed);
  return !malformed;
}

// Cannot fail: a character outside Windows-1252 and a malformed byte each become one '?'. Use
// valid_utf8 first where the difference matters.
std::string cp1252_from_utf8(const std::string& text) {
  std::string out;
  for (std::uint32_t cp : decode_utf8(text)) {
    int c = cp1252_from_unicode(cp);
    out += static_cast<char>(c < 0 ? '?' : c);
  }
  return out;
}

// Translates an SDL key into a virtual key code, 0 when there is none. The symbol is tried first
// for letters and digits, so that they follow the user's layout: on a French keyboard the key in
// the Q position yields 'a' and gives key_a. The scancode, which names the position, serves when
// the symbol is no Latin letter or digit, as on a Cyrillic layout.
int virtual_key(int sc, int sym, bool numlock_on) {
  if (sym >= 'a' && sym <= 'z') return vk::key_a + (sym - 'a');
  // Keypad digits are kept out, since for them NumLock decides below between a number and a
  // navigation key.
  if (sym >= '0' && sym <= '9' && !(sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0)) return vk::key_0 + (sym - '0');
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return vk::key_a + (sc - SDL_SCANCODE_A);
  // SDL numbers the scancodes 1 to 9 and then 0, so 0 cannot be reached by this arithmetic and has
  // its own line.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return vk::key_0 + 1 + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return vk::key_0;
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return vk::f1 + (sc - SDL_SCANCODE_F1);
  // In SDL's numbering F13 does not follow F12 directly, while the virtual key codes run on: F13
  // is vk::f1 + 12.
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return vk::f1 + 12 + (sc - SDL_SCANCODE_F13);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
    int digit = 1 + (sc - SDL_SCANCODE_KP_1);
    if (numlock_on) return vk::numpad0 + digit;
    // Indexed by the digit on the key: without NumLock 7 gives home, 1 gives end and 5 gives
    // clear.
    static const int nav[10] = {vk::insert, vk::end, vk::down, vk::next, vk::left,
                                vk::clear,  vk::right, vk::home, vk::up, vk::prior};
    return nav[digit];
  }
  switch (sc) {
    case SDL_SCANCODE_KP_0: return numlock_on ? vk::numpad0 : vk::insert;
    case SDL_SCANCODE_KP_PERIOD: return numlock_on ? vk::decimal : vk::del;
    case SDL_SCANCODE_KP_MULTIPLY: return vk::multiply;
    case SDL_SCANCODE_KP_PLUS: return vk::add;
    case SDL_SCANCODE_KP_MINUS: return vk::subtract;
    case SDL_SCANCODE_KP_DIVIDE: return vk::divide;
    case SDL_SCANCODE_KP_ENTER: return vk::enter;
    case SDL_SCANCODE_RETURN: return vk::enter;
    case SDL_SCANCODE_ESCAPE: return vk::escape;
    case SDL_SCANCODE_BACKSPACE: return vk::back;
    case SDL_SCANCODE_TAB: return vk::tab;
    case SDL_SCANCODE_SPACE: return vk::space;
    case SDL_SCANCODE_MINUS: return vk::oem_minus;
    case SDL_SCANCODE_EQUALS: return vk::oem_plus;
    case SDL_SCANCODE_LEFTBRACKET: return vk::oem_4;
    case SDL_SCANCODE_RIGHTBRACKET: return vk::oem_6;
    case SDL_SCANCODE_BACKSLASH: return vk::oem_5;
    case SDL_SCANCODE_SEMICOLON: return vk::oem_1;
    case SDL_SCANCODE_APOSTROPHE: return vk::oem_7;
    case SDL_SCANCODE_GRAVE: return vk::oem_3;
    case SDL_SCANCODE_COMMA: return vk::oem_comma;
    case SDL_SCANCODE_PERIOD: return vk::oem_period;
    case SDL_SCANCODE_SLASH: return vk::oem_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return vk::oem_102;
    case SDL_SCANCODE_CAPSLOCK: return vk::capital;
    case SDL_SCANCODE_PRINTSCREEN: return vk::snapshot;
    case SDL_SCANCODE_SCROLLLOCK: return vk::scroll;
    case SDL_SCANCODE_PAUSE: return vk::pause;
    case SDL_SCANCODE_INSERT: return vk::insert;
    case SDL_SCANCODE_HOME: return vk::home;
    case SDL_SCANCODE_PAGEUP: return vk::prior;
    case SDL_SCANCODE_DELETE: return vk::del;
    case SDL_SCANCODE_END: return vk::end;
    case SDL_SCANCODE_PAGEDOWN: return vk::next;
    case SDL_SCANCODE_RIGHT: return vk::right;
    case SDL_SCANCODE_LEFT: return vk::left;
    case SDL_SCANCODE_DOWN: return vk::down;
    case SDL_SCANCODE_UP: return vk::up;
    case SDL_SCANCODE_NUMLOCKCLEAR: return vk::numlock;
    case SDL_SCANCODE_APPLICATION: return vk::apps;
    // Left and right share one code. For Ctrl and Alt the extended bit in lparam still tells them
    // apart; the two Shift keys look the same.
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return vk::control;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return vk::shift;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return vk::menu;
    case SDL_SCANCODE_LGUI: return vk::lwin;
    case SDL_SCANCODE_RGUI: return vk::rwin;
    default: return 0;
  }
}

// Turns one SDL event into no, one or several messages, which the caller has to queue. It also
// updates the tracked keys, the cursor position and the window's record, so each event must pass
// through here once and in the order it came.
std::vector<message> translate_event(const SDL_Event& e) {
  auto& s = state();
  std::vector<message> out;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      wnd w = from_sdl_id(e.key.windowID);
      bool numlock = (e.key.keysym.mod & KMOD_NUM) != 0;
      int code = virtual_key(e.key.keysym.scancode, e.key.keysym.sym, numlock);
      // A key without a code sends nothing and leaves alt_alone as it is.
      if (code == 0) break;
      bool down = e.type == SDL_KEYDOWN;
      bool repeat = e.key.repeat != 0;
      // lparam as Windows lays it out: a repeat count of 1 in the low bits, bit 24 for an extended
      // key, bit 30 for a key that was down before and bit 31 for a release.
      std::intptr_t lp = 1 | (is_extended(e.key.keysym.scancode) ? (1 << 24) : 0);
      if (down) {
        // Has to look at keys before the key is marked down a few lines on, or each press would
        // count as a repeat.
        if (repeat || s.keys[code]) lp |= (1 << 30);
        bool alt = s.keys[vk::menu] || code == vk::menu;
        // Only a fresh press counts; a repeat of the held Alt must not set the flag again after
        // another key has cleared it.
        if (code == vk::menu && !repeat && !s.keys[vk::menu]) s.alt_alone = true;
        if (code != vk::menu) s.alt_alone = false;
        s.keys[code] = true;
        // A key pressed with Alt, Alt itself and F10 (vk::f1 + 9) go out as system keys, which get
        // no character message below.
        bool sys = alt || code == vk::f1 + 9;
        push(out, w, sys ? msg::sys_key_down : msg::key_down, static_cast<std::uintptr_t>(code), lp);
        // Keys whose characters the text events do not carry.
        if (!sys) {
          int ch = code == vk::back ? 8 : code == vk::tab ? 9 : code == vk::enter ? 13 : code == vk::escape ? 27 : 0;
          if (ch) push(out, w, msg::character, static_cast<std::uintptr_t>(ch), lp);
        }
      } else {
        // A release always reports the key as down before. The 1 is widened before the shift by
        // 31, which would not fit a positive int.
        lp |= (1 << 30) | (static_cast<std::intptr_t>(1) << 31);
        // Both this and sys are read before the state is cleared: the release of Alt counts as a
        // system key only because Alt is still marked down here.
        bool was_alt_alone = code == vk::menu && s.alt_alone;
        bool sys = s.keys[vk::menu] || code == vk::f1 + 9;
        s.keys[code] = false;
        if (code == vk::menu) s.alt_alone = false;
        push(out, w, sys ? msg::sys_key_up : msg::key_up, static_cast<std::uintptr_t>(code), lp);
        // Alt alone or F10 opens the system menu: the program sees it as the key-menu command.
        if (was_alt_alone || (code == vk::f1 + 9 && !s.keys[vk::shift]))
          push(out, w, msg::sys_command, sys_command_key_menu, 0);
      }
      break;
    }
    case SDL_TEXTINPUT: {
      wnd w = from_sdl_id(e.text.windowID);
      // One text event can carry several characters, and each becomes a message of its own. Those
      // without a Windows-1252 byte are dropped, not replaced, so nothing is typed that the user
      // did not enter.
      for (std::uint32_t cp : decode_utf8(e.text.text)) {
        int c = cp1252_from_unicode(cp);
        if (c > 0) push(out, w, msg::character, static_cast<std::uintptr_t>(c), 1);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      wnd w = from_sdl_id(e.motion.windowID);
      s.cursor_x = e.motion.x;
      s.cursor_y = e.motion.y;
      push(out, w, msg::mouse_move, mouse_flags(), make_lparam(e.motion.x, e.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      wnd w = from_sdl_id(e.button.windowID);
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      int key = 0;
      std::uint32_t id = 0;
      if (e.button.button == SDL_BUTTON_LEFT) {
        key = vk::lbutton;
        id = down ? msg::left_down : msg::left_up;
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        key = vk::rbutton;
        id = down ? msg::right_down : msg::right_up;
      } else if (e.button.button == SDL_BUTTON_MIDDLE) {
        key = vk::mbutton;
        id = down ? msg::middle_down : msg::middle_up;
      } else {
        // Further buttons send nothing and leave the tracked state alone.
        break;
      }
      // Set before mouse_flags is called, so a press message includes its own button and a release
      // message no longer does.
      s.keys[key] = down;
      s.cursor_x = e.button.x;
      s.cursor_y = e.button.y;
      push(out, w, id, mouse_flags(), make_lparam(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      wnd w = from_sdl_id(e.wheel.windowID);
      int notches = e.wheel.y;
      // A flipped wheel reports the opposite sign; turning it back gives both kinds one meaning,
      // with positive values away from the user.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;
      // The turn sits in the high 16 bits above the flags. Going through uint16 keeps a negative
      // turn to those bits, where a plain widening would set all the bits above them too; the
      // receiver reads them as a signed 16-bit number.
      std::uintptr_t wp = mouse_flags() | (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(notches * wheel_delta)) << 16);
      // The position is the one left by the last motion or button event.
      push(out, w, msg::mouse_wheel, wp, make_lparam(s.cursor_x, s.cursor_y));
      break;
    }
    case SDL_WINDOWEVENT: {
      wnd w = from_sdl_id(e.window.windowID);
      window_record* r = find_record(w);
      if (!r) break;
      int cw = 0, ch = 0;
      // Asked for here because the maximised and restored events bring no size of their own.
      if (r->sdl) SDL_GetWindowSize(r->sdl, &cw, &ch);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          push(out, w, msg::close, 0, 0);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          r->minimized = true;
          push(out, w, msg::size, size_minimized, 0);
          break;
        case SDL_WINDOWEVENT_MAXIMIZED:
          r->minimized = false;
          push(out, w, msg::size, size_maximized, make_lparam(cw, ch));
          break;
        case SDL_WINDOWEVENT_RESTORED:
          r->minimized = false;
          push(out, w, msg::size, size_restored, make_lparam(cw, ch));
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL reports the client area while the record keeps the outer rectangle: a client area
          // of 800 by 600 is stored as 808 by 631.
          r->width = e.window.data1 + 2 * frame_x;
          r->height = e.window.data2 + 2 * frame_y + caption_y;
          push(out, w, msg::size, size_restored, make_lparam(e.window.data1, e.window.data2));
          break;
        case SDL_WINDOWEVENT_MOVED:
          // Goes back from the client area's corner to the outer one: 104,127 becomes 100,100.
          r->x = e.window.data1 - frame_x;
          r->y = e.window.data2 - frame_y - caption_y;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          push(out, w, msg::activate, activate_active, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys held while focus leaves would otherwise stay down.
          std::fill(std::begin(s.keys), std::end(s.keys), false);
          s.alt_alone = false;
          push(out, w, msg::activate, activate_inactive, 0);
          break;
        default:
          break;
      }
      break;
    }
    case SDL_QUIT: {
      // A request to end from outside (a signal): close the first window as its close box would.
      if (!s.windows.empty()) push(out, s.windows.front().get(), msg::close, 0, 0);
      break;
    }
    default:
      break;
  }
  return out;
}

namespace {

// Without a display SDL falls back to drivers that show nothing (the program would run unseen
// at full speed); they are taken only when the user names one.
bool acceptable_video_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return true;
  // The hint also reflects the environment variable SDL_VIDEODRIVER.
  const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  // Searched, not compared, because the hint may be a list of drivers separated by commas.
  if (named && std::strstr(named, driver)) return true;
  SDL_SetError("no display to show a window on (DISPLAY or WAYLAND_DISPLAY is not set); only the \"%s\" video "
               "driver, which shows nothing, was left (name it in SDL_VIDEODRIVER to run without a window)",
               driver);
  return false;
}

}  // namespace

// Starts the back end. A call while already started returns true and keeps the first back end,
// whichever one is asked for. On failure nothing stays started, and window_system_error tells why.
bool init_windows(window_backend backend) {
  auto& s = state();
  if (s.started) return true;
  s.backend = backend;
  s.questions.clear();
  if (backend == window_backend::sdl) {
    // Otherwise SDL would send SDL_QUIT after the last window closes, and translate_event would
    // take it for a request to close another window.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Lets SDL turn SIGINT and SIGTERM into SDL_QUIT, which translate_event answers with a close
    // message.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    if (!acceptable_video_driver()) {
      // Copied because SDL_Quit may lose the message that window_system_error is to report.
      const std::string why = SDL_GetError();
      SDL_Quit();
      SDL_SetError("%s", why.c_str());
      return false;
    }
    // These attributes act on windows and contexts made later, so they must be set before the
    // first create_window. They ask for an OpenGL 3.3 core context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The program draws into its own back buffer; windows only receive finished pictures.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // Without text input SDL sends no SDL_TEXTINPUT, and printable characters would not arrive.
    SDL_StartTextInput();
  }
  s.started = true;
  return true;
}

// Ends the windows without sending them msg::destroy, so procedures do not hear of it. The classes
// go as well and must be registered again before the next create_window.
void shutdown_windows() {
  auto& s = state();
  if (!s.started) return;
  for (auto& r : s.windows)
    if (r->sdl) SDL_DestroyWindow(r->sdl);
  s.windows.clear();
  s.classes.clear();
  {
    // Another thread may still be posting at this point.
    std::lock_guard<std::mutex> lock(s.queue_mutex);
    s.queue.clear();
  }
  if (s.backend == window_backend::sdl) {
    // Set to null after freeing, so that set_cursor makes new ones after another init_windows.
    for (SDL_Cursor*& c : s.cursors) {
      if (c) SDL_FreeCursor(c);
      c = nullptr;
    }
    // Cursors and the context are released while SDL still runs; SDL_Quit has to come last.
    gfx::release_gl_context();
    SDL_Quit();
  }
  s.started = false;
  reset_input_state();
}

window_backend current_window_backend() { return state().backend; }

// A name already taken is refused and keeps its first procedure and icon.
bool register_window_class(const std::string& name, window_proc proc, int icon_id) {
  auto& s = state();
  if (s.classes.count(name)) return false;
  s.classes[name] = window_class{proc, icon_id};
  return true;
}

bool unregister_window_class(const std::string& name) { return state().classes.erase(name) > 0; }

bool window_class_registered(const std::string& name) { return state().classes.count(name) > 0; }

// Makes a hidden window and returns its handle; it appears with show_window. Null comes back for
// an unknown class, before init_windows or when SDL cannot make the window, and nothing is
// recorded then. The procedure gets no message about the creation.
wnd create_window(const std::string& class_name, const std::string& title, std::uint32_t style, int x, int y, int width,
                  int height) {
  auto& s = state();
  auto it = s.classes.find(class_name);
  if (it == s.classes.end() || !s.started) return nullptr;
  auto r = std::make_unique<window_record>();
  r->class_name = class_name;
  r->title = title;
  r->style = style;
  r->x = x;
  r->y = y;
  r->width = width;
  r->height = height;
  r->proc = it->second.proc;
  if (s.backend == window_backend::sdl) {
    // The caller gives the outer size and SDL wants the client area: 640 by 480 leaves 632 by 449.
    // A window smaller than its frame still gets one pixel.
    int cw = std::max(1, width - 2 * frame_x), ch = std::max(1, height - 2 * frame_y - caption_y);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (style & style_popup) flags |= SDL_WINDOW_BORDERLESS;
    r->sdl = SDL_CreateWindow(utf8_from_cp1252(title).c_str(), x + frame_x, y + frame_y + caption_y, cw, ch, flags);
    if (!r->sdl) return nullptr;
    apply_icon(*r, it->second.icon_id);
  }
  // The vector may move its pointers as it grows, but the records they point to stay, and with
  // them the handles given out.
  s.windows.push_back(std::move(r));
  return s.windows.back().get();
}

// Tells the procedure first, while the handle still works and the window can be queried, and only
// then removes the window. False only when there was no such window.
bool destroy_window(wnd w) {
  auto& s = state();
  window_record* r = find_record(w);
  if (!r) return false;
  if (r->proc) r->proc(w, msg::destroy, 0, 0);
  // The procedure may have destroyed it already.
  auto it = std::find_if(s.windows.begin(), s.windows.end(), [&](auto& p) { return p.get() == w; });
  if (it == s.windows.end()) return true;
  // The record does not own its SDL window, so erasing it alone would leave that window on the
  // screen.
  if ((*it)->sdl) SDL_DestroyWindow((*it)->sdl);
  s.windows.erase(it);
  {
    // Messages for a window that no longer exists go nowhere.
    std::lock_guard<std::mutex> lock(s.queue_mutex);
    // Blanked in place and later skipped by peek_message. Left as they were, they could reach a
    // new window whose record happens to get the same address. A quit message concerns the whole
    // program and stays.
    for (auto& m : s.queue)
      if (m.window == w && m.id != msg::quit) m.id = msg::none;
  }
  return true;
}

bool window_exists(wnd w) { return find_record(w) != nullptr; }

void show_window(wnd w, show_command cmd) {
  window_record* r = find_record(w);
  if (!r) return;
  switch (cmd) {
    case show_command::hide:
      r->visible = false;
      if (r->sdl) SDL_HideWindow(r->sdl);
      break;
    case show_command::show:
      r->visible = true;
      if (r->sdl) SDL_ShowWindow(r->sdl);
      break;
    case show_command::maximize:
      r->visible = true;
      r->minimized = false;
      if (r->sdl) {
        SDL_ShowWindow(r->sdl);
        SDL_MaximizeWindow(r->sdl);
      } else {
        // Without SDL the maximised rectangle is worked out here: the frame lies just outside the
        // screen, so the window starts at -4,-4 and with the default metrics measures 1288 by 992.
        r->x = -frame_x;
        r->y = -frame_y;
        r->width = system_metric(metric::cx_maximized);
        r->height = system_metric(metric::cy_maximized);
      }
      break;
    case show_command::minimize:
      r->minimized = true;
      if (r->sdl) SDL_MinimizeWindow(r->sdl);
      break;
    case show_command::restore:
      r->visible = true;
      r->minimized = false;
      if (r->sdl) {
        SDL_ShowWindow(r->sdl);
        SDL_RestoreWindow(r->sdl);
      }
      break;
  }
}

// Takes the outer rectangle, as create_window does, and window_rect gives the same numbers back if
// the window manager grants them.
void set_window_placement(wnd w, int x, int y, int width, int height) {
  window_record* r = find_record(w);
  if (!r) return;
  r->x = x;
  r->y = y;
  r->width = width;
  r->height = height;
  if (r->sdl) {
    bool popup = (r->style & style_popup) != 0;
    // A popup has no frame or caption, so its outer rectangle and client area are the same.
    int fx = popup ? 0 : frame_x, fy = popup ? 0 : frame_y, cap = popup ? 0 : caption_y;
    // A maximised or minimised window must leave that state first, or the new size and position
    // might not take hold.
    SDL_RestoreWindow(r->sdl);
    SDL_SetWindowSize(r->sdl, std::max(1, width - 2 * fx), std::max(1, height - 2 * fy - cap));
    SDL_SetWindowPosition(r->sdl, x + fx, y + fy + cap);
  }
}

// The popup style means borderless and full screen; a style without it brings back the border and
// leaves full screen. The outer rectangle in the record is not changed.
void set_window_style(wnd w, std::uint32_t style) {
  window_record* r = find_record(w);
  if (!r) return;
  r->style = style;
  if (r->sdl) {
    bool popup = (style & style_popup) != 0;
    SDL_SetWindowBordered(r->sdl, popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowFullscreen(r->sdl, popup ? SDL_WINDOW_FULLSCREEN : 0);
  }
}

std::uint32_t window_style(wnd w) {
  window_record* r = find_record(w);
  return r ? r->style : 0;
}

std::string window_title(wnd w) {
  window_record* r = find_record(w);
  return r ? r->title : std::string();
}

// Gives 0 by 0 for an unknown window. Without SDL the size is worked out from the outer rectangle,
// so 800 by 600 gives 792 by 569, or 800 by 600 for a popup.
void client_size(wnd w, int& width, int& height) {
  width = height = 0;
  window_record* r = find_record(w);
  if (!r) return;
  if (r->sdl) {
    SDL_GetWindowSize(r->sdl, &width, &height);
    return;
  }
  bool popup = (r->style & style_popup) != 0;
  width = std::max(0, r->width - (popup ? 0 : 2 * frame_x));
  height = std::max(0, r->height - (popup ? 0 : 2 * frame_y + caption_y));
}

void window_rect(wnd w, int& x, int& y, int& width, int& height) {
  x = y = width = height = 0;
  window_record* r = find_record(w);
  if (!r) return;
  if (r->sdl) {
    int cx = 0, cy = 0, cw = 0, ch = 0;
    SDL_GetWindowPosition(r->sdl, &cx, &cy);
    SDL_GetWindowSize(r->sdl, &cw, &ch);
    bool popup = (r->style & style_popup) != 0;
    int fx = popup ? 0 : frame_x, fy = popup ? 0 : frame_y, cap = popup ? 0 : caption_y;
    // Undoes the arithmetic of set_window_placement. An outer 100,100 of 800 by 600 was passed to
    // SDL as 104,127 of 792 by 569, and the sums here lead back to it.
    x = cx - fx;
    y = cy - fy - cap;
    width = cw + 2 * fx;
    height = ch + 2 * fy + cap;
    return;
  }
  x = r->x;
  y = r->y;
  width = r->width;
  height = r->height;
}

bool window_minimized(wnd w) {
  window_record* r = find_record(w);
  if (!r) return false;
  // SDL is asked directly, as its answer does not depend on whether the window's events have been
  // translated yet.
  if (r->sdl) return (SDL_GetWindowFlags(r->sdl) & SDL_WINDOW_MINIMIZED) != 0;
  return r->minimized;
}

SDL_Window* sdl_window(wnd w) {
  window_record* r = find_record(w);
  return r ? r->sdl : nullptr;
}

// Screen sizes come from the first display. The null back end, and a failed query, use a screen of
// 1280 by 1024 with 984 usable rows, so that tests get the same numbers on each machine.
int system_metric(metric m) {
  int screen_w = 1280, screen_h = 1024, usable_w = 1280, usable_h = 984;
  if (state().backend == window_backend::sdl && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) == 0) {
      screen_w = r.w;
      screen_h = r.h;
    }
    if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
      usable_w = r.w;
      usable_h = r.h;
    }
  }
  switch (m) {
    case metric::cx_screen: return screen_w;
    case metric::cy_screen: return screen_h;
    // A maximised window hides its frame beyond the edges, which adds one frame on either side:
    // 1280 becomes 1288.
    case metric::cx_maximized: return usable_w + 2 * frame_x;
    case metric::cy_maximized: return usable_h + 2 * frame_y;
    case metric::cx_frame: return frame_x;
    case metric::cy_frame: return frame_y;
    case metric::cy_caption: return caption_y;
  }
  return 0;
}

// Appends and returns at once; it touches nothing but the locked queue, so another thread may call
// it. The window is not checked here but when the message is dispatched.
void post_message(wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.queue_mutex);
  s.queue.push_back(message{w, id, wparam, lparam});
}

// Belongs to no window and carries the exit code in wparam. It waits its turn, so messages posted
// earlier are taken first.
void post_quit_message(int code) { post_message(nullptr, msg::quit, static_cast<std::uintptr_t>(code), 0); }

namespace {
// A signal handler may interrupt the program anywhere, even while it holds the queue's lock. The
// handler therefore only sets this flag, and peek_message does the queueing.
volatile std::sig_atomic_t end_requested = 0;
extern "C" void note_end_request(int) { end_requested = 1; }
}  // namespace

// Takes over SIGTERM and SIGINT without needing SDL, so it works with the null back end too.
// Several signals before the next peek_message count as one request.
void catch_end_requests() {
  struct sigaction a {};
  a.sa_handler = note_end_request;
  sigemptyset(&a.sa_mask);
  sigaction(SIGTERM, &a, nullptr);
  sigaction(SIGINT, &a, nullptr);
}

std::string window_system_error() {
  const char* e = SDL_GetError();
  return e ? e : "";
}

// Takes the next message without waiting; false means that there is none now. Queued messages come
// first, and the display is asked only when the queue is empty.
bool peek_message(message& out) {
  auto& s = state();
  // With no window open the request is kept until there is one to close.
  if (end_requested && !s.windows.empty()) {
    end_requested = 0;
    std::lock_guard<std::mutex> lock(s.queue_mutex);
    s.queue.push_back(message{s.windows.front().get(), msg::close, 0, 0});
  }
  for (;;) {
    {
      // The lock is held for this block only: it is taken again below, and a std::mutex must not
      // be locked twice by one thread.
      std::lock_guard<std::mutex> lock(s.queue_mutex);
      while (!s.queue.empty()) {
        out = s.queue.front();
        s.queue.pop_front();
        if (out.id != msg::none) return true;
      }
    }
    // The display's events are translated one at a time, as the queue runs dry, so that the
    // key state read while a message is handled is the state of its own event: a Ctrl pressed
    // and let go within one frame is still down for the key pressed between.
    if (s.backend != window_backend::sdl || !s.started) return false;
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return false;
    // An event may yield no message at all; the loop then goes on to the next event instead of
    // reporting an empty queue.
    auto msgs = translate_event(e);
    std::lock_guard<std::mutex> lock(s.queue_mutex);
    for (auto& m : msgs) s.queue.push_back(m);
  }
}

// Looks the window up again, since it may have gone after the message was taken. Such a message,
// or one without a window, returns 0 without a call.
std::intptr_t dispatch_message(const message& m) {
  if (m.id == msg::none || m.id == msg::quit) return 0;
  window_record* r = find_record(m.window);
  if (!r || !r->proc) return 0;
  return r->proc(m.window, m.id, m.wparam, m.lparam);
}

// Calls the procedure straight away and returns its result, ahead of whatever is still queued.
std::intptr_t send_message(wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  return dispatch_message(message{w, id, wparam, lparam});
}

// A close request ends the window here, so a procedure that wants to ask the user first must
// handle msg::close itself and not pass it on.
std::intptr_t default_window_proc(wnd w, std::uint32_t id, std::uintptr_t, std::intptr_t) {
  if (id == msg::close) destroy_window(w);
  return 0;
}

// Tells the state as of the last translated event, which is what a handler needs to judge a key
// combination. A code outside the table counts as up.
bool key_is_down(int code) {
  if (code < 0 || code > 255) return false;
  return state().keys[code];
}

bool left_button_is_down() {
  if (state().backend == window_backend::sdl && SDL_WasInit(SDL_INIT_VIDEO)) {
    int x, y;
    // The window manager keeps the button while the user drags a border; ask the display.
    return (SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) != 0;
  }
  return state().keys[vk::lbutton];
}

// The position from the last mouse event, relative to the window that got it.
void cursor_position(int& x, int& y) {
  x = state().cursor_x;
  y = state().cursor_y;
}

void show_cursor(bool show) {
  // Recorded for the null back end too, so cursor_shown answers the same way under both.
  state().cursor_visible = show;
  if (state().backend == window_backend::sdl && SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool cursor_shown() { return state().cursor_visible; }

void set_cursor(cursor_shape shape) {
  auto& s = state();
  s.cursor = shape;
  if (s.backend != window_backend::sdl || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Indexed by the value of cursor_shape, so the order and number here must match that
  // enumeration.
  static constexpr SDL_SystemCursor ids[4] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEALL,
                                              SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS};
  const int i = static_cast<int>(shape);
  // Made once each and kept: SDL keeps using the cursor it was given.
  if (!s.cursors[i]) s.cursors[i] = SDL_CreateSystemCursor(ids[i]);
  // If the cursor could not be made, the one before stays on the screen, and the next call tries
  // again.
  if (s.cursors[i]) SDL_SetCursor(s.cursors[i]);
}

cursor_shape current_cursor() { return state().cursor; }

namespace {

// A system message box with its buttons; the pressed button's id, or -1 when it could not be
// shown (question_error says why). A test's answer stands in for the user.
int system_message_box(const std::string& title, const std::string& text, question_icon icon, wnd owner,
                       bool with_cancel) {
  auto& s = state();
  // Noted before anything is shown, so that questions_asked also lists those a test answered and
  // those that failed.
  s.questions.push_back(title + ": " + text);
  s.question_error.clear();
  if (s.answer != question_answer::user) return s.answer == question_answer::ok ? 1 : 0;
  if (s.backend != window_backend::sdl || !SDL_WasInit(SDL_INIT_VIDEO)) {
    s.question_error = "no display";
    return -1;
  }
  // Held in variables because the box data keeps only pointers to the texts.
  const std::string title8 = utf8_from_cp1252(title), text8 = utf8_from_cp1252(text);
  // Return presses OK. Escape presses Cancel, or OK when that is the only button; the box is then
  // told of one button and the second entry is not looked at.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | (with_cancel ? 0u : SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT), 1, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  const Uint32 kind = icon == question_icon::error     ? SDL_MESSAGEBOX_ERROR
                      : icon == question_icon::warning ? SDL_MESSAGEBOX_WARNING
                                                       : SDL_MESSAGEBOX_INFORMATION;
  const window_record* r = find_record(owner);
  const SDL_MessageBoxData box{kind, r ? r->sdl : nullptr, title8.c_str(), text8.c_str(), with_cancel ? 2 : 1,
                               buttons, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    // The X11 box draws with the core X fonts (Debian's xfonts-base); without them it fails.
    const char* why = SDL_GetError();
    s.question_error = why && *why ? why : "the system message box failed";
    return -1;
  }
  return pressed;
}

}  // namespace

// A box that could not be shown counts as a no, like Cancel; question_error is empty after a real
// answer and tells the two apart.
bool ask_ok_cancel(const std::string& title, const std::string& text, question_icon icon, wnd owner) {
  return system_message_box(title, text, icon, owner, true) == 1;
}

void show_notice(const std::string& title, const std::string& text, question_icon icon, wnd owner) {
  system_message_box(title, text, icon, owner, false);
}

std::string question_error() { return state().question_error; }

void answer_questions(question_answer answer) { state().answer = answer; }

const std::vector<std::string>& questions_asked() { return state().questions; }

// The program's text is Windows-1252 and SDL's is UTF-8, so it is converted on the way out and
// back in clipboard_text. The null back end keeps the bytes as they are.
bool set_clipboard_text(const std::string& text) {
  if (state().backend == window_backend::sdl && SDL_WasInit(SDL_INIT_VIDEO))
    return SDL_SetClipboardText(utf8_from_cp1252(text).c_str()) == 0;
  state().null_clipboard = text;
  return true;
}

std::string clipboard_text() {
  if (state().backend == window_backend::sdl && SDL_WasInit(SDL_INIT_VIDEO)) {
    char* t = SDL_GetClipboardText();
    std::string out = t ? cp1252_from_utf8(t) : std::string();
    // SDL allocated the string, so SDL must free it, after the copy has been made.
    SDL_free(t);
    return out;
  }
  return state().null_clipboard;
}

// Forgets held keys and the cursor position but leaves queued messages and the cursor's shape and
// visibility. shutdown_windows calls it so that no key stays down into the next start.
void reset_input_state() {
  auto& s = state();
  std::fill(std::begin(s.keys), std::end(s.keys), false);
  s.alt_alone = false;
  s.cursor_x = s.cursor_y = 0;
}

}  // namespace platform
