// Sonar window, blended: s0 the picture, s1 noise; c0 = (picture gain, noise gain, jitter,
// coordinate limit), c1 = (noise offset x, y, -, threshold).
uniform sampler2D s0;
uniform sampler2D s1;
void main() {
  vec2 t = v_tex[0].xy;
  vec4 noise = texture(s1, t + pc[1].xy);
  vec4 picture = texture(s0, min(t + pc[0].z * noise.xy, vec2(pc[0].w)));
  if (picture.r < pc[1].w) discard;
  frag_color = pc[0].x * picture + pc[0].y * noise;
}
