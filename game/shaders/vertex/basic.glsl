#version 330 compatibility
// Positions only: the light volumes as they mark the stencil.

uniform mat4 uMVP;

in vec3 in_Pos;

void main()
{
    gl_Position = uMVP * vec4(in_Pos, 1.0);
}
