// Sky dome: c0..c3 the transposed world-view-projection; the object-space position goes on.
void main() {
  set_position(vec4(dot(in_position, vc[0]), dot(in_position, vc[1]), dot(in_position, vc[2]), dot(in_position, vc[3])));
  v_tex[0] = in_position;
  v_diffuse = in_color0;
}
