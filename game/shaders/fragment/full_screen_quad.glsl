#version 330 compatibility
// A texture drawn as it is (the blending state decides how it lands).

uniform sampler2D uDiffuse;

in vec2 vTexCoord;
out vec4 out_Color;

void main()
{
    out_Color = texture(uDiffuse, vTexCoord);
}
