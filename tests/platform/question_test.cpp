// The system question of the window system: the null back end answers Cancel until a test sets
// an answer (saying that it showed none), and every question asked is kept in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"

namespace {

TEST(Question, TheNullBackEndAnswersWhatWasSetAndCancelOtherwise) {
  using namespace platform;
  shutdown_windows();
  ASSERT_TRUE(init_windows(window_backend::null));
  EXPECT_FALSE(ask_ok_cancel("Title", "First", question_icon::information));
  answer_questions(question_answer::ok);
  EXPECT_TRUE(ask_ok_cancel("Title", "Second", question_icon::warning));
  answer_questions(question_answer::cancel);
  EXPECT_FALSE(ask_ok_cancel("Other", "Third", question_icon::error));
  answer_questions(question_answer::user);
  EXPECT_TRUE(question_error().empty());
  EXPECT_FALSE(ask_ok_cancel("Other", "Fourth", question_icon::information));
  EXPECT_EQ(question_error(), "no display");
  EXPECT_EQ(questions_asked(),
            (std::vector<std::string>{"Title: First", "Title: Second", "Other: Third", "Other: Fourth"}));
  shutdown_windows();
  ASSERT_TRUE(init_windows(window_backend::null));
  EXPECT_TRUE(questions_asked().empty());
  shutdown_windows();
}

}  // namespace
