// The world's three effects, each with the handles of the parameters the program sets. A
// missing effect leaves every handle null: users test the effect or the handle before use.
#pragma once
#include <array>
#include <memory>

#include "platform/gfx/effect.h"

struct mesh_effect {
  std::unique_ptr<gfx::effect> effect;
  gfx::effect_handle g_mShadowViewProjection3, g_mWorldViewProjection, g_mWorld, is_flat, use_shadow,
      MaterialColor, g_MeshTexture, g_BumpTexture, g_alpha, g_ReflectTexture, bump_scale, reflect_scale,
      g_ambient, FogColor, fog_air, fog_max, fog_alt, g_LightDir, g_LightAmbient, g_LightDiffuse,
      g_ViewPosition, g_ShadowTexture0, g_ShadowTexture1, g_ShadowTexture2, water_alt, cau_mat,
      g_CausticTexture, g_ShadowTexture3;

  // The parameter names in lookup order, with the member each fills.
  struct entry {
    const char* name;
    gfx::effect_handle mesh_effect::*handle;
  };
  static const std::array<entry, 28> table;
  // Looks every handle up by name, in the table's order; all null without an effect.
  void get_handles();
};

struct water_effect {
  std::unique_ptr<gfx::effect> effect;
  gfx::effect_handle bump_strength, bump_resolution, bump_time, bump_scale, k_phong, g_FoamTexture,
      g_BumpTexture, g_Refraction, g_Reflection, g_FoamMap, g_LightDir, g_LightAmbient, g_LightDiffuse,
      DeepColor, ShallowColor, SkyColor, FogColor, fog_distance, k_fresnell, p_fresnell, e_fresnell, k_cos,
      g_ViewPosition, g_FoamPosition, sea_bottom, tide_alt, g_mWorldViewProjection, g_mWorld;
  // The sea's wave normal map and how the near patches read it (sea::draw_grid).
  gfx::effect_handle g_WaveMap, wave_map;

  struct entry {
    const char* name;
    gfx::effect_handle water_effect::*handle;
  };
  static const std::array<entry, 30> table;
  void get_handles();
};

struct terrain_effect {
  std::unique_ptr<gfx::effect> effect;
  gfx::effect_handle g_VolumeTexture, g_VolumeDense, g_LightDir, g_LightAmbient, g_LightDiffuse, FogColor,
      fog_air, fog_max, fog_alt, g_ViewPosition, g_WindDir, dense_alt, dense_scale, g_ShadowTexture0,
      g_ShadowTexture1, g_ShadowTexture2, g_BumpTexture, g_DenseBumpTexture, water_alt, g_CausticTexture,
      g_ShadowTexture3, g_mShadowViewProjection3, g_mShadowViewProjection0, g_mShadowViewProjection1,
      g_mShadowViewProjection2, g_mWorldViewProjection, g_mWorld, cau_mat;

  struct entry {
    const char* name;
    gfx::effect_handle terrain_effect::*handle;
  };
  static const std::array<entry, 28> table;
  void get_handles();
};
