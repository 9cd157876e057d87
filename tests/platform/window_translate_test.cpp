/*
 * Hands hand-built SDL events to translate_event and checks the Windows-style messages that come
 * back: the message id, the virtual key, character or button flags in wparam, and the packed
 * fields of lparam. The translator remembers held keys, held buttons and the last pointer position
 * from call to call, so the order of events inside a test is part of what it checks. key_is_down
 * reads that same memory, and the Translate fixture clears it around every test.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/window.h"

using namespace platform;

namespace {

SDL_Event key_event(bool down, SDL_Scancode sc, SDL_Keycode sym, bool repeat = false, Uint16 mod = 0) {
  SDL_Event e;
  // SDL_Event is a union, so it is cleared whole: fields not set below, such as the window id and
  // timestamp, would otherwise hold stack garbage.
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// The input state outlives a test, and some tests end with a key still held (Control, in the Shift
// and Control one). Clearing it on both sides keeps such a key out of the next test, whatever the
// order they run in.
class Translate : public ::testing::Test {
 protected:
  void SetUp() override { reset_input_state(); }
  void TearDown() override { reset_input_state(); }
};

// Num Lock decides the keypad rows: the same scancode KP_8 gives 0x68 with KMOD_NUM and vk::up
// without. The extended flag then tells that arrow (false) from the one on the arrow key (true),
// and likewise the keypad's Enter, which has it.
TEST_F(Translate, KeysBecomeVirtualKeyNumbers) {
  struct row {
    SDL_Scancode sc;
    SDL_Keycode sym;
    Uint16 mod;
    int vk;
    bool extended;
  } rows[] = {
      {SDL_SCANCODE_A, SDLK_a, 0, 'A', false},
      {SDL_SCANCODE_Z, SDLK_z, 0, 'Z', false},
      {SDL_SCANCODE_0, SDLK_0, 0, '0', false},
      {SDL_SCANCODE_7, SDLK_7, 0, '7', false},
      {SDL_SCANCODE_F1, SDLK_F1, 0, 0x70, false},
      {SDL_SCANCODE_F12, SDLK_F12, 0, 0x7B, false},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, 0x60, false},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, 0x68, false},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, vk::up, false},  // Num Lock off: the arrow on that key
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, vk::decimal, false},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, vk::add, false},
      {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0, vk::divide, true},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, vk::enter, true},
      {SDL_SCANCODE_UP, SDLK_UP, 0, vk::up, true},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, vk::left, true},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, vk::next, true},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 0, vk::space, false},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, vk::control, true},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, vk::shift, false},
  };
  for (const auto& r : rows) {
    // Each row starts with nothing held, whatever the row before it left behind.
    reset_input_state();
    auto msgs = translate_event(key_event(true, r.sc, r.sym, false, r.mod));
    // At least one, not exactly one: a key such as Enter may add a character message, and the key
    // message still has to come first.
    ASSERT_GE(msgs.size(), 1u) << SDL_GetScancodeName(r.sc);
    EXPECT_EQ(msgs[0].id, msg::key_down) << SDL_GetScancodeName(r.sc);
    EXPECT_EQ(static_cast<int>(msgs[0].wparam), r.vk) << SDL_GetScancodeName(r.sc);
    // Bit 24 of lparam is the extended-key flag.
    EXPECT_EQ((msgs[0].lparam >> 24) & 1, r.extended ? 1 : 0) << SDL_GetScancodeName(r.sc);
    EXPECT_EQ(msgs[0].lparam & 0xFFFF, 1);  // repeat count
    auto up = translate_event(key_event(false, r.sc, r.sym, false, r.mod));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].id, msg::key_up);
    // Bit 31 may be the sign bit of lparam; the mask drops any copies of it that the shift brings
    // down.
    EXPECT_EQ((up[0].lparam >> 31) & 1, 1);  // transition state of a release
  }
}

// Bit 30 of lparam says whether the key was already down: 0 for the first press, 1 for the repeat.
// A repeat is still a key_down, not a message of its own.
TEST_F(Translate, AutoRepeatMarksThePreviousKeyState) {
  auto first = translate_event(key_event(true, SDL_SCANCODE_W, SDLK_w));
  auto again = translate_event(key_event(true, SDL_SCANCODE_W, SDLK_w, true));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ((first[0].lparam >> 30) & 1, 0);
  EXPECT_EQ((again[0].lparam >> 30) & 1, 1);
  EXPECT_EQ(again[0].id, msg::key_down);
}

// Left and right keys share one virtual key, so the right Control is seen as vk::control. Letting
// Shift go must leave Control held.
TEST_F(Translate, ShiftAndControlAreHeldWhileOtherKeysArrive) {
  translate_event(key_event(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
  EXPECT_TRUE(key_is_down(vk::shift));
  EXPECT_FALSE(key_is_down(vk::control));
  translate_event(key_event(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL));
  EXPECT_TRUE(key_is_down(vk::control));
  auto msgs = translate_event(key_event(true, SDL_SCANCODE_T, SDLK_t));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].wparam, static_cast<std::uintptr_t>('T'));
  translate_event(key_event(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
  EXPECT_FALSE(key_is_down(vk::shift));
  EXPECT_TRUE(key_is_down(vk::control));
}

// Releasing Alt adds the menu command when no other key was pressed while it was down. The key
// pressed with Alt arrives as sys_key_down.
TEST_F(Translate, AltAloneAndF10OpenTheKeyMenuButAltWithAKeyDoesNot) {
  auto down = translate_event(key_event(true, SDL_SCANCODE_LALT, SDLK_LALT));
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].id, msg::sys_key_down);
  auto up = translate_event(key_event(false, SDL_SCANCODE_LALT, SDLK_LALT));
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0].id, msg::sys_key_up);
  EXPECT_EQ(up[1].id, msg::sys_command);
  EXPECT_EQ(up[1].wparam, sys_command_key_menu);

  // Nothing is reset here: the Alt tap above must leave no trace that changes this second round.
  translate_event(key_event(true, SDL_SCANCODE_LALT, SDLK_LALT));
  auto combo = translate_event(key_event(true, SDL_SCANCODE_X, SDLK_x));
  ASSERT_EQ(combo.size(), 1u);
  EXPECT_EQ(combo[0].id, msg::sys_key_down);
  translate_event(key_event(false, SDL_SCANCODE_X, SDLK_x));
  auto alt_up = translate_event(key_event(false, SDL_SCANCODE_LALT, SDLK_LALT));
  ASSERT_EQ(alt_up.size(), 1u);
  EXPECT_EQ(alt_up[0].id, msg::sys_key_up);

  // No Alt is held now, yet F10 is a system key by itself. Its menu command comes with the
  // release, not the press.
  auto f10 = translate_event(key_event(true, SDL_SCANCODE_F10, SDLK_F10));
  ASSERT_EQ(f10.size(), 1u);
  EXPECT_EQ(f10[0].id, msg::sys_key_down);
  auto f10_up = translate_event(key_event(false, SDL_SCANCODE_F10, SDLK_F10));
  ASSERT_EQ(f10_up.size(), 2u);
  EXPECT_EQ(f10_up[1].id, msg::sys_command);
}

// SDL sends no text input for these keys, so the translator makes the character itself, after the
// key message: 8, 13, 27 and 9 are the ASCII control codes.
TEST_F(Translate, EditingKeysAlsoSendTheirCharacters) {
  struct row {
    SDL_Scancode sc;
    SDL_Keycode sym;
    int ch;
  } rows[] = {{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8}, {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
              {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27}, {SDL_SCANCODE_TAB, SDLK_TAB, 9}};
  for (const auto& r : rows) {
    auto msgs = translate_event(key_event(true, r.sc, r.sym));
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].id, msg::character);
    EXPECT_EQ(static_cast<int>(msgs[1].wparam), r.ch);
    translate_event(key_event(false, r.sc, r.sym));
  }
}

TEST_F(Translate, TextArrivesAsWindows1252Characters) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  // Nine bytes and the terminator fit SDL's 32-byte text buffer.
  std::strcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD");  // a, e acute, euro sign, a CJK character
  auto msgs = translate_event(e);
  ASSERT_EQ(msgs.size(), 3u);  // the CJK character has no code
  EXPECT_EQ(msgs[0].wparam, 'a');
  EXPECT_EQ(msgs[1].wparam, 0xE9u);
  EXPECT_EQ(msgs[2].wparam, 0x80u);
  // Curly quotes sit in 0x80 to 0x9F, where Windows-1252 differs from Latin-1, so a table is
  // needed: cutting U+201C to its low byte would give 0x1C, not 0x93.
  EXPECT_EQ(cp1252_from_utf8("\xE2\x80\x9Cq\xE2\x80\x9D"), "\x93q\x94");
  EXPECT_EQ(utf8_from_cp1252("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
  EXPECT_EQ(cp1252_from_utf8("\xC3"), "?");  // a cut sequence does not read past the end
}

TEST_F(Translate, MouseMessagesPackClientCoordinatesAndButtonFlags) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 300;
  e.button.y = 200;
  auto down = translate_event(e);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].id, msg::left_down);
  EXPECT_EQ(down[0].wparam, mouse_flag_left);
  // The low word holds x and the high word y: 200 * 65536 + 300 = 13107500.
  EXPECT_EQ(low_word_signed(down[0].lparam), 300);
  EXPECT_EQ(high_word_signed(down[0].lparam), 200);
  EXPECT_TRUE(key_is_down(vk::lbutton));

  // The motion event below is filled with no button or modifier, so both of its flags must come
  // from the state that the earlier events left.
  translate_event(key_event(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  // A negative x is stored as the 16-bit value 0xFFFB; read unsigned, it would be 65531.
  e.motion.x = -5;  // dragged outside the window
  e.motion.y = 70;
  auto move = translate_event(e);
  ASSERT_EQ(move.size(), 1u);
  EXPECT_EQ(move[0].id, msg::mouse_move);
  EXPECT_EQ(move[0].wparam, mouse_flag_left | mouse_flag_control);
  EXPECT_EQ(low_word_signed(move[0].lparam), -5);
  EXPECT_EQ(high_word_signed(move[0].lparam), 70);

  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -2;
  auto wheel = translate_event(e);
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(wheel[0].id, msg::mouse_wheel);
  // Each wheel notch counts 120, so -2 gives -240. The high word then holds 0xFF10, which reads as
  // 65296 without the signed cast.
  EXPECT_EQ(static_cast<std::int16_t>(high_word(wheel[0].wparam)), -240);
  EXPECT_EQ(low_word(wheel[0].wparam), static_cast<int>(mouse_flag_left | mouse_flag_control));
  // The wheel event was given no position, so -5 is the x remembered from the last motion.
  EXPECT_EQ(low_word_signed(wheel[0].lparam), -5);

  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  auto up = translate_event(e);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].id, msg::left_up);
  EXPECT_FALSE(key_is_down(vk::lbutton));
}

}  // namespace
