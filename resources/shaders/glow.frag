// Glow around the sun: the light colour c5 with its alpha c5.w falling off as the sixth power of
// the closeness to the sun's direction c6.
void main() {
  float s = max(dot(v_tex[0].xyz, -pc[6].xyz), 0.0);
  frag_color = vec4(pc[5].rgb, pc[5].w * pow(s, 6.0));
}
