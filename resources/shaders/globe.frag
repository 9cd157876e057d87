// Pairs with globe.vert. s0 day, s1 bump (du, dv), s2 night, s3 clouds, s4 puffs, s5 ripples,
// s6 sea mask, s7 city lights; c4.xyz the view-space sun direction, c5.x and c6.x the drift of
// the puffs and the clouds.
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
uniform sampler2D s5;
uniform sampler2D s6;
uniform sampler2D s7;
void main() {
  vec3 L = pc[4].xyz;
  vec3 t1 = v_tex[1].xyz;
  vec2 b = texture(s1, v_tex[0].xy).xy;
  vec3 n = normalize(vec3(t1.x - 2.0 * b.x, t1.y, t1.z - 2.0 * b.y));
  float flat_light = clamp(dot(t1, -L), 0.0, 1.0) + 0.2;
  float lit = clamp(dot(n, -L), 0.0, 1.0) + 0.2;
  float spec = pow(clamp(dot(-normalize(v_tex[2].xyz + L), n), 0.0, 1.0), 15.0);
  float m = texture(s6, v_tex[0].xy).x;
  vec4 day = texture(s0, v_tex[0].xy);
  float ripple = texture(s5, v_tex[4].xy).y + 0.5;
  vec4 surface = m * day + (1.0 - m) * day * ripple;
  float haze = v_tex[3].x;
  vec4 hazed = haze * vec4(0.25, 0.5, 0.75, 1.0) + (1.0 - haze) * surface;
  vec4 colour = lit * hazed + m * spec + (1.0 - lit) * texture(s2, v_tex[0].xy) * texture(s7, v_tex[5].xy) * (1.0 - m);
  float cloud = clamp(1.5 * texture(s3, v_tex[0].xy + pc[6].xy) * texture(s4, v_tex[4].xy + pc[5].xy), 0.0, 1.0).x;
  frag_color = vec4((cloud * flat_light + (1.0 - cloud) * colour).rgb, 1.0);
}
