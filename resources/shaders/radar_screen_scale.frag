// The radar screen where the sweep's image is clear: radar_screen.frag with its s0 look-up
// taken as clear, the same sums otherwise.
uniform sampler2D s1;
void main() {
  vec4 p = vec4(0.0);
  vec4 q = texture(s1, v_tex[1].xy);
  float a = q.a * pc[2].x;
  float t = pc[0].a;
  vec3 under = a * q.rgb + (1.0 - a) * p.a * p.rgb;
  frag_color = vec4(t * pc[0].rgb + (1.0 - t) * under, 1.0 - (1.0 - t) * (1.0 - a) * (1.0 - p.a));
}
