/*
 * Builds a tree of frames and meshes from a parsed x document, with the caller's allocator
 * creating and destroying every node. Top-level frames and meshes become a sibling list starting
 * at the root, and nested frames are filled in recursively. Animation sets are read only after the
 * tree stands, because the controller is then given the address of each named frame's transform. A
 * new node is linked before its contents load, so after a failure one walk from the root frees
 * what was built.
 */
#include "platform/gfx/frame_hierarchy.h"

#include "platform/gfx/mesh_io.h"
#include "platform/gfx/xfile.h"

namespace gfx {

namespace {

// Creates nodes for one load. It holds references to the allocator and the error text, so both
// must outlive it. List tails stay with the callers, which lets nodes be appended in file order
// without walking the list.
class loader {
 public:
  loader(hierarchy_allocator& alloc, std::string& error) : alloc_(alloc), error_(error) {}

  result new_frame(const std::string& name, hierarchy_frame*& out) {
    out = nullptr;
    result r = alloc_.create_frame(name, out);
    // An allocator that reports ok but gives no frame counts as failed, so callers may use `out`
    // unchecked after ok.
    if (r != ok || !out) {
      error_ = "the frame allocator refused frame '" + name + "'";
      out = nullptr;
      return r != ok ? r : fail;
    }
    out->name = name;
    // Every field is set here, whatever the allocator left in it: the tree walks rely on null
    // links, and a frame with no matrix in the file keeps this identity.
    out->transform = mat4::identity();
    out->meshes = nullptr;
    out->sibling = nullptr;
    out->first_child = nullptr;
    return ok;
  }

  // `tail` is the last mesh of the frame's list, null while the list is empty, and moves on to the
  // new container.
  result add_mesh(const x_object& mesh, hierarchy_frame& frame, hierarchy_mesh*& tail) {
    mesh_container_source src;
    src.name = mesh.name();
    auto skin = std::make_unique<skin_info>();
    std::string why;
    if (!load_mesh(mesh, src.mesh, skin.get(), why)) {
      error_ = why;
      return invalid_data;
    }
    src.adjacency = src.mesh.adjacency();
    // The skin is handed over only when it has content, so a null src.skin tells the allocator
    // that the mesh is not skinned.
    if (!skin->empty()) src.skin = std::move(skin);
    hierarchy_mesh* c = nullptr;
    result r = alloc_.create_mesh_container(std::move(src), c);
    if (r != ok) {
      error_ = "the mesh allocator refused mesh '" + mesh.name() + "'";
      return r;
    }
    if (!c) return ok;  // the allocator may pass on a mesh
    c->name = mesh.name();
    c->next = nullptr;
    (tail ? tail->next : frame.meshes) = c;
    tail = c;
    return ok;
  }

  // Appends the contents of `obj` to a frame that new_frame has just reset. It returns at the
  // first error and leaves the partly built tree to load_frame_hierarchy to free.
  result fill_frame(const x_object& obj, hierarchy_frame& frame) {
    hierarchy_frame* child_tail = nullptr;
    hierarchy_mesh* mesh_tail = nullptr;
    for (const auto& c : obj.children()) {
      const x_object* o = c.object();
      if (!o) continue;
      if (o->is("FrameTransformMatrix") && c.owned) {
        auto v = o->values("frameMatrix");
        // With any other number of values the transform stays identity. Values run row by row:
        // number 7 goes to m[1][3].
        if (v.size() == 16)
          for (int i = 0; i < 16; ++i) frame.transform.m[i / 4][i % 4] = static_cast<float>(v[i]);
      } else if (o->is("Mesh")) {
        if (result r = add_mesh(*o, frame, mesh_tail); r != ok) return r;
      } else if (o->is("Frame") && c.owned) {
        // A referenced frame is not copied in: it would loop when it is an ancestor.
        hierarchy_frame* child;
        if (result r = new_frame(o->name(), child); r != ok) return r;
        (child_tail ? child_tail->sibling : frame.first_child) = child;
        child_tail = child;
        if (result r = fill_frame(*o, *child); r != ok) return r;
      }
    }
    return ok;
  }

 private:
  hierarchy_allocator& alloc_;
  std::string& error_;
};

// Visits a frame, then its children, then its siblings, until `f` returns false. The sibling is
// pushed first so that the child is popped first: A with child B and sibling C gives A, B, C. The
// stack of its own keeps long sibling chains from deepening the call stack.
template <class F>
void each_frame(hierarchy_frame* root, F&& f) {
  std::vector<hierarchy_frame*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    hierarchy_frame* fr = stack.back();
    stack.pop_back();
    if (fr->sibling) stack.push_back(fr->sibling);
    if (fr->first_child) stack.push_back(fr->first_child);
    if (!f(fr)) return;
  }
}

}  // namespace

result load_frame_hierarchy(const x_document& doc, hierarchy_allocator& alloc, hierarchy_frame*& root,
                            std::unique_ptr<animation_controller>& controller, std::string& error) {
  root = nullptr;
  controller.reset();
  error.clear();
  loader ld(alloc, error);
  hierarchy_frame* tail = nullptr;
  result r = ok;
  for (const auto& o : doc.objects) {
    if (!o->is("Frame") && !o->is("Mesh")) continue;
    hierarchy_frame* f;
    // A top-level mesh gets an unnamed frame with an identity transform to hold it.
    r = ld.new_frame(o->is("Frame") ? o->name() : std::string(), f);
    if (r != ok) break;
    (tail ? tail->sibling : root) = f;
    tail = f;
    if (o->is("Frame")) {
      r = ld.fill_frame(*o, *f);
    } else {
      hierarchy_mesh* mesh_tail = nullptr;
      r = ld.add_mesh(*o, *f, mesh_tail);
    }
    if (r != ok) break;
  }
  // Checked only when nothing failed before, so an earlier error text is not replaced.
  if (r == ok && !root) {
    error = "the file holds no frame or mesh";
    r = invalid_data;
  }
  std::vector<animation_set> sets;
  if (r == ok) {
    double tps = ticks_per_second(doc);
    for (const auto& o : doc.objects) {
      if (!o->is("AnimationSet")) continue;
      animation_set s;
      if (!read_animation_set(*o, tps, s, error)) {
        r = invalid_data;
        break;
      }
      sets.push_back(std::move(s));
    }
  }
  // Also reached when only an animation set was bad: the caller gets the whole hierarchy or a null
  // root.
  if (r != ok) {
    destroy_frame_hierarchy(root, alloc);
    root = nullptr;
    if (error.empty()) error = "the hierarchy could not be built";
    return r;
  }
  // Without sets the controller stays null, which callers have to expect even on ok.
  if (!sets.empty()) {
    // The controller lists a file's sets last first, as the platform the models were made for
    // lists them: set 0, the one that plays after loading and gives the model its period, is the
    // file's last AnimationSet. Callers that want a set by name look it up in any order.
    controller = std::make_unique<animation_controller>(2);
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) controller->add_set(std::move(*it));
    each_frame(root, [&](hierarchy_frame* f) {
      // Unnamed frames, such as those made for top-level meshes, have no name to be matched by and
      // are left out.
      if (!f->name.empty()) controller->register_output(f->name, &f->transform);
      return true;
    });
    controller->set_track_set(0, 0);
    controller->set_track_enabled(0, true);
  }
  return ok;
}

result load_frame_hierarchy_file(const std::string& path, hierarchy_allocator& alloc, hierarchy_frame*& root,
                                 std::unique_ptr<animation_controller>& controller, std::string& error) {
  // Cleared here as well, because a failed read returns before load_frame_hierarchy can do it.
  root = nullptr;
  controller.reset();
  x_document doc;
  if (!read_x_file(path, doc, error)) return invalid_data;
  return load_frame_hierarchy(doc, alloc, root, controller, error);
}

// Frees the root, its siblings and everything below them; a null root is fine. Both links are read
// before the frame is destroyed, and a frame's meshes go before the frame itself.
void destroy_frame_hierarchy(hierarchy_frame* root, hierarchy_allocator& alloc) {
  std::vector<hierarchy_frame*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    hierarchy_frame* f = stack.back();
    stack.pop_back();
    if (f->sibling) stack.push_back(f->sibling);
    if (f->first_child) stack.push_back(f->first_child);
    for (hierarchy_mesh* m = f->meshes; m;) {
      hierarchy_mesh* next = m->next;
      alloc.destroy_mesh_container(m);
      m = next;
    }
    alloc.destroy_frame(f);
  }
}

// With duplicate names the first in each_frame's order wins, so a child is found before its
// parent's sibling. Null when nothing matches.
hierarchy_frame* find_frame(hierarchy_frame* root, std::string_view name) {
  hierarchy_frame* found = nullptr;
  each_frame(root, [&](hierarchy_frame* f) {
    if (f->name == name) {
      found = f;
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace gfx
