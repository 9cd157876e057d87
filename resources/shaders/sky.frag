// Sky dome: haze from the horizon colour c3 to the sky colour c4 by the height of the point
// (c2 = visibility, haze height, 2.3 / visibility, e), plus the sun term c5 around the light
// direction c6.
void main() {
  vec3 p = v_tex[0].xyz;
  float y = max(p.y, 0.0);
  // At and below the horizon nothing of the sky colour is left.
  float haze = y > 0.0 ? pow(pc[2].w, -(1.0 / y) * pc[2].y * pc[2].z) : 0.0;
  vec4 colour = mix(pc[3], pc[4], haze);
  float s = max(dot(p, -pc[6].xyz), 0.0);
  colour.rgb += pc[5].w * pc[5].rgb * s * s;
  frag_color = colour;
}
