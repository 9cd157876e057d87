// Sonar window, plain: the picture sampled as in sonar_window.frag.
uniform sampler2D s0;
uniform sampler2D s1;
void main() {
  vec2 t = v_tex[0].xy;
  vec4 noise = texture(s1, t + pc[1].xy);
  frag_color = texture(s0, min(t + pc[0].z * noise.xy, vec2(pc[0].w)));
}
