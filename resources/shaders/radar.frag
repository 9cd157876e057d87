// Radar screen: s0 the picture, s1 sea clutter (also the jitter), s2 rain clutter;
// c0 = (picture gain, sea, rain, jitter). The echo is green.
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
void main() {
  vec2 t = v_tex[0].xy;
  vec4 n = texture(s1, t);
  vec4 p = texture(s0, t + pc[0].w * n.xy);
  vec4 c = pc[0].x * p + pc[0].y * texture(s1, 2.0 * t) + pc[0].z * texture(s2, 2.0 * t);
  c.r = 0.0;
  c.b = 0.0;
  frag_color = c;
}
