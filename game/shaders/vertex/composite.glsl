#version 330 compatibility
// The full-screen quad without texture coordinates: they follow from the
// position.

in vec3 in_Pos;
out vec2 vTexCoord;

void main()
{
    vTexCoord = in_Pos.xy * 0.5 + 0.5;
    gl_Position = vec4(in_Pos.xy, 0.0, 1.0);
}
