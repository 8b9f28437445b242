#version 330 compatibility
// The full-screen quad, positions only.

in vec3 in_Pos;

void main()
{
    gl_Position = vec4(in_Pos, 1.0);
}
