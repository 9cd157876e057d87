// Sonar render: c0..c3 the transposed world-view-projection, c4 the world's y column with the
// absolute altitude, c5..c8 the transposed world (the normal's world direction from its first
// three rows).
void main() {
  set_position(vec4(dot(in_position, vc[0]), dot(in_position, vc[1]), dot(in_position, vc[2]), dot(in_position, vc[3])));
  v_tex[0] = vec4(dot(in_position, vc[4]));
  vec3 n = vec3(dot(in_normal.xyz, vc[5].xyz), dot(in_normal.xyz, vc[6].xyz), dot(in_normal.xyz, vc[7].xyz));
  float l = length(n);
  v_tex[1] = vec4(l > 1e-8 ? n / l : vec3(0.0), 0.0);
  v_tex[2] = in_texcoord0;
}
