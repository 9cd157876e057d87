// The earth globe: c0..c3 the transposed world-view-projection, c8..c11 the transposed
// world-view. T1 the view-space normal, T2 the direction from the eye, T3.x the limb haze,
// T4 and T5 the detail coordinates.
void main() {
  set_position(vec4(dot(in_position, vc[0]), dot(in_position, vc[1]), dot(in_position, vc[2]), dot(in_position, vc[3])));
  v_tex[0] = in_texcoord0;
  vec3 n = normalize(vec3(dot(in_normal.xyz, vc[8].xyz), dot(in_normal.xyz, vc[9].xyz), dot(in_normal.xyz, vc[10].xyz)));
  vec3 e = normalize(vec3(dot(in_position, vc[8]), dot(in_position, vc[9]), dot(in_position, vc[10])));
  v_tex[1] = vec4(n, 0.0);
  v_tex[2] = vec4(e, 0.0);
  v_tex[3] = vec4(max(0.1, exp(1.5 * dot(e, n))), 0.0, 0.0, 0.0);
  v_tex[4] = vec4(64.0 * in_texcoord0.xy, 0.0, 1.0);
  v_tex[5] = vec4(256.0 * in_texcoord0.xy, 0.0, 1.0);
}
