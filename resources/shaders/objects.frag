// Pairs with objects.vert. s0 object texture, s1 additive (caustic) texture, s2 shadow map;
// c4 and c5 the horizon colours below and above.
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
void main() {
  vec4 base = texture(s0, v_tex[0].xy);
  // The fourth coordinate blurs the additive pattern (deeper is softer).
  vec4 extra = texture(s1, v_tex[4].xy, v_tex[4].w);
  float shadow = clamp(1.0 - texture(s2, v_tex[5].xy).r, 0.0, 1.0);
  vec3 colour = (base.rgb + extra.rgb) * shadow * v_diffuse.rgb;
  vec3 horizon = mix(pc[4].rgb, pc[5].rgb, clamp(v_tex[2].y, 0.0, 1.0));
  frag_color = vec4(horizon + v_tex[3].x * (colour - horizon), base.a * v_diffuse.a);
}
