#version 330 compatibility
// The full-screen quad of the glow blur, with its texture coordinates.

in vec3 in_Pos;
in vec2 in_TexCoord;
out vec2 vTexCoord;

void main()
{
    vTexCoord = in_TexCoord;
    gl_Position = vec4(in_Pos, 1.0);
}
