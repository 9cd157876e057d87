// Sonar render: s1 colour ramp, s2 noise; c0 = (depth scale, top altitude, gain, -).
uniform sampler2D s1;
uniform sampler2D s2;
void main() {
  float depth = (v_tex[0].x - pc[0].y) * pc[0].x;
  if (depth < 0.0 || depth > 1.0) discard;
  vec3 n = normalize(v_tex[1].xyz + 0.25 * texture(s2, v_tex[2].xy).rgb - 0.25);
  vec4 ramp = texture(s1, vec2(depth, 0.5));
  frag_color = vec4(ramp.rgb * pc[0].z * (n.x + n.y + n.z), 1.0);
}
