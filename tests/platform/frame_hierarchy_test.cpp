/*
 * Builds frame trees from parsed model files through an allocator supplied by the caller, and
 * checks their shape, animation and clean-up. Bytes go through read() into an x_document;
 * load_frame_hierarchy then asks counting_allocator for each frame and mesh container and links
 * them by first_child, sibling and meshes. The allocator counts what is alive, so after
 * destroy_frame_hierarchy, or after a failed load, its counters must be back at zero. A tree
 * therefore has to be destroyed with the same allocator that made it, before the counters are
 * read.
 */
#include "platform/gfx/frame_hierarchy.h"

#include <gtest/gtest.h>

#include "platform/gfx/xfile.h"
#include "support/x_encode.h"

using gfx::hierarchy_frame;
using gfx::hierarchy_mesh;

namespace {

// Frames and containers with fields of the caller's own, as the skinned-model class has them.
struct my_frame : hierarchy_frame {
  mat4 combined = mat4::identity();
};
struct my_container : hierarchy_mesh {
  gfx::mesh_data mesh;
  std::unique_ptr<gfx::skin_info> skin;
  // Only the length of the source's adjacency list is kept: the body's single triangle gives 3.
  std::size_t adjacency = 0;
};

// Makes the derived types above and hands them out as their bases. It sets no names, transforms or
// links; the tests still expect them on the finished tree, so filling them in is the loader's
// part. The live counters show leaks, while the made counters only grow.
class counting_allocator : public gfx::hierarchy_allocator {
 public:
  int live_frames = 0, live_containers = 0, frames_made = 0, containers_made = 0;
  // The default of -1 matches no call, as containers_made counts up from 0.
  int fail_container_at = -1;  // refuse the n-th container (0-based)
  std::vector<std::string> frame_names;

  gfx::result create_frame(const std::string& name, hierarchy_frame*& out) override {
    out = new my_frame;
    frame_names.push_back(name);
    ++live_frames, ++frames_made;
    return gfx::ok;
  }
  gfx::result create_mesh_container(gfx::mesh_container_source&& source, hierarchy_mesh*& out) override {
    // The count goes up even for a refused call. With fail_container_at at 1, the first call
    // compares 0 and succeeds, the second compares 1 and is refused, leaving out and
    // live_containers untouched.
    if (containers_made++ == fail_container_at) return gfx::out_of_memory;
    auto* c = new my_container;
    c->mesh = std::move(source.mesh);
    c->skin = std::move(source.skin);
    c->adjacency = source.adjacency.size();
    out = c;
    ++live_containers;
    return gfx::ok;
  }
  void destroy_frame(hierarchy_frame* f) override {
    // The cast restores the type create_frame made, so the delete is right whether or not the base
    // has a virtual destructor. A frame from another allocator must not come here.
    delete static_cast<my_frame*>(f);
    --live_frames;
  }
  void destroy_mesh_container(hierarchy_mesh* m) override {
    delete static_cast<my_container*>(m);
    --live_containers;
  }
};

// Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value. A
// parse error thus marks the test failed, but the caller still goes on with whatever doc holds.
gfx::x_document read(const std::vector<std::uint8_t>& bytes) {
  gfx::x_document doc;
  std::string error;
  EXPECT_TRUE(gfx::read_x(bytes, doc, error)) << error;
  return doc;
}

// Needs a frame with at least one mesh, made by counting_allocator: neither the null case nor the
// type is checked.
my_container& first_mesh(hierarchy_frame* f) { return *static_cast<my_container*>(f->meshes); }

}  // namespace

TEST(frame_hierarchy, loads_frames_meshes_and_animation_through_the_callbacks) {
  gfx::x_document doc = read(xtest::read_fixture("hierarchy.x"));
  counting_allocator alloc;
  hierarchy_frame* root = nullptr;
  std::unique_ptr<gfx::animation_controller> controller;
  std::string error;
  ASSERT_EQ(gfx::load_frame_hierarchy(doc, alloc, root, controller, error), gfx::ok) << error;
  ASSERT_NE(root, nullptr);
  // Names are recorded in order of creation, so this also pins that a parent is made before its
  // children and siblings follow file order.
  EXPECT_EQ(alloc.frame_names, (std::vector<std::string>{"Body", "Wheel_L", "Wheel_R"}));
  EXPECT_EQ(root->name, "Body");
  EXPECT_EQ(root->sibling, nullptr);
  EXPECT_EQ(root->transform, mat4::translation(0, 2, 0));
  ASSERT_NE(root->meshes, nullptr);
  my_container& body = first_mesh(root);
  EXPECT_EQ(body.name, "BodyMesh");
  EXPECT_EQ(body.next, nullptr);
  EXPECT_EQ(body.mesh.face_count(), 1u);
  EXPECT_EQ(body.adjacency, 3u);
  EXPECT_EQ(body.skin, nullptr);
  ASSERT_EQ(body.mesh.materials().size(), 1u);
  EXPECT_EQ(body.mesh.materials()[0].mat.diffuse, (color_value{0.5f, 0.5f, 0.5f, 1}));

  hierarchy_frame* left = root->first_child;
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->name, "Wheel_L");
  EXPECT_EQ(left->transform, mat4::translation(-1, 0, 0));
  EXPECT_EQ(first_mesh(left).name, "WheelMesh_L");
  ASSERT_NE(left->sibling, nullptr);
  EXPECT_EQ(left->sibling->name, "Wheel_R");

  EXPECT_EQ(gfx::find_frame(root, "Wheel_R"), left->sibling);
  EXPECT_EQ(gfx::find_frame(root, "Body"), root);
  EXPECT_EQ(gfx::find_frame(root, "wheel_r"), nullptr);  // names match exactly
  EXPECT_EQ(gfx::find_frame(nullptr, "Body"), nullptr);

  // The controller has both sets, the file's last first, as the platform the models were made for
  // lists them; set 0 is on track 0, and the controller writes the frames' matrices.
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->set_count(), 2u);
  EXPECT_EQ(controller->set(0).name, "Idle");
  EXPECT_EQ(controller->set(1).name, "Roll");
  EXPECT_EQ(controller->output_count(), 3u);
  EXPECT_EQ(controller->track_state(0).set, 0);
  EXPECT_TRUE(controller->track_state(0).enabled);
  EXPECT_FALSE(controller->track_state(1).enabled);
  controller->advance_time(0.5);
  EXPECT_NEAR(root->transform.m[3][1], 2, 1e-5f);  // Idle holds the body still
  controller->set_track_set(0, 1);
  // Rewinds the track, so that Roll is sampled at 0.5 whatever position Idle had reached. There
  // the body has risen from 2 to 3 and the left wheel has moved 1 along z.
  controller->set_track_position(0, 0);
  controller->advance_time(0.5);
  EXPECT_NEAR(root->transform.m[3][1], 3, 1e-5f);
  EXPECT_NEAR(left->transform.m[3][2], 1, 1e-5f);

  // The controller writes into these frames' matrices, so it must not be advanced after this.
  gfx::destroy_frame_hierarchy(root, alloc);
  EXPECT_EQ(alloc.live_frames, 0);
  EXPECT_EQ(alloc.live_containers, 0);
}

TEST(frame_hierarchy, skinned_meshes_come_with_their_bones) {
  gfx::x_document doc = read(xtest::read_fixture("skinned.x"));
  counting_allocator alloc;
  hierarchy_frame* root = nullptr;
  std::unique_ptr<gfx::animation_controller> controller;
  std::string error;
  ASSERT_EQ(gfx::load_frame_hierarchy(doc, alloc, root, controller, error), gfx::ok) << error;
  my_container& strip = first_mesh(root);
  ASSERT_NE(strip.skin, nullptr);
  EXPECT_EQ(strip.skin->bones.size(), 2u);
  // The skin and the mesh have to agree on the vertex count, since the bones refer to vertices of
  // this mesh.
  EXPECT_EQ(strip.skin->vertex_count, strip.mesh.vertex_count());
  // Every bone names a frame of the tree.
  for (const auto& b : strip.skin->bones) EXPECT_NE(gfx::find_frame(root, b.name), nullptr) << b.name;
  EXPECT_TRUE(strip.mesh.materials().empty());  // the file gives none
  gfx::destroy_frame_hierarchy(root, alloc);
  EXPECT_EQ(alloc.live_frames + alloc.live_containers, 0);
}

// A mesh outside any frame gets a frame of its own with an empty name. The top level becomes one
// sibling chain in file order, here the wrapper of A, then F, then the wrapper of B, and root is
// its first link.
TEST(frame_hierarchy, top_level_meshes_get_unnamed_frames) {
  gfx::x_document doc = read(xtest::bytes_of(R"(xof 0303txt 0032
Mesh A { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
Frame F { }
Mesh B { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
)"));
  counting_allocator alloc;
  hierarchy_frame* root = nullptr;
  std::unique_ptr<gfx::animation_controller> controller;
  std::string error;
  ASSERT_EQ(gfx::load_frame_hierarchy(doc, alloc, root, controller, error), gfx::ok) << error;
  EXPECT_EQ(controller, nullptr);  // no animation sets
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "");
  EXPECT_EQ(first_mesh(root).name, "A");
  ASSERT_NE(root->sibling, nullptr);
  EXPECT_EQ(root->sibling->name, "F");
  ASSERT_NE(root->sibling->sibling, nullptr);
  EXPECT_EQ(first_mesh(root->sibling->sibling).name, "B");
  gfx::destroy_frame_hierarchy(root, alloc);
  EXPECT_EQ(alloc.live_frames + alloc.live_containers, 0);
}

TEST(frame_hierarchy, failures_leave_nothing_behind) {
  struct failing {
    const char* what;
    std::string file;
    int fail_container_at;
    gfx::result expected;
  };
  // Turned into a string so that the fixture fits the same table as the inline files; bytes_of
  // turns it back.
  const std::string hierarchy = [] {
    auto b = xtest::read_fixture("hierarchy.x");
    return std::string(b.begin(), b.end());
  }();
  // Each file must parse, as read() expects success, so the error has to come from building the
  // tree. In the second case the face names vertex 7 while the mesh has only 0 to 2. The last
  // shows that a file with neither frames nor meshes is an error, not an empty tree.
  const failing cases[] = {
      {"the allocator refuses the second mesh", hierarchy, 1, gfx::out_of_memory},
      {"a broken mesh deep in the tree",
       "xof 0303txt 0032\nFrame A { Frame B { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; } } }", -1, gfx::invalid_data},
      {"a bad animation", "xof 0303txt 0032\nFrame A { }\nAnimationSet { Animation { { A } AnimationKey { 7; 0;; } } }", -1,
       gfx::invalid_data},
      {"nothing to build", "xof 0303txt 0032\nMaterial { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }", -1, gfx::invalid_data},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::x_document doc = read(xtest::bytes_of(c.file));
    // A new allocator for each case, as containers_made is never reset and would shift which
    // container is refused.
    counting_allocator alloc;
    alloc.fail_container_at = c.fail_container_at;
    // Starts as a non-null pointer that is never followed, so the null check below proves that the
    // loader itself cleared it. The controller starts out non-null for the same reason.
    hierarchy_frame* root = reinterpret_cast<hierarchy_frame*>(&alloc);  // overwritten
    auto controller = std::make_unique<gfx::animation_controller>();
    std::string error;
    EXPECT_EQ(gfx::load_frame_hierarchy(doc, alloc, root, controller, error), c.expected);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(controller, nullptr);
    // With root null the caller has nothing to destroy, so the loader must already have handed
    // back whatever it made before failing.
    EXPECT_EQ(alloc.live_frames, 0);
    EXPECT_EQ(alloc.live_containers, 0);
  }
}

TEST(frame_hierarchy, loads_from_a_file_by_name) {
  counting_allocator alloc;
  hierarchy_frame* root = nullptr;
  std::unique_ptr<gfx::animation_controller> controller;
  std::string error;
  ASSERT_EQ(gfx::load_frame_hierarchy_file(std::string(QUELMAR_FIXTURES) + "/models/hierarchy.x", alloc, root,
                                           controller, error),
            gfx::ok)
      << error;
  EXPECT_EQ(root->name, "Body");
  gfx::destroy_frame_hierarchy(root, alloc);
  EXPECT_NE(gfx::load_frame_hierarchy_file("no/such/file.x", alloc, root, controller, error), gfx::ok);
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // Covers both loads: the first tree was handed back, and the failed one left no frame alive.
  EXPECT_EQ(alloc.live_frames, 0);
}
