// Night vision: the rendered frame as a green monochrome picture.
uniform sampler2D s0;
void main() { frag_color = mix(vec4(0.1, 0.2, 0.1, 0.5), vec4(0.5, 1.0, 0.5, 1.0), texture(s0, v_tex[0].xy).g); }
