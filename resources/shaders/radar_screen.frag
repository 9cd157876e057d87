// Radar screen in one pass, over what the window drew under it: s0 the sweep's image (v_tex[0]),
// s1 the bearing scale (v_tex[1]), both black and clear beyond their edges; c0 the tint's colour
// and strength, c1 the image's colour, c2.x the scale's alpha. The result is premultiplied
// (blend one, inverse source alpha): the image, the scale over it and the tint over both.
uniform sampler2D s0;
uniform sampler2D s1;
void main() {
  vec4 p = pc[1] * texture(s0, v_tex[0].xy);
  vec4 q = texture(s1, v_tex[1].xy);
  float a = q.a * pc[2].x;
  float t = pc[0].a;
  vec3 under = a * q.rgb + (1.0 - a) * p.a * p.rgb;
  frag_color = vec4(t * pc[0].rgb + (1.0 - t) * under, 1.0 - (1.0 - t) * (1.0 - a) * (1.0 - p.a));
}
