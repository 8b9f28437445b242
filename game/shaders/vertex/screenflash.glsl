#version 330 compatibility
// The screen flash: the full-screen quad, nothing else.

in vec3 in_Pos;
in vec2 in_TexCoord;
out vec2 vTexCoord;

void main()
{
    vTexCoord = in_TexCoord;
    gl_Position = vec4(in_Pos, 1.0);
}
