// Fixed-function pixel processing: the texture stages with their operations and arguments,
// bump environment mapping, specular add, fog and the alpha test, following Direct3D 9.
// The device puts "#version" and the #defines of the current states before this text and
// repeats each block between "//@stage" and "//@end" once per active stage ($S: its number).

COLOR_QUALIFIER in vec4 v_diffuse;
COLOR_QUALIFIER in vec4 v_specular;
in vec4 v_tex[8];
in float v_fog;
#if FOG_PIXEL == 2
in float v_fog_coord;
#endif

uniform vec4 u_tfactor;
uniform vec4 u_stage_constant[8];
uniform vec4 u_bump[8];            // bump matrix 00, 01, 10, 11
uniform vec4 u_bump_luminance[8];  // scale, offset
uniform vec4 u_fog_color;
uniform vec4 u_fog;  // start, end, density
uniform float u_alpha_ref;

//@stage
#if STAGE$S_SAMPLER == 1
uniform sampler2D u_tex$S;
#elif STAGE$S_SAMPLER == 2
uniform samplerCube u_tex$S;
#elif STAGE$S_SAMPLER == 3
uniform sampler3D u_tex$S;
#endif
//@end

layout(location = 0) out vec4 frag_color;

vec4 arg(int a, vec4 diffuse, vec4 current, vec4 tex, vec4 specular, vec4 temp, vec4 konst) {
  int which = a & 7;
  vec4 v = current;
  if (which == 0) v = diffuse;
  else if (which == 2) v = tex;
  else if (which == 3) v = u_tfactor;
  else if (which == 4) v = specular;
  else if (which == 5) v = temp;
  else if (which == 6) v = konst;
  if ((a & 0x20) != 0) v = v.aaaa;
  if ((a & 0x10) != 0) v = vec4(1.0) - v;
  return v;
}

vec4 op(int o, vec4 a0, vec4 a1, vec4 a2, float diffuse_alpha, float texture_alpha, float current_alpha) {
  vec4 r = a1;
  if (o == 3) r = a2;
  else if (o == 4) r = a1 * a2;
  else if (o == 5) r = 2.0 * a1 * a2;
  else if (o == 6) r = 4.0 * a1 * a2;
  else if (o == 7) r = a1 + a2;
  else if (o == 8) r = a1 + a2 - 0.5;
  else if (o == 9) r = 2.0 * (a1 + a2 - 0.5);
  else if (o == 10) r = a1 - a2;
  else if (o == 11) r = a1 + a2 - a1 * a2;
  else if (o == 12) r = mix(a2, a1, diffuse_alpha);
  else if (o == 13) r = mix(a2, a1, texture_alpha);
  else if (o == 14) r = mix(a2, a1, u_tfactor.a);
  else if (o == 15) r = a1 + a2 * (1.0 - texture_alpha);
  else if (o == 16) r = mix(a2, a1, current_alpha);
  else if (o == 18) r = vec4(a1.rgb + a1.a * a2.rgb, a1.a);
  else if (o == 19) r = vec4(a1.rgb * a2.rgb + a1.a, a1.a);
  else if (o == 20) r = vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a);
  else if (o == 21) r = vec4((1.0 - a1.rgb) * a2.rgb + a1.a, a1.a);
  else if (o == 24) r = vec4(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0));
  else if (o == 25) r = a0 + a1 * a2;
  else if (o == 26) r = a0 * a1 + (1.0 - a0) * a2;
  return clamp(r, 0.0, 1.0);
}

float fog_factor(int mode, float d) {
  if (mode == 1) return exp(-d * u_fog.z);
  if (mode == 2) return exp(-(d * u_fog.z) * (d * u_fog.z));
  // Linear fog with its start at its end is a step there: everything from the end on takes the
  // whole fog colour (Direct3D's division gives that; flat silhouettes are drawn so).
  if (mode == 3) return u_fog.y == u_fog.x ? (d < u_fog.x ? 1.0 : 0.0) : (u_fog.y - d) / (u_fog.y - u_fog.x);
  return 1.0;
}

bool alpha_passes(int func, float a, float ref) {
  if (func == 1) return false;
  if (func == 2) return a < ref;
  if (func == 3) return a == ref;
  if (func == 4) return a <= ref;
  if (func == 5) return a > ref;
  if (func == 6) return a != ref;
  if (func == 7) return a >= ref;
  return true;
}

void main() {
  vec4 diffuse = v_diffuse;
  vec4 specular = v_specular;
  vec4 current = diffuse;
  vec4 temp = vec4(0.0);
  vec2 bump = vec2(0.0);
  float lum = 1.0;
  //@stage
  {
#if POINT_SPRITE
    vec4 tc = vec4(gl_PointCoord, 0.0, 1.0);
#else
    vec4 tc = v_tex[$S];
#endif
#if STAGE$S_PROJECT > 0
    float q = tc[STAGE$S_PROJECT - 1];
    if (q != 0.0) tc /= q;
#endif
#if STAGE$S_BUMPED
    tc.xy += bump;
#endif
    vec4 tex = vec4(1.0);
#if STAGE$S_SAMPLER == 1
    tex = texture(u_tex$S, tc.xy);
#elif STAGE$S_SAMPLER == 2 || STAGE$S_SAMPLER == 3
    tex = texture(u_tex$S, tc.xyz);
#endif
#if STAGE$S_LUMINANCE
    tex.rgb *= lum;
#endif
#if STAGE$S_COLOR_OP == 22 || STAGE$S_COLOR_OP == 23
    bump = vec2(u_bump[$S].x * tex.r + u_bump[$S].z * tex.g, u_bump[$S].y * tex.r + u_bump[$S].w * tex.g);
    lum = clamp(tex.b * u_bump_luminance[$S].x + u_bump_luminance[$S].y, 0.0, 1.0);
#else
    vec4 konst = u_stage_constant[$S];
    vec4 c0 = arg(STAGE$S_COLOR_ARG0, diffuse, current, tex, specular, temp, konst);
    vec4 c1 = arg(STAGE$S_COLOR_ARG1, diffuse, current, tex, specular, temp, konst);
    vec4 c2 = arg(STAGE$S_COLOR_ARG2, diffuse, current, tex, specular, temp, konst);
    vec3 rgb = op(STAGE$S_COLOR_OP, c0, c1, c2, diffuse.a, tex.a, current.a).rgb;
#if STAGE$S_ALPHA_OP == 1
    float a = current.a;
#else
    vec4 x0 = arg(STAGE$S_ALPHA_ARG0, diffuse, current, tex, specular, temp, konst);
    vec4 x1 = arg(STAGE$S_ALPHA_ARG1, diffuse, current, tex, specular, temp, konst);
    vec4 x2 = arg(STAGE$S_ALPHA_ARG2, diffuse, current, tex, specular, temp, konst);
    float a = op(STAGE$S_ALPHA_OP, x0, x1, x2, diffuse.a, tex.a, current.a).a;
#endif
#if STAGE$S_RESULT == 5
    temp = vec4(rgb, a);
#else
    current = vec4(rgb, a);
#endif
#endif
  }
  //@end
#if SPECULAR_ADD
  current.rgb = min(current.rgb + specular.rgb, vec3(1.0));
#endif
#if FULL_MASK > 0
  if ((gl_SampleMaskIn[0] & FULL_MASK) != FULL_MASK) discard;
#endif
#if ALPHA_FUNC > 0
  if (!alpha_passes(ALPHA_FUNC, floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5), u_alpha_ref)) discard;
#endif
#if FOG_PIXEL == 1
  current.rgb = mix(u_fog_color.rgb, current.rgb, clamp(v_fog, 0.0, 1.0));
#elif FOG_PIXEL == 2
  current.rgb = mix(u_fog_color.rgb, current.rgb, clamp(fog_factor(FOG_TABLE, v_fog_coord), 0.0, 1.0));
#endif
  frag_color = current;
}
