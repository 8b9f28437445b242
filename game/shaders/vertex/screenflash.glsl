#version 330 compatibility
// The screen flash: the full-screen quad's corners as they stand; the flash
// is one colour, so it takes no texture coordinates.

in vec3 in_Pos;

void main()
{
    gl_Position = vec4(in_Pos, 1.0);
}
