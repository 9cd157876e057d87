// The standard components under "components": a model and an element file each, the parts a user
// assembles a vehicle from in the components window. The bodies carry the vehicle's mass and
// floats or wheels; the other parts add one element (and its model) at the component's origin.
#include <algorithm>
#include <string>
#include <vector>

#include "vehicle_kit.h"
#include "vehicles.h"

namespace tool {

namespace {

// A point element of a body: a ground contact, or a float that carries a quarter of the hull's
// weight a hand's breadth down (the default water spring would let it settle metres deep) and
// drags as a planing hull does (the default friction would hold it at walking pace).
void point(cfg_text& c, const char* name, vec3 at, double max_float) {
  // The hull's 900 kg weigh about 8830 N, so 2207 N fall to each of its four floats; at 12000 per
  // metre they balance some 0.18 m down. A max_float of 0 makes a plain contact, which gets no
  // water values.
  c.set("element", name).set("x", at.x).set("y", at.y).set("z", at.z).set("max_float", max_float);
  if (max_float > 0) c.set("wkt", 12000).set("wkd", 3000).set("wkf", 0.05);
  c.blank();
}

// Both builders are plain function pointers, so the lambdas in the table cannot capture anything
// and work only on the object passed in.
struct part {
  const char* name;
  void (*model)(mesh_builder& m);
  void (*elements)(cfg_text& c);
};

// The name becomes the file name of both the model and the element file, so it must be unique in
// the table.
const part parts[] = {
    {"hull_body",
     [](mesh_builder& m) {
       const int hull = m.add_material(colour(0.9, 0.9, 0.85));
       const int deck = m.add_material(colour(0.55, 0.4, 0.25));
       std::vector<std::vector<vec3>> rings;
       for (int i = 0; i <= 8; ++i) {
         const double z = -4 + i;  // stern to bow
         // Full width up to i = 5, then narrowing by a growing step: 1.2 at i = 6, 0.9 at i = 7
         // and nearly a point at the bow. The max keeps the square from narrowing the stern as
         // well.
         const double w = i == 8 ? 0.05 : 1.3 - 0.1 * std::max(0, i - 5) * (i - 5);
         rings.push_back({{-w, 0.6, z}, {-0.7 * w, -0.3, z}, {0, -0.5, z}, {0.7 * w, -0.3, z}, {w, 0.6, z}});
       }
       m.add_loft(rings, false, hull);
       // The front edge lies on the ring i = 6, where z is 2 and w is 1.2. Changing the hull's
       // taper means changing the deck too.
       m.add_quad({-1.3, 0.6, -4}, {1.3, 0.6, -4}, {1.2, 0.6, 2}, {-1.2, 0.6, 2}, {0, 1, 0}, deck);
     },
     [](cfg_text& c) {
       c.set("element", "hull_body").set("mass", 900).set("i_xx", 2000).set("i_yy", 2400).set("i_zz", 800).blank();
       // The floats lie in pairs about the origin, fore and aft and side to side, so the hull
       // floats level and is held against both pitch and roll.
       point(c, "bow_point", {0, -0.4, 3.5}, 9000);
       point(c, "stern_point", {0, -0.4, -3.5}, 9000);
       point(c, "port_point", {-1.1, -0.3, 0}, 9000);
       point(c, "starboard_point", {1.1, -0.3, 0}, 9000);
     }},
    {"fuselage_body",
     [](mesh_builder& m) {
       // The profile pairs are radius and distance from the tail at z -4; the widest, 0.6 at 4, is
       // at z 0.
       m.add_lathe_along({0, 0, -4}, {0, 0, 1}, {{0.1, 0}, {0.45, 1.5}, {0.6, 4}, {0.55, 6}, {0.2, 7.5}, {0, 8}}, 16,
                         m.add_material(colour(0.85, 0.2, 0.15)));
     },
     [](cfg_text& c) {
       c.set("element", "fuselage_body").set("mass", 450).set("i_xx", 900).set("i_yy", 1100).set("i_zz", 300).blank();
       // The contacts hang below the skin, so they touch first: at z 3.5 the radius is only 0.2.
       point(c, "nose_point", {0, -0.6, 3.5}, 0);
       point(c, "tail_point", {0, -0.5, -3.8}, 0);
     }},
    {"wheel",
     [](mesh_builder& m) {
       // The radius 0.35 is given again in the element; keep the two equal or the drawn wheel will
       // not match the simulated one.
       add_wheel(m, {0, 0, 0}, {1, 0, 0}, 0.35, 0.2, m.add_material(colour(0.1, 0.1, 0.1)),
                 m.add_material(colour(0.7, 0.7, 0.7)));
     },
     [](cfg_text& c) { c.set("element", "wheel").set("radius", 0.35).set("control", "brake").blank(); }},
    {"wing",
     [](mesh_builder& m) { add_box(m, {-4, -0.06, -0.7}, {4, 0.06, 0.7}, colour(0.95, 0.95, 0.95)); },
     [](cfg_text& c) {
       // The surface follows the box seen from above: 8 by 1.4 is 11.2.
       c.set("element", "wing").set("wing_sur", 11).set("wing_cla", 5).set("wing_cd0", 0.02).set("control", "wingl")
           .blank();
     }},
    {"tail_plane",
     [](mesh_builder& m) {
       add_box(m, {-1.5, -0.04, -0.5}, {1.5, 0.04, 0.5}, colour(0.95, 0.95, 0.95));
       add_box(m, {-0.04, 0, -0.5}, {0.04, 1.2, 0.5}, colour(0.95, 0.95, 0.95));
     },
     [](cfg_text& c) {
       c.set("element", "tail_wing").set("wing_sur", 3).set("wing_cla", 4).set("control", "elevator").blank();
       // A gama of 1.5708, a quarter turn, stands this wing upright. Its y of 0.6 is the middle of
       // the fin's box, and 1.2 by 1 gives its surface.
       c.set("element", "fin_wing").set("y", 0.6).set("gama", 1.5708).set("wing_sur", 1.2).set("control", "rudder")
           .blank();
     }},
    {"tail_boom",
     [](mesh_builder& m) { add_tube(m, {0, 0, 0}, {0, 0, -3}, 0.1, 10, m.add_material(colour(0.6, 0.6, 0.65))); },
     [](cfg_text& c) { c.set("element", "boom_drag").set("z", -1.5).set("wing_sur", 0.3).set("wing_cd0", 0.3).blank(); }},
    {"ballast_mass",
     [](mesh_builder& m) { add_box(m, {-0.3, -0.2, -0.3}, {0.3, 0.2, 0.3}, colour(0.3, 0.3, 0.3)); },
     [](cfg_text& c) { c.set("element", "ballast_mass").set("mass", 200).blank(); }},
    {"hydro_foil",
     [](mesh_builder& m) { add_box(m, {-1, -0.03, -0.2}, {1, 0.03, 0.2}, colour(0.2, 0.2, 0.25)); },
     [](cfg_text& c) {
       c.set("element", "foil_wing").set("is_hydro", 1).set("wing_sur", 0.8).set("wing_cla", 5).set("control", "elevator")
           .blank();
     }},
    {"main_rotor",
     [](mesh_builder& m) {
       const std::size_t first = m.vertex_count();
       add_blades(m, 2, 4.5, 0.25, 0.1, m.add_material(colour(0.2, 0.2, 0.2)));
       // The rotor's blades are turned a quarter about x, while the boat propeller below keeps the
       // direction add_blades gives it.
       m.apply(rotation_x(-kit_pi / 2), first);
     },
     [](cfg_text& c) {
       // Blade count, radius and chord repeat the arguments of add_blades above.
       c.set("element", "rotor_mrotor").set("num_blades", 2).set("r_blade", 4.5).set("c_blade", 0.25)
           .set("rotor_powered", 1).set("motor_hp", 120).set("control", "mrotor").blank();
     }},
    {"boat_engine",
     [](mesh_builder& m) {
       add_box(m, {-0.25, -0.2, -0.35}, {0.25, 0.3, 0.35}, colour(0.15, 0.15, 0.15));
       // Taken after the box, so that the translation moves only the blades. They end up at y -0.6
       // and z -0.4, where the element puts its thrust.
       const std::size_t first = m.vertex_count();
       add_blades(m, 3, 0.2, 0.08, 0.4, m.add_material(colour(0.8, 0.7, 0.3)));
       m.apply(translation({0, -0.6, -0.4}), first);
     },
     [](cfg_text& c) {
       // prop_diam is twice the blade radius of 0.2 used in the model.
       c.set("element", "engine_motor").set("motor_type", "boat").set("y", -0.6).set("z", -0.4).set("motor_hp", 20)
           .set("prop_diam", 0.4).set("max_thrust", 4000).set("control", "engine").blank();
     }},
    {"gas_balloon",
     [](mesh_builder& m) { m.add_sphere({0, 4, 0}, 4, 16, 10, m.add_material(colour(0.9, 0.8, 0.2))); },
     [](cfg_text& c) {
       // Fits the sphere of radius 4: its volume is about 268 and its cross-section about 50. With
       // the centre at y 4 its lowest point is the component's origin.
       c.set("element", "gas_balloon").set("y", 4).set("volume", 260).set("wing_sur", 50).set("wing_cd0", 0.4).blank();
     }},
};

}  // namespace

int make_components(const std::string& root) {
  content_folder f(root, "components");
  for (const part& p : parts) {
    // A new mesh and a new text for each part, so vertex and material numbers start afresh and
    // nothing carries over to the next file.
    mesh_builder m;
    p.model(m);
    f.mesh(std::string(p.name) + ".x", m, p.name);
    cfg_text c;
    p.elements(c);
    f.text(std::string(p.name) + ".cfg", c.text());
  }
  return f.result();
}

}  // namespace tool
