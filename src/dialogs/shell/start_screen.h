// The start screen's state besides its rects: the two horns, when they sounded, the fade of the
// last position's picture and the news fetch. Tests read it; nothing else needs to.
#pragma once
#include <string>

#include "platform/background_task.h"

class gui_window;
class sound_buffer;

struct start_screen_state {
  // 1-based rect indices of the root, remembered at the build so that clicks can be matched.
  int boat_a = 0, boat_b = 0, news = 0, news_box = 0, last_picture = 0;
  int buttons[5] = {};  // Situations, Settings, Help, Resume, Exit
  sound_buffer* horn_a = nullptr;
  sound_buffer* horn_b = nullptr;
  bool horn_played = false;  // from the boats passing each other until one wraps round
  bool horn_b_next = false;
  float picture_alpha = 0;  // 0 .. 255
  // The news page's text is read on a thread of its own, one fetch at a time.
  platform::background_task news_fetch;
  std::string news_address;  // of the fetch in flight, also opened by a click on the news
  bool news_address_missing_said = false;
};
start_screen_state& start_screen();

// Waits for a news fetch in flight and shows its answer on the start screen's root as the next
// frame would; false when none was started (tests).
bool finish_news_fetch(gui_window& root);

// The start screen's buttons, in their order.
enum start_button : int { button_situations, button_settings, button_help, button_resume, button_exit };
