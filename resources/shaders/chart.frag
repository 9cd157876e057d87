// Charts and maps: water (blue above 0.25 and at most 0.9) in shades by its depth.
uniform sampler2D s0;
void main() {
  vec4 c = texture(s0, v_tex[0].xy);
  if (c.b > 0.25 && c.b <= 0.9) c = mix(vec4(0.0, 0.647, 1.0, 1.0), vec4(0.647, 0.882, 1.0, 1.0), c.b);
  frag_color = c;
}
