#version 330 compatibility
// One flat colour.

uniform vec4 uColor;

out vec4 out_Color;

void main()
{
    out_Color = uColor;
}
