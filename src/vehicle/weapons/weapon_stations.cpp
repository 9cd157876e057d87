// The vehicle's weapon stations: the effects layer's weapon as the vehicle sees it.
#include <memory>
#include <new>

#include "effects/weapon.h"
#include "vehicle/weapons/weapon_station.h"

namespace {

// Wraps one weapon held by value and forwards the vehicle's calls to it. What the vehicle writes
// into the base fields (user_controlled, aim_azimuth, aim_elevation) reaches the weapon only when
// fire(), step() or slew() copies it over.
class weapon_station_of final : public weapon_station {
 public:
  const char* weapon_name() const override { return w.name.c_str(); }
  bool is_empty() const override { return w.empty; }
  int group() const override { return w.weapon_group; }
  void fire() override {
    w.user_owned = user_controlled;
    w.fire();
  }
  void apply_sound_volume() override { w.apply_sound_volume(); }
  bool is_bomb() const override { return w.is_bomb; }
  // Decides the rhythm of the vehicle's automatic fire: true gives 30 shots 200 ms apart, false 3
  // shots 1000 ms apart.
  bool is_automatic() const override { return w.is_flame; }
  bool is_guided() const override { return w.weapon_guided; }
  bool shot_in_flight() const override { return w.in_flight; }
  void set_target_frame(frame* node) override { w.target.reset(node); }
  // Unlike slew(), this leaves aim_azimuth and aim_elevation out.
  void aim() override {
    w.aim();
    w.slew();
  }
  bool get_target_angles(float& azimuth, float& elevation) override {
    if (!w.target) {
      azimuth = elevation = 0;
      return false;
    }
    w.get_target_angles(&azimuth, &elevation);
    return true;
  }
  bool predict_impact(vec3& at) override {
    frame* marker = w.ccip.get();
    if (!w.is_bomb || !marker) return false;
    // The prediction must run before the marker's position is read, since the result is taken from
    // the marker. On false, `at` keeps its old value.
    w.predict_impact();
    at = marker->get_position();
    return true;
  }
  void step() override {
    w.user_owned = user_controlled;
    w.update();
  }
  void slew() override {
    w.aim_beta = aim_azimuth;
    w.aim_gama = aim_elevation;
    w.slew();
  }
  void disable() override { w.disable(); }
  // `best` goes in and out, so successive calls narrow the search: from 0.5, a node at 0.3 and 0.1
  // leaves 0.3 for the next one.
  bool select_target(frame& node, float& best) override { return w.select_target(&node, &best); }
  bool target_in_arcs(frame& node) override { return w.target_in_arcs(&node); }
  bool has_target() const override { return static_cast<bool>(w.target); }
  frame* target_frame() const override { return w.target.get(); }
  bool is_water_weapon() const override { return w.water_drop || w.water_cannon || w.water_bomb; }
  int rounds_used() const override { return w.rounds_fired; }
  int rounds_held() const override { return w.max_rounds; }
  vec3 station_position() const override { return w.base_offset; }

  weapon w;
};

}  // namespace

weapon_station* make_weapon_station(frame& parent, const weapon_request& request) {
  auto s = std::unique_ptr<weapon_station_of>(new (std::nothrow) weapon_station_of);
  if (!s) return nullptr;
  weapon& w = s->w;
  // Name, offset and scale are set before load(), or its own [scale] would be overwritten; a null
  // name becomes empty text.
  w.name = request.name ? request.name : "";
  w.base_offset = request.position;
  w.scale = request.scale;  // a [scale] of the weapon's own file replaces it
  // On failure the unique_ptr deletes the station.
  if (!w.load(&parent)) return nullptr;
  s->model = w.base.get();  // the weapon's own chain: a weak reference as well
  // The caller owns the returned pointer.
  return s.release();
}
