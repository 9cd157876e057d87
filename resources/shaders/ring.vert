// The atmosphere ring: c0..c3 the transposed world-view-projection, c4.xyz the globe's centre,
// c5 the sun direction and a base brightness, c8..c11 the transposed world matrix. The ring is
// brighter where the sun shines from the globe's centre through it.
void main() {
  set_position(vec4(dot(in_position, vc[0]), dot(in_position, vc[1]), dot(in_position, vc[2]), dot(in_position, vc[3])));
  vec3 p = vec3(dot(in_position, vc[8]), dot(in_position, vc[9]), dot(in_position, vc[10]));
  float brightness = dot(normalize(vc[4].xyz - p), vc[5].xyz) + vc[5].w;
  v_diffuse = vec4(brightness * in_color0.rgb, in_color0.a);
}
