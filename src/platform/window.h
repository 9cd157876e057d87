// Windows and their messages on SDL2.
//
// The program is written around message records that carry the Windows message numbers,
// virtual-key numbers and packed parameters its settings and scheme files store, so SDL events
// are translated into those records here. Two back ends: SDL (a real display) and null (no
// display; windows are plain records and messages come only from post_message), so the loop and
// the window procedures run headless in tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace platform {

struct window_record;
using wnd = window_record*;  // null: no window

// Message numbers (the values the program's handlers and files use).
namespace msg {
constexpr std::uint32_t none = 0x0000;
constexpr std::uint32_t destroy = 0x0002;
constexpr std::uint32_t size = 0x0005;
constexpr std::uint32_t activate = 0x0006;
constexpr std::uint32_t close = 0x0010;
constexpr std::uint32_t quit = 0x0012;
constexpr std::uint32_t key_down = 0x0100;
constexpr std::uint32_t key_up = 0x0101;
constexpr std::uint32_t character = 0x0102;
constexpr std::uint32_t sys_key_down = 0x0104;
constexpr std::uint32_t sys_key_up = 0x0105;
constexpr std::uint32_t sys_command = 0x0112;
constexpr std::uint32_t mouse_move = 0x0200;
constexpr std::uint32_t left_down = 0x0201;
constexpr std::uint32_t left_up = 0x0202;
constexpr std::uint32_t right_down = 0x0204;
constexpr std::uint32_t right_up = 0x0205;
constexpr std::uint32_t middle_down = 0x0207;
constexpr std::uint32_t middle_up = 0x0208;
constexpr std::uint32_t mouse_wheel = 0x020A;
constexpr std::uint32_t music_notify = 0x03B9;  // a music track ended; wparam = music_result
}  // namespace msg

// wparam of msg::sys_command (low four bits are the system's own).
constexpr std::uintptr_t sys_command_key_menu = 0xF100;
// wparam of msg::size.
constexpr std::uintptr_t size_restored = 0, size_minimized = 1, size_maximized = 2;
// wparam of msg::activate (low word).
constexpr std::uintptr_t activate_inactive = 0, activate_active = 1, activate_click = 2;
// wparam of msg::music_notify.
constexpr std::uintptr_t music_successful = 1, music_superseded = 2, music_aborted = 4, music_failure = 8;
// Button and modifier flags in the wparam of mouse messages.
constexpr std::uintptr_t mouse_flag_left = 0x01, mouse_flag_right = 0x02, mouse_flag_shift = 0x04,
                         mouse_flag_control = 0x08, mouse_flag_middle = 0x10;
constexpr int wheel_delta = 120;  // one notch of the wheel

// Virtual-key numbers.
namespace vk {
constexpr int lbutton = 0x01, rbutton = 0x02, mbutton = 0x04;
constexpr int back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D, shift = 0x10, control = 0x11, menu = 0x12,
              pause = 0x13, capital = 0x14, escape = 0x1B, space = 0x20, prior = 0x21, next = 0x22, end = 0x23,
              home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28, snapshot = 0x2C, insert = 0x2D,
              del = 0x2E;
constexpr int key_0 = 0x30;  // '0'..'9' are 0x30..0x39
constexpr int key_a = 0x41;  // 'A'..'Z' are 0x41..0x5A
constexpr int lwin = 0x5B, rwin = 0x5C, apps = 0x5D;
constexpr int numpad0 = 0x60;  // numpad 0..9 are 0x60..0x69
constexpr int multiply = 0x6A, add = 0x6B, separator = 0x6C, subtract = 0x6D, decimal = 0x6E, divide = 0x6F;
constexpr int f1 = 0x70;  // F1..F24 are 0x70..0x87
constexpr int numlock = 0x90, scroll = 0x91;
constexpr int lshift = 0xA0, rshift = 0xA1, lcontrol = 0xA2, rcontrol = 0xA3, lmenu = 0xA4, rmenu = 0xA5;
constexpr int oem_1 = 0xBA, oem_plus = 0xBB, oem_comma = 0xBC, oem_minus = 0xBD, oem_period = 0xBE, oem_2 = 0xBF,
              oem_3 = 0xC0, oem_4 = 0xDB, oem_5 = 0xDC, oem_6 = 0xDD, oem_7 = 0xDE, oem_102 = 0xE2;
}  // namespace vk

struct message {
  wnd window = nullptr;
  std::uint32_t id = msg::none;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

using window_proc = std::intptr_t (*)(wnd, std::uint32_t, std::uintptr_t, std::intptr_t);

// Packing of two 16-bit values into a parameter, low word first.
constexpr std::intptr_t make_lparam(int lo, int hi) {
  return static_cast<std::intptr_t>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr int low_word_signed(std::intptr_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
constexpr int high_word_signed(std::intptr_t v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }
constexpr int low_word(std::uintptr_t v) { return static_cast<int>(v & 0xFFFF); }
constexpr int high_word(std::uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }

enum class window_backend { sdl, null };

// Window styles.
constexpr std::uint32_t style_overlapped_window = 0x00CF0000;
constexpr std::uint32_t style_popup = 0x80000000;
constexpr std::uint32_t style_maximize = 0x01000000;

enum class show_command { hide, show, maximize, minimize, restore };

enum class metric { cx_screen, cy_screen, cx_maximized, cy_maximized, cx_frame, cy_frame, cy_caption };

// Starts the window system. sdl fails (false) when no display can be opened.
bool init_windows(window_backend backend);
void shutdown_windows();
window_backend current_window_backend();
// The window system's account of its last failure (empty when it gave none).
std::string window_system_error();
// From now on SIGTERM and SIGINT (a kill, Ctrl+C, a logout) become a close of the first window
// at the next peek_message, the same shut-down as its close box, even when the signal comes
// during the start-up.
void catch_end_requests();

// Classes name a window procedure and the icon; windows are created from a class.
bool register_window_class(const std::string& name, window_proc proc, int icon_id);
bool unregister_window_class(const std::string& name);
bool window_class_registered(const std::string& name);

wnd create_window(const std::string& class_name, const std::string& title, std::uint32_t style, int x, int y, int width,
                  int height);
// Sends msg::destroy to the window's procedure, then removes the window.
bool destroy_window(wnd w);
bool window_exists(wnd w);
void show_window(wnd w, show_command cmd);
void set_window_placement(wnd w, int x, int y, int width, int height);
void set_window_style(wnd w, std::uint32_t style);
std::uint32_t window_style(wnd w);
std::string window_title(wnd w);
void client_size(wnd w, int& width, int& height);
// Outer rectangle on the screen.
void window_rect(wnd w, int& x, int& y, int& width, int& height);
bool window_minimized(wnd w);
SDL_Window* sdl_window(wnd w);  // the SDL window behind a handle (null in the null back end)
// Shows a picture of 0xAARRGGBB pixels (top row first) centred in the window's client area on
// black, through the program's shared GL context (made here when no device exists yet). False
// when the window has no display (the null back end) or GL cannot start.
bool show_picture(wnd w, const std::uint32_t* argb, int width, int height);

int system_metric(metric m);

// The message queue. post_message may be called from any thread.
void post_message(wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
void post_quit_message(int code);
// Takes the oldest message; when none waits, the display's next event is translated (one event
// at a time, so the key state follows the messages handled). False when none.
bool peek_message(message& out);
std::intptr_t dispatch_message(const message& m);
std::intptr_t send_message(wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
// What the system does with a message a procedure does not handle (a close destroys the window).
std::intptr_t default_window_proc(wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);

// Keyboard and mouse state as seen through the messages delivered so far.
bool key_is_down(int vk);
bool left_button_is_down();
void cursor_position(int& x, int& y);  // in the client area of the window under the mouse
void show_cursor(bool show);
bool cursor_shown();
// The pointer's shape over the program's windows (SDL system cursors; recorded on the null back end).
enum class cursor_shape { arrow, move, size_we, size_ns };
void set_cursor(cursor_shape shape);
cursor_shape current_cursor();

// A question in a system message box with OK and Cancel (text in Windows-1252), owned by the
// window when one is given; true for OK. The SDL back end shows it and waits for the answer (a
// box that cannot be shown answers Cancel); the null back end shows nothing and answers what a
// test set, Cancel until one does. An answer set for every back end stands in for the user.
enum class question_icon { information, warning, error };
bool ask_ok_cancel(const std::string& title, const std::string& text, question_icon icon, wnd owner = nullptr);
// A notice in a system message box with OK alone, as above; it waits for OK on the SDL back end
// and is only recorded (questions_asked) where a test answers or there is no display.
void show_notice(const std::string& title, const std::string& text, question_icon icon, wnd owner = nullptr);
enum class question_answer { user, ok, cancel };  // user: the box is shown (null back end: Cancel)
void answer_questions(question_answer answer);
// Why the last question could not be shown (it was answered Cancel); empty when it was shown.
std::string question_error();
// Questions asked since the window system started, "<title>: <text>", oldest first.
const std::vector<std::string>& questions_asked();

bool set_clipboard_text(const std::string& text);  // text in Windows-1252
std::string clipboard_text();

// Translation of one display event into message records (pure apart from the key and button
// state it keeps); exposed so tests can feed made-up events.
std::vector<message> translate_event(const SDL_Event& e);
// Virtual-key number for an SDL key, given whether Num Lock is on; 0 when unknown.
int virtual_key(int sdl_scancode, int sdl_keycode, bool numlock_on);
// Windows-1252 code of a Unicode code point, or -1 when it has none.
int cp1252_from_unicode(std::uint32_t cp);
std::string utf8_from_cp1252(const std::string& text);
std::string cp1252_from_utf8(const std::string& text);
// False when the bytes are not well-formed UTF-8 (a name written in Windows-1252, say).
bool valid_utf8(const std::string& text);

// Null back end helper for tests: forget all key and button state.
void reset_input_state();

}  // namespace platform
