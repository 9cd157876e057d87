// Instanced objects and decals, shadow-receiving path. Constants: c0..c3 view-projection and
// c12..c15 the instance matrix (both transposed), c5.y colour scale, c7 camera position, c8
// distance fade, c16 fog (visibility, 1, 2.3 / visibility, e), c17.x the caustic blur, c18..c21
// the caustic projection (c18.x also scales the detail coordinate), c22 and c23 the shadow-map
// projection.
void main() {
  vec4 world = vec4(dot(in_position, vc[12]), dot(in_position, vc[13]), dot(in_position, vc[14]),
                    dot(in_position, vc[15]));
  set_position(vec4(dot(world, vc[0]), dot(world, vc[1]), dot(world, vc[2]), dot(world, vc[3])));
  vec3 view = vc[7].xyz - vec3(vc[12].w, vc[13].w, vc[14].w);
  float distance = length(view);
  // Colour outputs are saturated, as the vertex colour registers are.
  v_diffuse = clamp(vec4(in_color0.rgb * vc[5].y, vc[8].y - vc[8].x * distance * distance), 0.0, 1.0);
  v_tex[0] = in_texcoord0;
  v_tex[1] = vec4(in_position.xz * vc[18].x, in_texcoord0.z, 1.0);
  v_tex[2] = vec4(normalize(view), 0.0);
  v_tex[3] = vec4(pow(vc[16].w, -distance * vc[16].z));
  vec4 q = vec4(world.xyz, vc[17].x);
  v_tex[4] = vec4(dot(q, vc[18]), dot(q, vc[20]), dot(q, vc[19]), dot(q, vc[21]));
  v_tex[5] = vec4(vec2(dot(world, vc[22]), dot(world, vc[23])) * vec2(0.5, -0.5) + 0.5, 0.0, 1.0);
}
