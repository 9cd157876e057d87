// The parameter tables of the three effects and their handle look-up.
#include "scene_graph/scene_effects.h"

// Pairs a parameter name with the member that receives its handle, so a new parameter takes a
// member, a row here and a new count in both the header and this definition. One row too many does
// not compile, but one too few does: the tail of the array is then zeroed, and fill_handles would
// write through a null member pointer.
const std::array<mesh_effect::entry, 28> mesh_effect::table = {{
    {"g_mShadowViewProjection3", &mesh_effect::g_mShadowViewProjection3},
    {"g_mWorldViewProjection", &mesh_effect::g_mWorldViewProjection},
    {"g_mWorld", &mesh_effect::g_mWorld},
    {"is_flat", &mesh_effect::is_flat},
    {"use_shadow", &mesh_effect::use_shadow},
    {"MaterialColor", &mesh_effect::MaterialColor},
    {"g_MeshTexture", &mesh_effect::g_MeshTexture},
    {"g_BumpTexture", &mesh_effect::g_BumpTexture},
    {"g_alpha", &mesh_effect::g_alpha},
    {"g_ReflectTexture", &mesh_effect::g_ReflectTexture},
    {"bump_scale", &mesh_effect::bump_scale},
    {"reflect_scale", &mesh_effect::reflect_scale},
    {"g_ambient", &mesh_effect::g_ambient},
    {"FogColor", &mesh_effect::FogColor},
    {"fog_air", &mesh_effect::fog_air},
    {"fog_max", &mesh_effect::fog_max},
    {"fog_alt", &mesh_effect::fog_alt},
    {"g_LightDir", &mesh_effect::g_LightDir},
    {"g_LightAmbient", &mesh_effect::g_LightAmbient},
    {"g_LightDiffuse", &mesh_effect::g_LightDiffuse},
    {"g_ViewPosition", &mesh_effect::g_ViewPosition},
    {"g_ShadowTexture0", &mesh_effect::g_ShadowTexture0},
    {"g_ShadowTexture1", &mesh_effect::g_ShadowTexture1},
    {"g_ShadowTexture2", &mesh_effect::g_ShadowTexture2},
    {"water_alt", &mesh_effect::water_alt},
    {"cau_mat", &mesh_effect::cau_mat},
    {"g_CausticTexture", &mesh_effect::g_CausticTexture},
    {"g_ShadowTexture3", &mesh_effect::g_ShadowTexture3},
}};

// The string drives the look-up and the member pointer drives the store, and nothing ties the two
// together: a row whose string and member differ still compiles and puts one parameter's handle in
// another's place. Names such as bump_scale and g_LightDir also occur in mesh_effect, but the
// handles are separate, because each struct asks its own effect.
const std::array<water_effect::entry, 30> water_effect::table = {{
    {"bump_strength", &water_effect::bump_strength},
    {"bump_resolution", &water_effect::bump_resolution},
    {"bump_time", &water_effect::bump_time},
    {"bump_scale", &water_effect::bump_scale},
    {"k_phong", &water_effect::k_phong},
    {"g_FoamTexture", &water_effect::g_FoamTexture},
    {"g_BumpTexture", &water_effect::g_BumpTexture},
    {"g_Refraction", &water_effect::g_Refraction},
    {"g_Reflection", &water_effect::g_Reflection},
    {"g_FoamMap", &water_effect::g_FoamMap},
    {"g_LightDir", &water_effect::g_LightDir},
    {"g_LightAmbient", &water_effect::g_LightAmbient},
    {"g_LightDiffuse", &water_effect::g_LightDiffuse},
    {"DeepColor", &water_effect::DeepColor},
    {"ShallowColor", &water_effect::ShallowColor},
    {"SkyColor", &water_effect::SkyColor},
    {"FogColor", &water_effect::FogColor},
    {"fog_distance", &water_effect::fog_distance},
    {"k_fresnell", &water_effect::k_fresnell},
    {"p_fresnell", &water_effect::p_fresnell},
    {"e_fresnell", &water_effect::e_fresnell},
    {"k_cos", &water_effect::k_cos},
    {"g_ViewPosition", &water_effect::g_ViewPosition},
    {"g_FoamPosition", &water_effect::g_FoamPosition},
    {"sea_bottom", &water_effect::sea_bottom},
    {"tide_alt", &water_effect::tide_alt},
    {"g_mWorldViewProjection", &water_effect::g_mWorldViewProjection},
    {"g_mWorld", &water_effect::g_mWorld},
    {"g_WaveMap", &water_effect::g_WaveMap},
    {"wave_map", &water_effect::wave_map},
}};

// A row names its member explicitly, so rows can be reordered without a handle landing in the
// wrong member; only the order of the look-ups changes.
const std::array<terrain_effect::entry, 28> terrain_effect::table = {{
    {"g_VolumeTexture", &terrain_effect::g_VolumeTexture},
    {"g_VolumeDense", &terrain_effect::g_VolumeDense},
    {"g_LightDir", &terrain_effect::g_LightDir},
    {"g_LightAmbient", &terrain_effect::g_LightAmbient},
    {"g_LightDiffuse", &terrain_effect::g_LightDiffuse},
    {"FogColor", &terrain_effect::FogColor},
    {"fog_air", &terrain_effect::fog_air},
    {"fog_max", &terrain_effect::fog_max},
    {"fog_alt", &terrain_effect::fog_alt},
    {"g_ViewPosition", &terrain_effect::g_ViewPosition},
    {"g_WindDir", &terrain_effect::g_WindDir},
    {"dense_alt", &terrain_effect::dense_alt},
    {"dense_scale", &terrain_effect::dense_scale},
    {"g_ShadowTexture0", &terrain_effect::g_ShadowTexture0},
    {"g_ShadowTexture1", &terrain_effect::g_ShadowTexture1},
    {"g_ShadowTexture2", &terrain_effect::g_ShadowTexture2},
    {"g_BumpTexture", &terrain_effect::g_BumpTexture},
    {"g_DenseBumpTexture", &terrain_effect::g_DenseBumpTexture},
    {"water_alt", &terrain_effect::water_alt},
    {"g_CausticTexture", &terrain_effect::g_CausticTexture},
    {"g_ShadowTexture3", &terrain_effect::g_ShadowTexture3},
    {"g_mShadowViewProjection3", &terrain_effect::g_mShadowViewProjection3},
    {"g_mShadowViewProjection0", &terrain_effect::g_mShadowViewProjection0},
    {"g_mShadowViewProjection1", &terrain_effect::g_mShadowViewProjection1},
    {"g_mShadowViewProjection2", &terrain_effect::g_mShadowViewProjection2},
    {"g_mWorldViewProjection", &terrain_effect::g_mWorldViewProjection},
    {"g_mWorld", &terrain_effect::g_mWorld},
    {"cau_mat", &terrain_effect::cau_mat},
}};

namespace {

// One body serves all three effects. It needs a static table in the record, whose entries hold a
// name and a member pointer into that same record, and an effect pointer that can be tested. Since
// each struct declares its own entry type, a row that points into another effect's struct does not
// compile.
template <class record>
void fill_handles(record& r) {
  // The effect is tested inside the loop so that handles are overwritten even when there is none;
  // otherwise those taken from an effect held earlier would stay behind.
  for (const auto& e : record::table)
    r.*(e.handle) = r.effect ? r.effect->parameter_by_name(e.name) : gfx::effect_handle{};
}

}  // namespace

// Call this after effect is set, and again whenever it is replaced, because the handles are those
// of the effect held at the time of the call.
void mesh_effect::get_handles() { fill_handles(*this); }
void water_effect::get_handles() { fill_handles(*this); }
void terrain_effect::get_handles() { fill_handles(*this); }
