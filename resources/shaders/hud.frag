// Head-up display: a green see-through picture of a black-on-white texture.
uniform sampler2D s0;
void main() { frag_color = vec4(0.0, 2.0, 0.0, 1.0) * (1.0 - texture(s0, v_tex[0].xy).r); }
