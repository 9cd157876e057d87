// The radar screen where both the sweep's image and the bearing scale are clear: the tint
// alone, by radar_screen.frag's sums.
void main() {
  vec4 p = vec4(0.0);
  vec4 q = vec4(0.0);
  float a = q.a * pc[2].x;
  float t = pc[0].a;
  vec3 under = a * q.rgb + (1.0 - a) * p.a * p.rgb;
  frag_color = vec4(t * pc[0].rgb + (1.0 - t) * under, 1.0 - (1.0 - t) * (1.0 - a) * (1.0 - p.a));
}
