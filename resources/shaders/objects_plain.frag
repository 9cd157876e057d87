// Pairs with objects_plain.vert. s0 object texture, s1 shadow mask (alpha).
uniform sampler2D s0;
uniform sampler2D s1;
void main() {
  float shadow = clamp(v_tex[2].z * 10.0, 0.0, 1.0) * texture(s1, v_tex[2].xy).a;
  vec4 base = texture(s0, v_tex[0].xy);
  vec3 colour = v_diffuse.rgb * (1.0 - 0.65 * shadow) * base.rgb;
  // The device's fog, by the vertex's fog factor.
  if (qm_fog.w > 0.5) colour = mix(qm_fog.rgb, colour, clamp(v_fog, 0.0, 1.0));
  frag_color = vec4(colour, base.a * v_diffuse.a);
}
