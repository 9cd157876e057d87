// Glow around the sun: c0..c3 the transposed world-view-projection, c4..c6 the world rotation.
void main() {
  set_position(vec4(dot(in_position, vc[0]), dot(in_position, vc[1]), dot(in_position, vc[2]), dot(in_position, vc[3])));
  v_tex[0] = vec4(dot(in_position.xyz, vc[4].xyz), dot(in_position.xyz, vc[5].xyz), dot(in_position.xyz, vc[6].xyz), 1.0);
  v_diffuse = in_color0;
}
