#version 330 compatibility
// The gamma factor as the fragment colour: the pass's blend factors scale
// the screen by it.

uniform vec3 uColor;

out vec4 out_Color;

void main()
{
    out_Color = vec4(uColor, 1.0);
}
