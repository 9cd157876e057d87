// Fixed-function vertex processing: transforms, vertex blending, lighting, vertex fog, texture
// coordinate generation and transforms, point sizes and user clip planes, following Direct3D 9.
// The device puts "#version" and the #defines of the current states before this text and
// repeats each block between "//@light" and "//@end" once per active light ($L: its number),
// and each block between "//@stage" and "//@end" once per stage ($S).
// Matrices are uploaded so that `v * M` is the row-vector product.

layout(location = 0) in vec4 in_position;
layout(location = 1) in vec4 in_blend_weight;
layout(location = 2) in vec4 in_blend_indices;
layout(location = 3) in vec3 in_normal;
layout(location = 4) in float in_psize;
layout(location = 5) in vec4 in_color0;
layout(location = 6) in vec4 in_color1;
layout(location = 7) in vec4 in_texcoord[8];

uniform mat4 u_world[4];
#if INDEXED
layout(std140, row_major) uniform bone_palette {
  mat4 u_bones[256];
};
#endif
uniform mat4 u_view;
uniform mat4 u_proj;
uniform mat3 u_normal_matrix;
uniform mat4 u_tex_matrix[8];
uniform vec4 u_material[5];  // diffuse, ambient, specular, emissive, (power)
uniform vec4 u_ambient;
uniform vec4 u_light_diffuse[8];
uniform vec4 u_light_specular[8];
uniform vec4 u_light_ambient[8];
uniform vec4 u_light_position[8];   // camera space, w: range
uniform vec4 u_light_direction[8];  // camera space, unit length, w: falloff
uniform vec4 u_light_attenuation[8];
uniform vec4 u_light_spot[8];  // cos(theta / 2), cos(phi / 2)
uniform vec4 u_fog;            // start, end, density, 1 when the fog distance is w
uniform vec4 u_point;          // size, minimum, maximum
uniform vec4 u_point_scale;    // a, b, c
uniform vec4 u_clip_planes[6];
uniform vec4 u_viewport;      // x, y, width, height in pixels
uniform vec2 u_pixel_offset;  // half a pixel in clip units

COLOR_QUALIFIER out vec4 v_diffuse;
COLOR_QUALIFIER out vec4 v_specular;
out vec4 v_tex[8];
out float v_fog;
out float v_fog_coord;
out float gl_ClipDistance[6];

// A texture coordinate set of `dims` components as the four Direct3D passes on.
vec4 expand(vec4 t, int dims) {
  if (dims == 1) return vec4(t.x, 1.0, 0.0, 0.0);
  if (dims == 2) return vec4(t.xy, 1.0, 0.0);
  if (dims == 3) return vec4(t.xyz, 1.0);
  return t;
}

vec4 material_source(int source, vec4 material_value) {
#if HAS_DIFFUSE
  if (source == 1) return in_color0;
#endif
#if HAS_SPECULAR
  if (source == 2) return in_color1;
#endif
  return material_value;
}

float fog_factor(int mode, float d) {
  if (mode == 1) return exp(-d * u_fog.z);
  if (mode == 2) return exp(-(d * u_fog.z) * (d * u_fog.z));
  // Linear fog with its start at its end is a step there: everything from the end on takes the
  // whole fog colour (Direct3D's division gives that; flat silhouettes are drawn so).
  if (mode == 3) return u_fog.y == u_fog.x ? (d < u_fog.x ? 1.0 : 0.0) : (u_fog.y - d) / (u_fog.y - u_fog.x);
  return 1.0;
}

void main() {
  vec4 diffuse = vec4(1.0);
  vec4 specular = vec4(0.0);
#if HAS_DIFFUSE
  diffuse = in_color0;
#endif
#if HAS_SPECULAR
  specular = in_color1;
#endif
  vec3 P = vec3(0.0);
  vec3 N = vec3(0.0);

#if RHW
  // Pre-transformed: pixel position, depth and 1 / w.
  float w = in_position.w != 0.0 ? 1.0 / in_position.w : 1.0;
  vec2 ndc = ((in_position.xy + 0.5) - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;
  gl_Position = vec4(ndc * w, (2.0 * in_position.z - 1.0) * w, w);
  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = 1.0;
  v_fog_coord = w;
#else
#if XYZW
  vec4 position = in_position;
#else
  vec4 position = vec4(in_position.xyz, 1.0);
#endif
  vec4 world_pos;
#if BLEND_MATRICES > 0
  vec3 blended = vec3(0.0);
  vec3 blended_normal = vec3(0.0);
  float weight_sum = 0.0;
  for (int i = 0; i < BLEND_MATRICES; ++i) {
    float weight = i < BLEND_MATRICES - 1 ? in_blend_weight[i] : 1.0 - weight_sum;
    weight_sum += weight;
#if INDEXED
    mat4 m = u_bones[int(in_blend_indices[i] + 0.5)];
#else
    mat4 m = u_world[i];
#endif
    blended += weight * (position * m).xyz;
    blended_normal += weight * (in_normal * mat3(m));
  }
  world_pos = vec4(blended, 1.0);
  vec4 view_pos = world_pos * u_view;
#if HAS_NORMAL
  N = blended_normal * mat3(u_view);
#endif
#else
  world_pos = position * u_world[0];
  vec4 view_pos = world_pos * u_view;
#if HAS_NORMAL
  N = in_normal * u_normal_matrix;
#endif
#endif
#if NORMALIZE && HAS_NORMAL
  if (dot(N, N) > 0.0) N = normalize(N);
#endif
  P = view_pos.xyz;
  vec4 clip = view_pos * u_proj;
  gl_Position = vec4(clip.x + clip.w * u_pixel_offset.x, -clip.y + clip.w * u_pixel_offset.y, 2.0 * clip.z - clip.w,
                     clip.w);
  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(world_pos, u_clip_planes[i]);
  v_fog_coord = u_fog.w > 0.5 ? clip.w : (clip.w != 0.0 ? clip.z / clip.w : clip.z);

#if LIGHTING
  vec4 m_diffuse = material_source(DIFFUSE_SOURCE, u_material[0]);
  vec4 m_ambient = material_source(AMBIENT_SOURCE, u_material[1]);
  vec4 m_specular = material_source(SPECULAR_SOURCE, u_material[2]);
  vec4 m_emissive = material_source(EMISSIVE_SOURCE, u_material[3]);
  vec3 ambient_sum = u_ambient.rgb;
  vec3 diffuse_sum = vec3(0.0);
  vec3 specular_sum = vec3(0.0);
#if LOCAL_VIEWER
  vec3 V = dot(P, P) > 0.0 ? normalize(-P) : vec3(0.0, 0.0, -1.0);
#else
  vec3 V = vec3(0.0, 0.0, -1.0);
#endif
  //@light
  {
    vec3 L;
    float atten = 1.0;
#if LIGHT$L_TYPE == 3
    L = -u_light_direction[$L].xyz;
#else
    vec3 to_light = u_light_position[$L].xyz - P;
    float dist = length(to_light);
    L = dist > 0.0 ? to_light / dist : vec3(0.0);
    if (dist > u_light_position[$L].w) {
      atten = 0.0;
    } else {
      float denominator = u_light_attenuation[$L].x + u_light_attenuation[$L].y * dist +
                          u_light_attenuation[$L].z * dist * dist;
      atten = denominator > 0.0 ? 1.0 / denominator : 1.0;
    }
#if LIGHT$L_TYPE == 2
    float rho = dot(u_light_direction[$L].xyz, -L);
    float inner = u_light_spot[$L].x, outer = u_light_spot[$L].y;
    if (rho <= outer) {
      atten = 0.0;
    } else if (rho < inner) {
      float t = (rho - outer) / max(inner - outer, 1e-6);
      atten *= u_light_direction[$L].w == 1.0 ? t : pow(t, u_light_direction[$L].w);
    }
#endif
#endif
    ambient_sum += atten * u_light_ambient[$L].rgb;
    float n_dot_l = max(dot(N, L), 0.0);
    diffuse_sum += atten * n_dot_l * u_light_diffuse[$L].rgb;
#if SPECULAR_ON
    if (n_dot_l > 0.0) {
      vec3 H = normalize(L + V);
      float n_dot_h = max(dot(N, H), 0.0);
      specular_sum += atten * (u_material[4].x > 0.0 ? pow(n_dot_h, u_material[4].x) : 1.0) * u_light_specular[$L].rgb;
    }
#endif
  }
  //@end
  diffuse = vec4(clamp(m_emissive.rgb + m_ambient.rgb * ambient_sum + m_diffuse.rgb * diffuse_sum, 0.0, 1.0),
                 m_diffuse.a);
  specular = vec4(clamp(m_specular.rgb * specular_sum, 0.0, 1.0), m_specular.a);
#endif
#endif

#if FOG_VERTEX > 0 && !RHW
#if RANGE_FOG
  v_fog = clamp(fog_factor(FOG_VERTEX, length(P)), 0.0, 1.0);
#else
  v_fog = clamp(fog_factor(FOG_VERTEX, abs(P.z)), 0.0, 1.0);
#endif
#elif FOG_FROM_SPECULAR
  v_fog = specular.a;
#else
  v_fog = 1.0;
#endif

  v_diffuse = diffuse;
  v_specular = specular;
  for (int i = 0; i < 8; ++i) v_tex[i] = vec4(0.0, 0.0, 0.0, 1.0);
  //@stage
  {
    vec4 c;
#if STAGE$S_TEXGEN == 1
    c = vec4(N, 1.0);
#elif STAGE$S_TEXGEN == 2
    c = vec4(P, 1.0);
#elif STAGE$S_TEXGEN == 3
#if LOCAL_VIEWER
    vec3 E = dot(P, P) > 0.0 ? normalize(P) : vec3(0.0, 0.0, 1.0);
#else
    vec3 E = vec3(0.0, 0.0, 1.0);
#endif
    vec3 NN = dot(N, N) > 0.0 ? normalize(N) : N;
    c = vec4(E - 2.0 * dot(NN, E) * NN, 1.0);
#elif STAGE$S_SET_DIMS > 0
    c = expand(in_texcoord[STAGE$S_SET], STAGE$S_SET_DIMS);
#else
    c = vec4(0.0, 0.0, 0.0, 1.0);
#endif
#if STAGE$S_TRANSFORM
    c = c * u_tex_matrix[$S];
#endif
    v_tex[$S] = c;
  }
  //@end

#if POINTS
#if HAS_PSIZE
  float size = in_psize;
#else
  float size = u_point.x;
#endif
#if POINT_SCALE && !RHW
  float de = length(P);
  float q = u_point_scale.x + u_point_scale.y * de + u_point_scale.z * de * de;
  size = u_viewport.w * size * (q > 0.0 ? sqrt(1.0 / q) : 1.0);
#endif
  gl_PointSize = clamp(size, u_point.y, u_point.z);
#endif
}
