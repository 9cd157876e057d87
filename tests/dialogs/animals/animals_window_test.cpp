// The Select animals window worked with the toolkit's pointer over a scene's objects group: the
// types of the "animals" folder (hostile entries left out or listed safely), the preview and
// the description after the "@" line, Add and Remove, and the scene list read again every three
// seconds of the world clock or at once after a click.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/animals/animals_window.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scenery/animal.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace animals_window_test {

class SelectAnimals : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    ASSERT_NO_FATAL_FAILURE(make_record_device(64, 64));  // the preview is a texture
    scene_proxie& w = g_scene_proxie;
    saved_objects_ = w.objects_group;
    saved_now_ = w.now_ms;
    s().clear_objects();
    w.objects_group = &s().objects;
    w.now_ms = 50000;
    root.style = style_menu_bar;
  }
  void TearDown() override {
    root.shut_down();
    g_scene_proxie.objects_group = saved_objects_;
    g_scene_proxie.now_ms = saved_now_;
    scene_test::TearDown();
  }
  void open() {
    platform::forget_listings();
    root.open_child(select_animals_window_proc, 0);
    w = root.find_child_by_callback(select_animals_window_proc);
    ASSERT_NE(w, nullptr);
    root.tick();
  }
  gui_window* scene_list() const { return w->child_at(1); }
  gui_window* available() const { return w->child_at(2); }
  gui_window* text_window() const { return w->child_at(3); }
  const gui_rect* picture() const { return w->find_rect(kind_picture); }
  std::string text() const {
    const gui_rect* t = text_window()->find_rect(kind_text_area);
    return t && t->text ? t->text : "";
  }
  void click_line(gui_window* list, int n) { click_list_line(root, list, n); }
  void press(const char* text) { click_in_root(root, rect_with_text(w, text)); }
  static std::vector<std::string> lines(const gui_window* list) { return list_lines(list); }
  // The animals of the objects group by name, in group order; those going are marked "-".
  std::vector<std::string> animals() const {
    std::vector<std::string> out;
    const frame* g = s().objects;
    for (int i = 0; i < g->child_count; ++i)
      if (const frame* f = g->children[static_cast<std::size_t>(i)]; f && f->type == frame::type_animal)
        out.push_back((f->remove_pending ? "-" : "") + f->name);
    return out;
  }
  void jpg(const std::string& path, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(64, argb);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::jpg, pixels.data(), 8, 8, bytes));
    tree.file(path, std::string(bytes.begin(), bytes.end()));
  }

  gui root;
  gui_window* w = nullptr;

 private:
  frame** saved_objects_ = nullptr;
  std::int32_t saved_now_ = 0;
};

TEST_F(SelectAnimals, WithoutAnAnimalsFolderTheListIsEmptyAndAddDoesNothing) {
  open();
  EXPECT_STREQ(w->find_rect(kind_title_bar)->text, "Select animals");
  EXPECT_TRUE(lines(available()).empty());
  press("Add");
  EXPECT_TRUE(animals().empty());
  EXPECT_FALSE(picture()->picture);
  EXPECT_EQ(text(), "");
}

TEST_F(SelectAnimals, AddTwiceGivesTwoAndRemoveTakesTheFirstOfTheType) {
  tree.file("animals/gull/animal.cfg", "30 [rmax]\n@\nHerring gull.\n");
  tree.file("animals/seal/animal.cfg", "10 [rmax]\n");
  open();
  EXPECT_EQ(lines(available()), (std::vector<std::string>{"gull", "seal"}));
  click_line(available(), 0);
  press("Add");
  press("Add");
  click_line(available(), 1);
  press("Add");
  EXPECT_EQ(animals(), (std::vector<std::string>{"gull", "gull", "seal"}));
  const auto* first = dynamic_cast<const animal*>(s().objects->children[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->config.rmax, 30);  // loaded as its type
  // The click asked for the scene list at the next tick.
  root.tick();
  EXPECT_EQ(lines(scene_list()), (std::vector<std::string>{"gull", "gull", "seal"}));
  EXPECT_EQ(scene_list()->selected_list_index(), 0);

  press("Remove");
  EXPECT_EQ(animals(), (std::vector<std::string>{"-gull", "gull", "seal"}));
  root.tick();
  EXPECT_EQ(lines(scene_list()), (std::vector<std::string>{"gull", "seal"}));
  // Until the group's step takes it away, the next Remove of the type takes the next one.
  click_line(scene_list(), 0);
  press("Remove");
  EXPECT_EQ(animals(), (std::vector<std::string>{"-gull", "-gull", "seal"}));
  root.tick();
  EXPECT_EQ(lines(scene_list()), std::vector<std::string>{"seal"});
}

TEST_F(SelectAnimals, TheSceneListIsReadAgainEveryThreeSecondsOfTheWorldClock) {
  tree.file("animals/gull/animal.cfg", "");
  open();
  EXPECT_TRUE(lines(scene_list()).empty());
  // An animal that comes from elsewhere (a situation, a peer) shows at the next refresh.
  g_scene_proxie.add_to_objects(make_animal("gull"));
  g_scene_proxie.now_ms += 2999;
  root.tick();
  EXPECT_TRUE(lines(scene_list()).empty());
  g_scene_proxie.now_ms += 2;
  root.tick();
  EXPECT_EQ(lines(scene_list()), std::vector<std::string>{"gull"});
}

TEST_F(SelectAnimals, PreviewAndDescriptionFollowTheChosenType) {
  jpg("animals/gull/animal.jpg", 0xFF2080C0);
  tree.file("animals/gull/animal.cfg", "30 [rmax]\n@\nHerring gull.\nCries.\n");
  tree.file("animals/seal/animal.cfg", "10 [rmax]\r\n@\r\nGrey seal.\r\n");
  tree.file("animals/crab/animal.cfg", "1 [speed]\n");
  tree.folder("animals/deer");
  open();
  ASSERT_EQ(lines(available()), (std::vector<std::string>{"crab", "deer", "gull", "seal"}));
  struct row {
    int line;
    bool picture;
    std::string text;
  };
  for (const row& r : {row{2, true, "Herring gull.\nCries.\n"}, row{3, false, "Grey seal.\r\n"}, row{0, false, ""},
                       row{1, false, ""}}) {
    SCOPED_TRACE(r.line);
    click_line(available(), r.line);
    EXPECT_EQ(static_cast<bool>(picture()->picture), r.picture);
    EXPECT_EQ(text(), r.text);
  }
  // The scene list shows its selected type the same way.
  click_line(available(), 2);
  press("Add");
  root.tick();
  click_line(available(), 0);
  click_line(scene_list(), 0);
  EXPECT_TRUE(picture()->picture);
  EXPECT_EQ(text(), "Herring gull.\nCries.\n");
}

TEST_F(SelectAnimals, HostileFoldersAreLeftOutOrListedSafely) {
  tree.file("animals/gull/animal.cfg", "");
  tree.folder("animals/" + std::string(200, 'w'));
  tree.file("animals/notes.txt", "not a folder");
  tree.file("outside/animal.cfg", "@\nsecret\n");
  std::error_code ec;
  std::filesystem::create_directory_symlink(std::filesystem::path(tree.root()) / "outside",
                                            std::filesystem::path(tree.root()) / "animals" / "away", ec);
  ASSERT_FALSE(ec) << ec.message();
  tree.folder("animals/ab");  // a short name is a name like any other
  open();
  EXPECT_EQ(lines(available()), (std::vector<std::string>{"ab", "gull"}));
  click_line(available(), 0);
  press("Add");
  EXPECT_EQ(animals(), std::vector<std::string>{"ab"});
}

}  // namespace animals_window_test
