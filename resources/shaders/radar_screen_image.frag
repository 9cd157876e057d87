// The radar screen where the bearing scale is clear: radar_screen.frag with its s1 look-up
// taken as clear, the same sums otherwise.
uniform sampler2D s0;
void main() {
  vec4 p = pc[1] * texture(s0, v_tex[0].xy);
  vec4 q = vec4(0.0);
  float a = q.a * pc[2].x;
  float t = pc[0].a;
  vec3 under = a * q.rgb + (1.0 - a) * p.a * p.rgb;
  frag_color = vec4(t * pc[0].rgb + (1.0 - t) * under, 1.0 - (1.0 - t) * (1.0 - a) * (1.0 - p.a));
}
