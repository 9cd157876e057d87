// Instanced objects and decals, plain path: constants as objects.vert; the fog factor goes to
// the fog output and the shadow-mask coordinate comes from c20, c21 with c7.w over the distance.
void main() {
  vec4 world = vec4(dot(in_position, vc[12]), dot(in_position, vc[13]), dot(in_position, vc[14]),
                    dot(in_position, vc[15]));
  set_position(vec4(dot(world, vc[0]), dot(world, vc[1]), dot(world, vc[2]), dot(world, vc[3])));
  vec3 view = vc[7].xyz - vec3(vc[12].w, vc[13].w, vc[14].w);
  float distance = length(view);
  v_diffuse = clamp(vec4(in_color0.rgb * vc[5].y, vc[8].y - vc[8].x * distance * distance), 0.0, 1.0);
  v_tex[0] = in_texcoord0;
  v_tex[1] = vec4(in_position.xz * 0.1, in_texcoord0.z, 1.0);
  v_fog = pow(vc[16].w, -distance * vc[16].z);
  v_tex[2] = vec4(vec2(dot(world, vc[20]), dot(world, vc[21])) * vec2(0.5, -0.5) + 0.5, vc[7].w / distance, 1.0);
}
